// Directory slots and zone headers in the RAM image, for the zone store's
// own files. Every reader here checks the image bounds itself or documents
// what its caller must have checked.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/zone.h"

constexpr int slot_last_in_use = 17;
constexpr int slot_type3_copy = 18;
constexpr int slot_limit = 19;
constexpr int slot_total = 20;
constexpr uint32_t slot_bytes = 5;
constexpr uint32_t directory_bytes = 96 + slot_bytes;  // slot 19 ends the directory

constexpr uint32_t zone_offset_type = 2;
constexpr uint32_t zone_offset_name = 3;
constexpr uint32_t zone_offset_tag = 11;
constexpr uint32_t zone_name_bytes = 8;
constexpr uint32_t zone_tag_bytes = 8;

// Byte of slot `slot` inside the directory: 5 * t for 0..16, one more for
// 17..19.
constexpr uint32_t slot_byte_offset(int slot) {
    return slot_bytes * static_cast<uint32_t>(slot) + (slot >= slot_last_in_use ? 1 : 0);
}
static_assert(slot_byte_offset(17) == 86 && slot_byte_offset(19) == 96);

// Linear address of the directory; false when P puts any of it outside the
// image. P is read on first use and kept until zone_store_reset.
bool directory_base(uint32_t* base);

// B * 4096 + W of a slot (may lie outside the image).
uint32_t slot_address(uint32_t base, int slot);
uint16_t slot_count(uint32_t base, int slot);
void slot_set_count(uint32_t base, int slot, uint16_t count);
// Adds delta to the slot's address: W carries into B (+16) at 64 KiB and
// borrows from it (-16) below 0. Should B leave 0..255 (only a slot written
// with a B below 16 and a small W can), the new address is stored as
// B = 16 * (address / 64 KiB), W = address % 64 KiB instead.
void slot_shift(uint32_t base, int slot, int32_t delta);
// Copies bytes 0..2 of slot 3 into slot 18.
void slot_copy_type3(uint32_t base);

// Where the zones of `type` (1..16) must end: the next type's start (the
// end of the used area for type 16), never past the end of the used area
// (slot 17 + 1) or the image. A zone whose size word reaches beyond it is
// not trusted by any lookup or walk.
uint32_t zone_run_end(uint32_t base, uint16_t type);

// Smallest size word a zone of this type can have: header and trailer.
inline uint16_t zone_min_size(uint16_t type) {
    return type == zone_type_text ? zone_overhead_type1 : zone_overhead_other;
}

// Name order: `name` against the 8 name bytes at `zone_name` (which the
// caller has checked lie inside the image). Negative when name sorts first,
// 0 when equal, positive when it sorts after.
int zone_name_compare(const char* name, uint32_t zone_name);

enum ZoneProbe : int8_t {
    ZONE_PROBE_DAMAGED = -1,  // type matches but the zone does not fit
    ZONE_PROBE_OTHER = 0,     // no zone of the type here (another type, or no room for a header)
    ZONE_PROBE_MATCH = 1,     // a zone of the type lies wholly in [position, end)
};
// Looks at the zone at `position` for a walk over `type` bounded by `end`
// (at most ram_bytes); on a match stores its size word.
ZoneProbe zone_probe(uint32_t position, uint16_t type, uint32_t end, uint16_t* size);

// Fills the fields of *desc that both lookups and walks fill, for the zone
// at `header` (linear `position`) that the caller has checked lies inside
// the image: header, size, data offset and length, name, type.
void zone_describe(ZoneDesc* desc, uint32_t position, FarAddr header, uint16_t size, uint16_t type);
