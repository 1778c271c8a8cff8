// The zone store: named blocks packed in the RAM image, indexed by a
// directory at paragraph P + 0x1D2 (P is the word at linear 0x4E0).
//
// Directory: 20 slots of 5 bytes; slot t (0..16) at byte 5*t, slots 17, 18,
// 19 at bytes 86, 91, 96 (byte 85 belongs to no slot).
//
//   +0 W (u16 LE)  +2 B (u8)  +3 count (u16 LE, slots 0..16)
//   address = B * 4096 + W
//   slot 1..16: first zone of the type   slot 17: last byte in use
//   slot 18: copy of slot 3's address    slot 19: limit
//
// Zone layout:
//
//   +0        u16  size of the whole zone (14..65535)
//   +2        u8   type (1..16)
//   +3        8    name, zero-padded
//   +11       8    tag (type 1 only)
//   +19       2    reserved (type 1 only)
//   +21 / +11      data (size - 24 / size - 14 bytes)
//   size - 3  u8   0
//   size - 2  u16  size again
//
// Zones lie back to back grouped by ascending type, sorted by name inside a
// type; the free room after the last byte in use is kept zeroed.
//
// Whatever a damaged directory or zone holds, no operation reads or writes
// outside the RAM image: such a store makes a lookup miss and a change
// refuse (-1).
#pragma once

#include <cstdint>

#include "platform/far_memory.h"

struct ZoneDesc {
    uint16_t type = 0;
    FarAddr header = {};       // normalised: offset 0..15
    uint16_t data_offset = 0;  // header offset + 21 (type 1) or + 11
    uint16_t size = 0;
    uint16_t data_length = 0;
    char name[9] = {};
    char tag[9] = {};
};

// The type of a text file (a program's source, a save zone, the token
// image, a sprite as source text): the one type whose zones carry a tag.
// The other types are the handheld's own.
constexpr uint16_t zone_type_text = 1;

constexpr int16_t ZONE_CREATE = 0;
constexpr int16_t ZONE_CREATE_OR_RESIZE = 2;  // any mode but 0 and 3 acts the same
constexpr int16_t ZONE_DELETE = 3;

constexpr uint16_t zone_header_bytes_type1 = 21;
constexpr uint16_t zone_header_bytes_other = 11;
constexpr uint16_t zone_overhead_type1 = 24;
constexpr uint16_t zone_overhead_other = 14;
constexpr uint16_t zone_size_min = 14;
constexpr uint32_t zone_directory_paragraph_offset = 0x1D2;
constexpr uint16_t zone_type_max = 16;         // highest type a lookup or walk knows
constexpr uint16_t zone_type_max_change = 15;  // highest type a change accepts

// Linear address of the first data byte a ZoneDesc describes.
uint32_t zone_data_linear(const ZoneDesc& desc);
// Pointer to it inside the RAM image; data_length bytes may follow when the
// ZoneDesc came from zone_find, zone_first or zone_next (result 1 or -2) and
// no zone_change has happened since.
uint8_t* zone_data(const ZoneDesc& desc);

// Forget the cached directory paragraph (the host calls this after it has
// loaded a new RAM image).
void zone_store_reset();

// The normalised address held by directory slot `type` (0..19); 0:0 for a
// type above 19, a directory that P puts past the end of the image, or a
// slot address outside the image.
FarAddr zone_type_start(uint16_t type);

// Looks up the zone of that type (1..16) and name (its first 8 characters
// count). Returns its size word and fills *desc (when not null), or -1 when
// there is no such zone. A zone found lies wholly inside its type's run
// (up to the next type's start, and never past the last byte in use or the
// image); a zone of the type whose size word is too small for its type
// (below 24 for type 1, below 14 otherwise) or that reaches past its run
// ends the lookup (-1).
int32_t zone_find(uint16_t type, const char* name, ZoneDesc* desc);

// Creates, resizes or deletes a zone of type 1..15; size is the whole zone
// size. Returns 0 done (also: type 0, the zone already has that size, or a
// delete in a type without zones), -1 refused, -2 no room. Every later zone
// moves and the directory follows; slot 18 becomes a copy of slot 3.
// Besides the argument checks (size below 14, or below 24 for type 1, when
// not deleting; empty name; type above 15; create of an existing zone;
// delete of a missing one) it refuses (-1), changing nothing, a directory it
// cannot trust: slot addresses outside the image or out of order, a last
// byte in use above the limit, a count that does not match the type's zones,
// or a zone that runs past the next type's start.
int16_t zone_change(uint16_t type, const char* name, uint16_t size, int16_t mode);

// The free room: (slot 19 address) - (slot 17 address) - 1, the largest
// growth a change accepts. 0 when the area is full or the directory is
// damaged.
int32_t zone_free_bytes();

// Type 1 only: writes the 8 tag bytes from text, up to and including its
// first zero, zero-padded (8 or more characters: the first 8, no zero).
void zone_set_tag(const ZoneDesc* desc, const char* text);
// Copy between the zone data at offset and the caller's buffer; a request
// past the data's end is shortened, one that starts at or past it copies
// nothing. Returns the bytes copied.
uint16_t zone_read(const ZoneDesc* desc, uint8_t* destination, uint16_t offset, uint16_t count);
uint16_t zone_write(const ZoneDesc* desc, const uint8_t* source, uint16_t offset, uint16_t count);
// Zeroes the zone data, at most far_piece_bytes of it.
void zone_clear(const ZoneDesc* desc);

// A walk over the zone area. Results:
//    1  *desc describes a zone of the expected type
//   -2  *desc describes a zone of another type (the walk left the type)
//   -1  the end: a size word of 0 (only header and size, 0, written), or a
//       zone that would not lie wholly inside its type's run, the used
//       area and the image (likewise)
// zone_first starts at the type's slot (types 1..16; others give -1 at 0:0).
// zone_next steps from the zone *desc describes to the one after it. Both
// fill every field but the tag.
int16_t zone_first(ZoneDesc* desc, uint16_t type);
int16_t zone_next(ZoneDesc* desc);
// Fills the tag of the zone *desc describes, as zone_find does: the 8 tag
// bytes of a type-1 zone and a zero, or an empty tag for another type or a
// header that does not lie inside the image. For a walk, which leaves the
// tag alone, without a second lookup.
void zone_read_tag(ZoneDesc* desc);
