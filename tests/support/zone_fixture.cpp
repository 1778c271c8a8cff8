/*
 * Builds an empty zone store directly in machine_ram and reads or sets its directory slots by
 * number. The slot accessors all go through one address calculation, so the layout is kept in a
 * single place.
 */
#include "tests/support/zone_fixture.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/zone.h"

uint32_t zone_fixture_directory() {
    return (static_cast<uint32_t>(zone_fixture_paragraph) + zone_directory_paragraph_offset) * 16;
}

uint32_t zone_fixture_slot_at(int slot) {
    // Slot 16 starts at byte 80 of the directory and slot 17 at 86, not 85.
    return zone_fixture_directory() + 5 * static_cast<uint32_t>(slot) + (slot >= 17 ? 1 : 0);
}

uint32_t zone_fixture_slot_address(int slot) {
    uint32_t at = zone_fixture_slot_at(slot);
    return static_cast<uint32_t>(ram_byte(at + 2)) * 4096 + ram_word(at);
}

uint16_t zone_fixture_slot_count(int slot) {
    return ram_word(zone_fixture_slot_at(slot) + 3);
}

void zone_fixture_set_slot_address(int slot, uint32_t address) {
    uint32_t at = zone_fixture_slot_at(slot);
    ram_set_word(at, static_cast<uint16_t>(address & 0xFFFF));
    // Address 0x12345 is stored as word 0x2345 and byte 0x10, which reads back as 0x10 * 4096 +
    // 0x2345. An address of 1 MiB or more would lose its upper bits here.
    ram_set_byte(at + 2, static_cast<uint8_t>((address >> 16) << 4));
}

void zone_fixture_set_slot_count(int slot, uint16_t count) {
    ram_set_word(zone_fixture_slot_at(slot) + 3, count);
}

void zone_fixture_format(uint32_t area_start, uint32_t limit) {
    std::memset(machine_ram, 0, ram_bytes);
    ram_set_word(ram_directory_word, zone_fixture_paragraph);
    for (int slot = 0; slot <= 16; ++slot) zone_fixture_set_slot_address(slot, area_start);
    zone_fixture_set_slot_address(17, area_start - 1);
    zone_fixture_set_slot_address(18, area_start);
    zone_fixture_set_slot_address(19, limit);
    zone_store_reset();
}
