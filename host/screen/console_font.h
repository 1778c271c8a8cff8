// The 5 x 7 bitmap font in which the window shows the text console,
// characters 32..126 (others show as '?').
//
// Row bits: bit 4 is the leftmost pixel of the row, bit 0 the rightmost:
//
//   "A"   .###.  0x0E
//         #...#  0x11
//         #...#  0x11
//         #####  0x1F
//         #...#  0x11
//         #...#  0x11
//         #...#  0x11
#pragma once

#include <cstdint>

constexpr int console_glyph_width = 5;
constexpr int console_glyph_height = 7;

// Row `row` (0 top .. 6) of the glyph of `ch`.
uint8_t console_glyph_row(char ch, int row);
