// Random operations on zone stores, some of them damaged: creates, resizes,
// deletes, writes, tags, lookups with reads, walks, and damage to the
// directory or the zone area between them. After every operation:
//
// - nothing outside the directory and the zone area (from the lowest type
//   start up to the limit, as the directory held them before) changed;
// - a write or a tag changed only the bytes of the zone it was given, a
//   lookup, a read and a walk changed nothing, a refused change nothing;
// - every zone a lookup or a walk hands out lies inside its type's run and
//   the used area, and a read copies at most the zone's data;
// - a store that was consistent (every type contiguous, sorted, counted,
//   with intact trailers, its free room zero, the directory outside the
//   area) is still consistent after any operation but damage, and slot 18
//   copies slot 3 after every change made.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/fuzz/fuzz_store.h"

namespace {

using fuzz_store::directory;

constexpr uint32_t area_limit = fuzz_store::area_start + 0x6000 - 1;
constexpr uint32_t directory_bytes = 101;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    bool done() const { return at >= size; }
};

const char* const names[] = {"A", "B", "AB", "~VUKTMP~", "NINECHARS", "ZZZZZZZZ", "\xE9", "a"};

uint32_t slot_at(int slot) {
    return directory + (slot <= 16 ? 5u * slot : 5u * slot + 1);
}
uint32_t slot_address(int slot) {
    return ram_byte(slot_at(slot) + 2) * 4096u + ram_word(slot_at(slot));
}
uint16_t slot_count(int slot) {
    return ram_word(slot_at(slot) + 3);
}

[[noreturn]] void fail(const char* what, uint32_t at) {
    fuzz_store::fail(what, at);
}

// The byte range a change may write: from the lowest type start to the
// limit, inside the image.
void zone_area(uint32_t* low, uint32_t* high) {
    *low = ram_bytes - 1;
    for (int slot = 1; slot <= 16; ++slot) {
        if (slot_address(slot) < *low) *low = slot_address(slot);
    }
    *high = slot_address(19) < ram_bytes ? slot_address(19) : ram_bytes - 1;
}

// Whether the 8 name bytes at `a` sort before those at `b` (bytes after a
// zero count as zero).
int name_order(uint32_t a, uint32_t b) {
    bool a_ended = false, b_ended = false;
    for (uint32_t i = 0; i < 8; ++i) {
        int x = a_ended ? 0 : ram_byte(a + i);
        int y = b_ended ? 0 : ram_byte(b + i);
        a_ended = a_ended || x == 0;
        b_ended = b_ended || y == 0;
        if (x != y) return x - y;
    }
    return 0;
}

bool consistent() {
    if (ram_word(ram_directory_word) != fuzz_store::directory_paragraph) return false;
    uint32_t limit = slot_address(19);
    if (limit >= ram_bytes) return false;
    uint32_t at = slot_address(1);
    if (at > limit + 1) return false;
    for (int type = 1; type <= 16; ++type) {
        if (slot_address(type) != at) return false;
        uint32_t count = 0;
        uint32_t previous = 0;
        while (at + 3 <= limit + 1 && ram_byte(at + 2) == type && ram_word(at) != 0) {
            uint16_t size = ram_word(at);
            if (size < (type == 1 ? 24 : 14) || at + size > limit + 1) return false;
            if (ram_byte(at + size - 3) != 0 || ram_word(at + size - 2) != size) return false;
            if (count > 0 && name_order(previous + 3, at + 3) >= 0) return false;
            if (ram_byte(at + 3) == 0) return false;  // an empty name
            previous = at;
            at += size;
            ++count;
        }
        if (type <= 15 && count != slot_count(type)) return false;
        if (type == 16 && count != 0) return false;
    }
    if (slot_address(17) != at - 1) return false;
    for (uint32_t i = at; i <= limit; ++i) {
        if (machine_ram[i] != 0) return false;
    }
    uint32_t low = slot_address(1);
    bool directory_outside = directory + directory_bytes <= low || directory > limit;
    bool word_outside = ram_directory_word + 2 <= low || ram_directory_word > limit;
    return directory_outside && word_outside;
}

// Where the zones of `type` must end, as the store bounds them.
uint32_t run_end(int type) {
    uint32_t end = slot_address(17) + 1;
    if (type < 16 && slot_address(type + 1) < end) end = slot_address(type + 1);
    return end < ram_bytes ? end : ram_bytes;
}

void check_handed_out(const ZoneDesc& desc, int type) {
    uint32_t header = far_to_linear(desc.header);
    if (header + desc.size > run_end(type)) fail("a zone handed out past its run", header);
    uint32_t data = zone_data_linear(desc);
    if (data + desc.data_length > header + desc.size) fail("data past the zone", header);
}

std::vector<uint8_t> snapshot;

void take_snapshot() {
    snapshot.assign(machine_ram, machine_ram + ram_bytes);
}

// Fails unless [from, to) is as the snapshot holds it.
void check_same(uint32_t from, uint32_t to) {
    if (from >= to || std::memcmp(machine_ram + from, snapshot.data() + from, to - from) == 0) {
        return;
    }
    for (uint32_t i = from; i < to; ++i) {
        if (machine_ram[i] != snapshot[i])
            fail("a byte changed that the operation may not write", i);
    }
}

// No byte changed but those in [from, to) and, when `area` is set, the
// directory and the zone area [low, high].
void check_changes(uint32_t from, uint32_t to, bool area, uint32_t low, uint32_t high) {
    struct Range {
        uint32_t from, to;
    } allowed[3] = {{from, to}, {0, 0}, {0, 0}};
    if (area) {
        allowed[1] = {directory, directory + directory_bytes};
        allowed[2] = {low, high + 1};
    }
    // The gaps between the allowed ranges, in address order.
    std::sort(std::begin(allowed), std::end(allowed),
              [](const Range& a, const Range& b) { return a.from < b.from; });
    uint32_t at = 0;
    for (const Range& range : allowed) {
        if (range.from >= range.to) continue;
        check_same(at, range.from > at ? range.from : at);
        if (range.to > at) at = range.to;
    }
    check_same(at, ram_bytes);
}

void walk(Input& in) {
    uint16_t type = static_cast<uint16_t>(in.byte() % 18);
    ZoneDesc desc;
    int steps = 0;
    for (int16_t r = zone_first(&desc, type); r != -1 && steps < 3000; r = zone_next(&desc)) {
        int held = ram_byte(far_to_linear(desc.header) + 2);
        check_handed_out(desc, held >= 1 && held <= 16 ? held : 16);
        ++steps;
    }
}

void find_and_read(Input& in, uint16_t type, const char* name) {
    ZoneDesc desc;
    int32_t size = zone_find(type, name, &desc);
    if (size == -1) return;
    if (size != desc.size || far_to_linear(desc.header) < slot_address(type)) {
        fail("a lookup gave a zone before its type", far_to_linear(desc.header));
    }
    check_handed_out(desc, type);
    static uint8_t buffer[65536 + 16];
    std::memset(buffer, 0x5C, sizeof buffer);
    uint16_t offset = in.word();
    uint16_t count = in.word();
    uint16_t copied = zone_read(&desc, buffer, offset, count);
    if (copied > count || (copied > 0 && offset + copied > desc.data_length)) {
        fail("a read past the data", offset);
    }
    for (uint32_t i = copied; i < sizeof buffer; ++i) {
        if (buffer[i] != 0x5C) fail("a read wrote past what it copied", i);
    }
}

void write_zone(Input& in, uint16_t type, const char* name) {
    ZoneDesc desc;
    if (zone_find(type, name, &desc) == -1) return;
    uint16_t offset = static_cast<uint16_t>(in.word() % 700);
    uint16_t count = static_cast<uint16_t>(in.word() % 700);
    std::vector<uint8_t> bytes(count, static_cast<uint8_t>(in.byte() | 1));
    take_snapshot();
    uint16_t written = zone_write(&desc, bytes.data(), offset, count);
    uint32_t start = zone_data_linear(desc) + offset;
    uint32_t expected = offset >= desc.data_length ? 0 : desc.data_length - offset;
    if (expected > count) expected = count;
    if (written != expected) fail("a write copied the wrong count", start);
    check_changes(start, start + written, false, 0, 0);
}

void tag_zone(Input& in, uint16_t type, const char* name) {
    ZoneDesc desc;
    if (zone_find(type, name, &desc) == -1) return;
    const char* texts[] = {"vuksave", "", "EIGHTCHR", "LONGER THAN EIGHT"};
    take_snapshot();
    zone_set_tag(&desc, texts[in.byte() % 4]);
    uint32_t tag = far_to_linear(desc.header) + 11;
    check_changes(tag, type == 1 ? tag + 8 : tag, false, 0, 0);
}

// Damage: one byte of the directory's slots or of the zone area changed.
void damage(Input& in) {
    uint16_t where = in.word();
    uint8_t value = in.byte();
    uint32_t at = where % 4 == 0
                      ? directory + where % directory_bytes
                      : fuzz_store::area_start + where % (area_limit + 1 - fuzz_store::area_start);
    ram_set_byte(at, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    machine = {};
    Input in{data, size};
    fuzz_store::format(area_limit);
    for (int op = 0; op < 100 && !in.done(); ++op) {
        uint8_t code = in.byte();
        uint16_t type = static_cast<uint16_t>(code >> 4);  // 0..15, mostly the few in use
        if (type > 4 && type < 15) type = static_cast<uint16_t>(1 + type % 4);
        const char* name = names[in.byte() % 8];
        bool was_consistent = consistent();
        uint32_t low = 0, high = 0;
        zone_area(&low, &high);
        switch (code % 8) {
            case 0:
            case 1:
            case 2: {
                int16_t modes[3] = {ZONE_CREATE, ZONE_CREATE_OR_RESIZE, ZONE_DELETE};
                uint16_t change_size = static_cast<uint16_t>(in.word() % 1500);
                take_snapshot();
                int16_t result = zone_change(type, name, change_size, modes[code % 8]);
                if (result != 0 && result != -1 && result != -2) fail("an odd result", 0);
                if (result != 0) {
                    check_changes(0, 0, false, 0, 0);
                } else {
                    check_changes(0, 0, true, low, high);
                    bool changed = std::memcmp(snapshot.data(), machine_ram, ram_bytes) != 0;
                    if (changed &&
                        std::memcmp(machine_ram + slot_at(3), machine_ram + slot_at(18), 3) != 0) {
                        fail("slot 18 does not copy slot 3", slot_at(18));
                    }
                }
                break;
            }
            case 3:
                write_zone(in, type, name);
                break;
            case 4:
                tag_zone(in, type, name);
                break;
            case 5:
                take_snapshot();
                walk(in);
                check_changes(0, 0, false, 0, 0);
                break;
            case 6:
                take_snapshot();
                find_and_read(in, type, name);
                check_changes(0, 0, false, 0, 0);
                break;
            case 7:
                damage(in);
                continue;  // a damaged store is not expected to stay consistent
        }
        if (was_consistent && !consistent()) fail("a consistent store became inconsistent", 0);
    }
    return 0;
}
