// The zone store both fuzz targets run on: an empty store in machine_ram
// whose area ends at a given limit, with every byte outside the store filled
// with a guard pattern, and the check that nothing but the store changed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"
#include "platform/zone.h"

namespace fuzz_store {

constexpr uint16_t directory_paragraph = 0x1000;
constexpr uint32_t directory = (directory_paragraph + zone_directory_paragraph_offset) * 16;
constexpr uint32_t area_start = 0x20000;
constexpr uint8_t guard = 0xA5;
constexpr uint32_t low_memory_end = 0x600;  // the system data area belongs to the platform

inline void slot_set(int slot, uint32_t address, uint16_t count) {
    uint32_t at = directory + (slot <= 16 ? 5u * slot : 5u * slot + 1);
    ram_set_word(at, static_cast<uint16_t>(address & 0xFFF));
    ram_set_byte(at + 2, static_cast<uint8_t>(address >> 12));
    ram_set_word(at + 3, count);
}

inline void format(uint32_t limit) {
    std::memset(machine_ram, 0, low_memory_end);
    std::memset(machine_ram + low_memory_end, guard, ram_bytes - low_memory_end);
    std::memset(machine_ram + directory, 0, 128);
    std::memset(machine_ram + area_start, 0, limit + 1 - area_start);
    ram_set_word(ram_directory_word, directory_paragraph);
    for (int slot = 0; slot <= 16; ++slot) slot_set(slot, area_start, 0);
    slot_set(17, area_start - 1, 0);
    slot_set(18, area_start, 0);
    slot_set(19, limit, 0);
    zone_store_reset();
}

[[noreturn]] inline void fail(const char* what, uint32_t at) {
    std::fprintf(stderr, "%s near 0x%X\n", what, at);
    std::abort();
}

inline void check_guard_range(uint32_t from, uint32_t to) {
    static uint8_t pattern[4096];
    if (pattern[0] != guard) std::memset(pattern, guard, sizeof pattern);
    for (uint32_t at = from; at < to; at += sizeof pattern) {
        uint32_t count = to - at < sizeof pattern ? to - at : sizeof pattern;
        if (std::memcmp(machine_ram + at, pattern, count) != 0) {
            fail("machine_ram written outside the store", at);
        }
    }
}

// Nothing outside the store changed, every zone's trailer is intact and the
// free room after the last zone is still zero.
inline void check(uint32_t limit) {
    check_guard_range(low_memory_end, directory);
    check_guard_range(directory + 128, area_start);
    check_guard_range(limit + 1, ram_bytes);
    ZoneDesc desc;
    uint32_t top = area_start;
    for (int16_t r = zone_first(&desc, 1); r == 1; r = zone_next(&desc)) {
        top = far_to_linear(desc.header) + desc.size;
        if (ram_byte(top - 3) != 0 || ram_word(top - 2) != desc.size) {
            fail("zone trailer overwritten", top);
        }
    }
    for (uint32_t at = top; at <= limit; ++at) {
        if (machine_ram[at] != 0) fail("free room byte not zero", at);
    }
}

// A type-1 zone holding `size` bytes of `data` (zeros when data is null).
inline bool zone_create(const char* name, const uint8_t* data, size_t size) {
    if (zone_change(1, name, static_cast<uint16_t>(size + zone_overhead_type1), ZONE_CREATE) != 0) {
        return false;
    }
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return false;
    if (data != nullptr && size > 0) std::memcpy(zone_data(desc), data, size);
    return true;
}

}  // namespace fuzz_store
