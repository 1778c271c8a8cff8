// Pixels, spans, lines, scrolling, rectangles and sprites.
//
// Raw layer (colour numbers; the library's callers keep it on the screen):
//   pixel_put, pixel_level, vspan_put, hspan_put
// Caller layer (ink numbers: 0 white, 1 grey, 2 dark grey, 3 black,
// 4 invert; ink k > 0 is colour k + 1):
//   plot, point, vline, hline, line, screen_scroll, box, box_fill
//
// Whatever coordinates reach any of these, nothing outside the 1024 bytes of
// a plane is ever written. On the screen every operation draws exactly as
// described below; off the screen:
//   pixel_put, pixel_level   ignore a pixel off the screen (pixel_level gives 0)
//   vspan_put, hspan_put     clip the span to the screen; a reversed span
//                            (top > bottom, left > right) draws nothing
//   vline, hline             clip, through the spans
//   plot, point, line, box, box_fill
//                            ignore what is off the screen as stated with each
//   sprite_draw modes 0, 1   clip at the screen edges
//   sprite_draw modes 2, 3   no clipping: bytes follow the plane layout (a row
//                            past column 127 goes on at the left of the next
//                            row down), and bytes that fall outside the plane
//                            are skipped
#pragma once

#include <cstdint>

// Colours 0..4 follow the checkerboard rule of the pixel's parity (x + y);
// colour 5 applies the single-pixel invert; above 5 nothing.
void pixel_put(int16_t x, int16_t y, uint8_t colour);
uint8_t pixel_level(int16_t x, int16_t y);
// Columns carry the checkerboard with the parity reversed; rows follow it.
// Invert flips all three bits of every pixel of a span.
void vspan_put(int16_t x, int16_t y_top, int16_t y_bottom, uint8_t colour);
void hspan_put(int16_t x_left, int16_t x_right, int16_t y, uint8_t colour);

// plot, vline, line and box map an ink byte k to colour 0 (k = 0) or k + 1
// mod 256; hline maps a positive ink word to its low byte + 1 and uses any
// other ink as its low byte.
void plot(int16_t x, int16_t y, uint8_t ink);
uint8_t point(int16_t x, int16_t y);
void vline(int16_t x, int16_t y1, int16_t y2, uint8_t ink);
void hline(int16_t x1, int16_t y, int16_t x2, int16_t ink);
// A slope in hundredths, one vertical run per column from x1 + 1 to x2
// (column x1 is never drawn); nothing unless both ends are on the screen.
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink);
// Moves the picture by whole pixels, columns first; a negative ink wraps,
// an ink of 0 or more fills each column or row that comes in. Any distance
// costs about as much as one step: the picture is the same as that many
// single steps leave.
void screen_scroll(int16_t dx, int16_t dy, int16_t ink);

// Both ignore a rectangle with any corner off the screen. box draws the two
// sides, then the two rows; box_fill draws rows y1 up to y2 (none if y1 > y2).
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
//        strips lie 16 columns apart, the first at the left edge
//        width byte 0               end of image
//
// An opaque pixel (M|A|B set) is drawn as plane0 = (A|B) & ~M, plane1 = A,
// plane2 = B.
constexpr uint8_t SPRITE_COVER = 0;
constexpr uint8_t SPRITE_MERGE = 1;
constexpr uint8_t SPRITE_COVER_UNCLIPPED = 2;
constexpr uint8_t SPRITE_MERGE_UNCLIPPED = 3;

// Draws `image` with its hot spot at (x, y). The clipped modes take the top
// edge as a signed byte, the unclipped ones as 0..255; modes above 3 draw
// nothing. The image is read up to its end byte or its narrow strip.
void sprite_draw(int16_t x, uint8_t y, const uint8_t* image, uint8_t mode);
