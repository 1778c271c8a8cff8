// How the terminal front end shows the picture, and the setting that
// chooses it by hand (VUK_TERM_PICTURE).
//
//   kitty     pixels through the kitty graphics protocol
//   sixel     pixels as a sixel image
//   half      half blocks: 1 x 2 pixels a cell, 128 x 32 cells
//   quadrant  quadrant blocks: 2 x 2 pixels a cell, 64 x 32 cells
//   sextant   sextants: 2 x 3 pixels a cell, 64 x 22 cells
//
// Without the setting the terminal's answers and size choose the first of
// these that it has and that fits, in that order.
#pragma once

#include <cstdint>

enum TermPicture : uint8_t {
    PICTURE_BEST = 0,  // as a choice: the best the terminal has
    PICTURE_KITTY = 1,
    PICTURE_SIXEL = 2,
    PICTURE_HALF = 3,
    PICTURE_QUADRANT = 4,
    PICTURE_SEXTANT = 5,
    PICTURE_NONE = 6,  // as what is shown: the terminal is too small
};

// The picture a setting names (empty: PICTURE_BEST); false for anything
// else.
bool term_picture_parse(const char* text, TermPicture* picture);
