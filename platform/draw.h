// Pixels, spans, lines, scrolling, rectangles and sprites.
//
// Raw layer (colour numbers, no checks: the caller keeps it on screen):
//   pixel_put, pixel_level, vspan_put, hspan_put
// Caller layer (ink numbers: 0 white, 1 grey, 2 dark grey, 3 black,
// 4 invert; ink k > 0 is colour k + 1):
//   plot, point, vline, hline, line, screen_scroll, box, box_fill
//
// Whatever coordinates reach any of these, nothing outside the 1024 bytes of
// a plane is ever written.
#pragma once

#include <cstdint>

void pixel_put(int16_t x, int16_t y, uint8_t colour);
uint8_t pixel_level(int16_t x, int16_t y);
void vspan_put(int16_t x, int16_t y_top, int16_t y_bottom, uint8_t colour);
void hspan_put(int16_t x_left, int16_t x_right, int16_t y, uint8_t colour);

void plot(int16_t x, int16_t y, uint8_t ink);
uint8_t point(int16_t x, int16_t y);
void vline(int16_t x, int16_t y1, int16_t y2, uint8_t ink);
void hline(int16_t x1, int16_t y, int16_t x2, int16_t ink);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink);
void screen_scroll(int16_t dx, int16_t dy, int16_t ink);

// One-plane moves used by screen_scroll.
void plane_rotate_right(uint8_t* plane);
void plane_rotate_left(uint8_t* plane);
void plane_shift_down(uint8_t* plane);
void plane_shift_up(uint8_t* plane);

void box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink);
void box_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink);

// Sprite image layout (a byte sequence):
//
//   +0  int8   hot spot x      left edge = x - hot x
//   +1  uint8  hot spot y      top edge  = (y - hot y) mod 256
//   +2  uint8  height h
//   +3  strips, left to right, then a 0 byte:
//        width byte 9..127          wide strip, 16 columns, h rows of
//                                   M word, A word, B word (LE, bit 15 left)
//        width byte 1..8, 128..255  narrow strip, 8 columns, h rows of
//                                   A byte, B byte, M byte (bit 7 left);
//                                   always the last strip drawn
//        width byte 0               end of image
//
// An opaque pixel (M|A|B set) is drawn as plane0 = (A|B) & ~M, plane1 = A,
// plane2 = B.
constexpr uint8_t SPRITE_COVER = 0;
constexpr uint8_t SPRITE_MERGE = 1;
constexpr uint8_t SPRITE_COVER_UNCLIPPED = 2;
constexpr uint8_t SPRITE_MERGE_UNCLIPPED = 3;

void sprite_draw(int16_t x, uint8_t y, const uint8_t* image, uint8_t mode);
