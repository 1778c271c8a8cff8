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
// written.
#pragma once

#include <cstdint>

constexpr int font_small_bytes = 457;  // 5 x 5
constexpr int font_shell_bytes = 639;  // 4 x 7

extern const uint8_t font_small[font_small_bytes];
extern const uint8_t font_shell[font_shell_bytes];

void glyph_draw(int16_t x, int16_t y, uint8_t ch, uint8_t mode, const uint8_t* font);
void glyph_draw_on(int16_t x, int16_t y, uint8_t ch, uint8_t mode, uint8_t back_mode,
                   const uint8_t* font);
void text_draw(int16_t x, int16_t y, const char* text, uint8_t mode, const uint8_t* font);
void text_draw_narrow(int16_t x, int16_t y, const char* text, uint8_t mode, const uint8_t* font);
void text_draw_on(int16_t x, int16_t y, const char* text, uint8_t mode, uint8_t back_mode,
                  const uint8_t* font);
void number_draw(int16_t x, int16_t y, int32_t value, int16_t digits, uint8_t mode,
                 const uint8_t* font);
void number_draw_on(int16_t x, int16_t y, int32_t value, int16_t digits, uint8_t mode,
                    uint8_t back_mode, const uint8_t* font);
void number_draw_field(int16_t x, int16_t y, int32_t value, int16_t width, uint8_t mode,
                       const uint8_t* font);
