/*
 * Reads and edits the directory slots and zone headers that lookups, walks and changes share.
 * directory_base must succeed before its result goes to the slot functions, which do not check the
 * base themselves. zone_run_end and zone_probe then bound and test a zone, and zone_describe turns
 * an accepted one into a ZoneDesc.
 */
#include "platform/private/zone_directory.h"

namespace {

// Once read, the paragraph is kept until zone_store_reset, even if the word in RAM changes.
bool paragraph_known = false;
uint16_t paragraph = 0;

}  // namespace

void zone_store_reset() {
    paragraph_known = false;
}

bool directory_base(uint32_t* base) {
    if (!paragraph_known) {
        paragraph = ram_word(ram_directory_word);
        paragraph_known = true;
    }
    uint32_t at = (static_cast<uint32_t>(paragraph) + zone_directory_paragraph_offset) * 16;
    // The whole directory must fit, not just its first byte.
    if (at > ram_bytes - directory_bytes) return false;
    *base = at;
    return true;
}

uint32_t slot_address(uint32_t base, int slot) {
    uint32_t at = base + slot_byte_offset(slot);
    return static_cast<uint32_t>(ram_byte(at + 2)) * 4096 + ram_word(at);
}

uint16_t slot_count(uint32_t base, int slot) {
    return ram_word(base + slot_byte_offset(slot) + 3);
}

void slot_set_count(uint32_t base, int slot, uint16_t count) {
    ram_set_word(base + slot_byte_offset(slot) + 3, count);
}

// Moves a slot's address while keeping its split into B and W where possible. A carry out of W is
// worth 16 in B, as 16 * 4096 is 65536: W 0xFFF0 plus 0x20 becomes 0x0010 with B up by 16.
void slot_shift(uint32_t base, int slot, int32_t delta) {
    uint32_t at = base + slot_byte_offset(slot);
    int32_t w = static_cast<int32_t>(ram_word(at)) + delta;
    int32_t b = ram_byte(at + 2);
    if (w >= 0x10000) {
        w -= 0x10000;
        b += 16;
    } else if (w < 0) {
        w += 0x10000;
        b -= 16;
    }
    // B cannot hold the carry, so the address is split afresh. B 5, W 0x0010 and delta -0x20 would
    // give B -11; address 0x4FF0 is stored as B 0, W 0x4FF0 instead.
    if (b < 0 || b > 0xFF) {
        uint32_t address = slot_address(base, slot) + static_cast<uint32_t>(delta);
        b = static_cast<int32_t>((address >> 16) << 4);
        w = static_cast<int32_t>(address & 0xFFFF);
    }
    ram_set_word(at, static_cast<uint16_t>(w));
    ram_set_byte(at + 2, static_cast<uint8_t>(b));
}

void slot_copy_type3(uint32_t base) {
    uint32_t from = base + slot_byte_offset(3);
    uint32_t to = base + slot_byte_offset(slot_type3_copy);
    for (uint32_t i = 0; i < 3; ++i) ram_set_byte(to + i, ram_byte(from + i));
}

uint32_t zone_run_end(uint32_t base, uint16_t type) {
    // The slot holds the last used byte itself, hence the + 1 for an exclusive end.
    uint32_t end = slot_address(base, slot_last_in_use) + 1;
    if (type < zone_type_max) {
        uint32_t next = slot_address(base, type + 1);
        if (next < end) end = next;
    }
    return end < ram_bytes ? end : ram_bytes;
}

int zone_name_compare(const char* name, uint32_t zone_name) {
    for (uint32_t i = 0; i < zone_name_bytes; ++i) {
        int given = static_cast<unsigned char>(name[i]);
        int held = ram_byte(zone_name + i);
        // The sign gives the sort order that the binary search in zone_change relies on.
        if (given != held) return given - held;
        if (given == 0) return 0;
    }
    return 0;
}

ZoneProbe zone_probe(uint32_t position, uint16_t type, uint32_t end, uint16_t* size) {
    if (position >= end || end - position < zone_offset_name) return ZONE_PROBE_OTHER;
    if (ram_byte(position + zone_offset_type) != type) return ZONE_PROBE_OTHER;
    uint16_t held = ram_word(position);
    // On damage *size stays untouched, so callers may use it only after a match.
    if (held < zone_min_size(type) || held > end - position) return ZONE_PROBE_DAMAGED;
    *size = held;
    return ZONE_PROBE_MATCH;
}

void zone_describe(ZoneDesc* desc, uint32_t position, FarAddr header, uint16_t size,
                   uint16_t type) {
    bool text_file = type == zone_type_text;
    desc->type = type;
    desc->header = header;
    desc->size = size;
    desc->data_offset = static_cast<uint16_t>(
        header.offset + (text_file ? zone_header_bytes_type1 : zone_header_bytes_other));
    // The caller must have checked the minimum size, or this would wrap. A 30-byte zone holds 6
    // data bytes as type 1 and 16 as another type.
    desc->data_length =
        static_cast<uint16_t>(size - (text_file ? zone_overhead_type1 : zone_overhead_other));
    for (uint32_t i = 0; i < zone_name_bytes; ++i) {
        desc->name[i] = static_cast<char>(ram_byte(position + zone_offset_name + i));
    }
    desc->name[zone_name_bytes] = 0;
}
