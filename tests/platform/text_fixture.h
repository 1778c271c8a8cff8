// Shared helpers of the text tests: a copy of the planes, and a reference
// glyph writer that places one pixel at a time through the byte layout,
// written independently of the library's byte-and-shift writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/display.h"

namespace text_test {

struct Planes {
    uint8_t bytes[plane_count][plane_bytes] = {};
};

inline Planes planes_now() {
    Planes p;
    std::memcpy(p.bytes, display_planes, sizeof p.bytes);
    return p;
}

inline void planes_set(const Planes& p) {
    std::memcpy(display_planes, p.bytes, sizeof p.bytes);
}

// First differing byte as "plane p byte i: got G, want W", or "" when equal.
inline std::string planes_diff(const Planes& want) {
    for (int p = 0; p < plane_count; ++p) {
        for (int i = 0; i < plane_bytes; ++i) {
            if (display_planes[p][i] != want.bytes[p][i]) {
                return "plane " + std::to_string(p) + " byte " + std::to_string(i) + ": got " +
                       std::to_string(display_planes[p][i]) + ", want " +
                       std::to_string(want.bytes[p][i]);
            }
        }
    }
    return "";
}

// (p0, p1, p2) of text modes 0..3.
constexpr int mode_bits[4][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

// Pixel (sx, sy) of the byte layout, any coordinates: byte 1023 - 16*sy -
// floor(sx / 8). Returns false when that byte is outside the plane.
inline bool layout_place(long sx, long sy, int& index, uint8_t& bit) {
    const long column_byte = sx >= 0 ? sx / 8 : -((-sx + 7) / 8);
    const long i = 1023 - 16 * sy - column_byte;
    if (i < 0 || i >= plane_bytes) return false;
    index = static_cast<int>(i);
    bit = static_cast<uint8_t>(0x80 >> (sx - column_byte * 8));
    return true;
}

inline void reference_glyph(Planes& out, long x, long y, uint8_t ch, int mode,
                            const uint8_t* font) {
    if (mode < 0 || mode > 3) return;
    if (ch < 32 || ch > 122) ch = '?';
    const int h = font[1];
    const uint8_t* rows = font + 2 + (ch - 32) * h;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (!(rows[r] & (0x80 >> c))) continue;
            int index;
            uint8_t bit;
            if (!layout_place(x + c, y + r, index, bit)) continue;
            for (int p = 0; p < plane_count; ++p) {
                uint8_t& b = out.bytes[p][index];
                b = static_cast<uint8_t>(mode_bits[mode][p] ? b | bit : b & ~bit);
            }
        }
    }
}

}  // namespace text_test
