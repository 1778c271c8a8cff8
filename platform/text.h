// Fonts and text.
//
// Font layout:
//   +0  uint8  glyph width (fixed advance is width + 1)
//   +1  uint8  glyph height h
//   +2  91 * h bytes: glyphs of characters 32..122, h row bytes each, top
//       row first, bit 7 the leftmost pixel
// Characters outside 32..122 draw the glyph of '?'.
//
// Text modes: 0 white, 1 grey (planes 0, 2), 2 dark grey (planes 1, 2),
// 3 black, 4 and above leave the planes unchanged. Only glyph pixels are
// written; the greys are uniform (no checkerboard).
//
// Placement: a glyph at (x, y) starts at byte 1023 - 16*y - floor(x/8),
// shift x mod 8 (0..7, also for negative x). Each row byte g is split into
// g >> shift for that byte and g << (8 - shift) for the byte to its right
// (index - 1); the next row is 16 bytes lower.
//
// Off the screen: nothing is ever written outside the 1024 bytes of a plane,
// whatever x and y are. Inside a plane the byte layout holds: pixels right of
// column 127 carry to the left edge of the next row down, pixels left of
// column 0 to the right edge of the row above; a byte whose index falls
// outside 0..1023 is skipped. Positions along a string are computed in full
// (no 16-bit wrap), and a string stops drawing once the rest of it can only
// land past the end of the planes.
#pragma once

#include <cstdint>

constexpr int font_small_bytes = 457;  // 5 x 5
constexpr int font_shell_bytes = 639;  // 4 x 7

extern const uint8_t font_small[font_small_bytes];
extern const uint8_t font_shell[font_shell_bytes];

// One glyph, top-left pixel at (x, y), in a text mode (4 and above: nothing).
void glyph_draw(int16_t x, int16_t y, uint8_t ch, uint8_t mode, const uint8_t* font);
// The font's '#' glyph in back_mode, then ch in mode at the same place: with
// the shell font a character on a solid 4 x 7 block.
void glyph_draw_on(int16_t x, int16_t y, uint8_t ch, uint8_t mode, uint8_t back_mode,
                   const uint8_t* font);
// Character i of the zero-ended text at x + i * (glyph width + 1). A null
// text draws nothing, as do the other writers with a null text or font.
void text_draw(int16_t x, int16_t y, const char* text, uint8_t mode, const uint8_t* font);
// Narrow advance: 4 pixels, 6 after 'm' and 'w'; the font's width byte is
// not used. Draws nothing when x < 0; mode 4 is taken as 0 (white).
void text_draw_narrow(int16_t x, int16_t y, const char* text, uint8_t mode, const uint8_t* font);
// As text_draw, each character through glyph_draw_on.
void text_draw_on(int16_t x, int16_t y, const char* text, uint8_t mode, uint8_t back_mode,
                  const uint8_t* font);
// The lowest `digits` decimal digits of |value| with leading zeros, the last
// rightmost (a negative value shows the digits of its magnitude, no sign).
// digits <= 0 draws nothing.
void number_draw(int16_t x, int16_t y, int32_t value, int16_t digits, uint8_t mode,
                 const uint8_t* font);
// As number_draw, each digit through glyph_draw_on.
void number_draw_on(int16_t x, int16_t y, int32_t value, int16_t digits, uint8_t mode,
                    uint8_t back_mode, const uint8_t* font);
// `value` right-aligned in `width` characters through text_draw: leading
// blanks, the minus sign just left of the first digit, higher digits that do
// not fit dropped. `width` above number_field_max is taken as
// number_field_max, width <= 0 draws nothing. A negative value whose digits
// fill the whole field has its sign in the leftmost place, over the
// leftmost digit, so a negative number never reads as a positive one.
constexpr int number_field_max = 13;
void number_draw_field(int16_t x, int16_t y, int32_t value, int16_t width, uint8_t mode,
                       const uint8_t* font);
