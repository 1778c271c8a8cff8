// Saving the editor's sprite as bitmap source text into zone AVUKSPRn.
//
// Zone data written from offset 0 (n = 16 digits for 8 x 8, 64 for 16 x 16):
//
//   "#BITM [NAME 8" CR     header, 13th character '8' or '6'
//   G line: n hex digits, CR
//   D line: n hex digits, CR
//   T line: n hex digits, CR
//   (8 x 8 only: 5 zero bytes to the end of the 70-byte data)
//
// Each group of 8 pixels of a row (16 x 16: left half first) gives one byte
// of each line, weight 0x80 for its leftmost pixel.
#pragma once

#include <cstdint>

constexpr uint16_t sprite_zone_size_8 = 94;
constexpr uint16_t sprite_zone_size_16 = 233;

char hex_digit(uint8_t byte, uint8_t low);

// Writes slot 1..6 from sprite_grid. 0 done; -2 no room, in which case a
// sprite saved in that slot before is kept as it was; -1 bad arguments.
int16_t sprite_export(uint8_t size, uint8_t slot);

// The plane bytes G, D, T of every group, in group order (8 or 32 groups).
int sprite_plane_bytes(uint8_t size, uint8_t* g, uint8_t* d, uint8_t* t);
