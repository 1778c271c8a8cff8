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

struct FarAddr {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

struct ZoneDesc {
    uint16_t type = 0;
    FarAddr header = {};       // normalised: offset 0..15
    uint16_t data_offset = 0;  // header offset + 21 (type 1) or + 11
    uint16_t size = 0;
    uint16_t data_length = 0;
    char name[9] = {};
    char tag[9] = {};
};

constexpr int16_t ZONE_CREATE = 0;
constexpr int16_t ZONE_CREATE_OR_RESIZE = 2;
constexpr int16_t ZONE_DELETE = 3;

constexpr uint16_t zone_header_bytes_type1 = 21;
constexpr uint16_t zone_header_bytes_other = 11;
constexpr uint16_t zone_overhead_type1 = 24;
constexpr uint16_t zone_overhead_other = 14;
constexpr uint16_t zone_size_min = 14;
constexpr uint32_t zone_directory_paragraph_offset = 0x1D2;

uint32_t far_to_linear(FarAddr address);
FarAddr linear_to_far(uint32_t linear);

// Linear address of the first data byte a ZoneDesc describes.
uint32_t zone_data_linear(const ZoneDesc& desc);
// Pointer to it inside the RAM image; data_length bytes may follow.
uint8_t* zone_data(const ZoneDesc& desc);

// Forget the cached directory paragraph (the host calls this after it has
// loaded a new RAM image).
void zone_store_reset();

FarAddr zone_type_start(uint16_t type);
int32_t zone_find(uint16_t type, const char* name, ZoneDesc* desc);
int16_t zone_change(uint16_t type, const char* name, uint16_t size, int16_t mode);
int32_t zone_free_bytes();

void far_move(uint32_t source, uint32_t destination, uint32_t count);
void far_fill(uint32_t address, uint32_t count, uint16_t value, bool below);

void zone_set_tag(const ZoneDesc* desc, const char* text);
uint16_t zone_read(const ZoneDesc* desc, uint8_t* destination, uint16_t offset, uint16_t count);
uint16_t zone_write(const ZoneDesc* desc, const uint8_t* source, uint16_t offset, uint16_t count);
void zone_clear(const ZoneDesc* desc);
int16_t zone_first(ZoneDesc* desc, uint16_t type);
int16_t zone_next(ZoneDesc* desc);
