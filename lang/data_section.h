// DATA sections: bitmaps written in the source as hexadecimal planes,
// turned into sprite images in the bitmap table.
//
//   #DATA
//   #BITM [NAME 8        size "8": 8 x 8; any other character: 16 x 16
//   FF00FF00FF00FF00     grey plane G   (16 digits, or 64 for 16 x 16)
//   00000000000000FF     dark plane D
//   0000000000000000     transparency mask T
//   #DEND
//
// Blank lines may stand between the lines. A pixel is transparent (4) when
// T is set, else black (3) for G and D, grey (1) for G, dark grey (2) for D,
// white (0) for neither. Every line of a section writes one 255 into the
// token image and nothing else.
//
// Sprite image built by sprite_encode (the drawing library's layout):
//
//   +0 hot spot x = 0   +1 hot spot y = 0   +2 height h
//   +3 width (first strip's width byte)     then h rows of the first strip
//   for each further strip: width byte (16 wide, 8 narrow) and h rows
//   end byte 0
//
//   wide row (16 columns):  M lo, M hi, A lo, A hi, B lo, B hi  (bit 15 left)
//   narrow row (8 columns): A, B, M                              (bit 7 left)
//
// Strips are cut from the left: 16 columns while more than 8 remain, else a
// final 8-column strip; columns past the width are transparent. An 8 x 8
// image is 29 bytes, a 16 x 16 one 101.
#pragma once

#include <cstdint>

#include "lang/symbols.h"

constexpr uint8_t PIXEL_WHITE = 0;
constexpr uint8_t PIXEL_GREY = 1;
constexpr uint8_t PIXEL_DARK_GREY = 2;
constexpr uint8_t PIXEL_BLACK = 3;
constexpr uint8_t PIXEL_TRANSPARENT = 4;
constexpr uint8_t PIXEL_LIGHT_GREY = 99;

constexpr uint32_t bitmap_8_bytes = 29;
constexpr uint32_t bitmap_16_bytes = 101;

// Parses the section whose first line (after "#DATA" and its separator)
// starts at pos; updates the output position and the line counter, fills
// the bitmap slots named in `names` and returns the position of the line
// end of the #DEND line. Every fault ends the program through the error
// report.
uint32_t parse_data_section(uint32_t pos, uint16_t* output_position, uint16_t* line,
                            const char (*names)[name_entry_bytes], int name_count);

// The byte of two hexadecimal digit characters. A digit is its code - 48 up
// to "9" and its code - 55 above; nothing is rejected, the byte keeps the
// low 8 bits.
uint8_t hex_byte(uint8_t high_digit, uint8_t low_digit);

// Size in bytes of the image sprite_encode writes for width x height.
uint32_t sprite_image_bytes(uint8_t width, uint8_t height);

// Encodes height rows of width pixel values (row after row, one byte each)
// into image, which must hold sprite_image_bytes(width, height); returns
// that size. A width of 0 gives the 4 bytes 0 0 h 0 (no strip). The first
// width byte is the width up to 127; a wider image writes 16 there, so that
// the drawing library still reads its first strip as a wide one.
uint32_t sprite_encode(const uint8_t* pixels, uint8_t width, uint8_t height, uint8_t* image);
