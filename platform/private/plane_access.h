// Byte and bit access to the three display planes, shared by the drawing
// files of platform/. Every helper here is unchecked: the caller keeps its
// indexes inside 0..plane_bytes-1 (see platform/display.h for the layout).
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace plane_access {

// Index of the byte that holds column byte `column_byte` (x / 8) of row y.
inline int byte_index(int column_byte, int y) {
    return 1023 - 16 * y - column_byte;
}

inline bool on_screen(int x, int y) {
    return x >= 0 && x < screen_width && y >= 0 && y < screen_height;
}

// The three plane bits of one pixel, packed as p0 | p1 << 1 | p2 << 2.
inline uint8_t pixel_bits(int index, uint8_t bit) {
    return static_cast<uint8_t>(((display_planes[0][index] & bit) ? 1 : 0) |
                                ((display_planes[1][index] & bit) ? 2 : 0) |
                                ((display_planes[2][index] & bit) ? 4 : 0));
}

inline void set_pixel_bits(int index, uint8_t bit, uint8_t bits) {
    for (int p = 0; p < plane_count; ++p) {
        uint8_t& b = display_planes[p][index];
        b = static_cast<uint8_t>((bits >> p) & 1 ? (b | bit) : (b & ~bit));
    }
}

// Replaces the bits under `mask` of byte `index` in plane p by pattern[p].
inline void put_masked(int index, uint8_t mask, const uint8_t pattern[plane_count]) {
    for (int p = 0; p < plane_count; ++p) {
        uint8_t& b = display_planes[p][index];
        b = static_cast<uint8_t>((b & ~mask) | (pattern[p] & mask));
    }
}

inline void flip_masked(int index, uint8_t mask) {
    for (int p = 0; p < plane_count; ++p) display_planes[p][index] ^= mask;
}

// The little-endian word at byte `index` (byte index + 1 is its upper half,
// the left 8 pixels). Needs index + 1 inside the plane.
inline uint16_t word_load(const uint8_t* plane, int index) {
    return static_cast<uint16_t>(plane[index] | plane[index + 1] << 8);
}

inline void word_store(uint8_t* plane, int index, uint16_t value) {
    plane[index] = static_cast<uint8_t>(value);
    plane[index + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace plane_access
