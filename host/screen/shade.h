// How a front end colours a grey level: darkness level/4 in the palette the
// user chose, moved by the contrast the programs set.
//
// The contrast byte (machine RAM 0x4E5) reads 0x36 after a normal entry into
// grey mode; every contrast step moves it by 2 (step 0 up, darker; step 1
// down, lighter). Its distance from 0x36 in steps is clamped to -6..6. The
// five levels always span a range of darkness ("ink", 0 none .. 255 full):
//
//   steps > 0 (darker):   white's ink rises by 20 a step, black stays 255
//   steps < 0 (lighter):  black's ink falls by 20 a step, white stays 0
//
//   ink(level) = low + ceil((high - low) * level / 4)
//
// so every step is a visible change and the five levels stay apart (at least
// 33 ink apart at either end of the range). At normal contrast the greys are
// those of the PNG capture: 255, 191, 127, 63, 0.
//
// A palette runs from its lightest colour (ink 0) to its darkest (ink 255):
// grey from white to black, lcd from a pale liquid-crystal green to a deep
// green-black.
#pragma once

#include <cstdint>

constexpr uint8_t shade_normal_contrast = 0x36;
constexpr int shade_max_steps = 6;
constexpr int shade_step_ink = 20;
constexpr int shade_levels = 5;

enum ShadePalette : uint8_t {
    SHADE_GREY = 0,
    SHADE_LCD = 1,
};

struct ShadeColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// The palette every front end uses (VUK_PALETTE); grey until set.
void shade_palette_set(ShadePalette palette);
ShadePalette shade_palette();
// "grey" or "lcd"; false for anything else.
bool shade_palette_parse(const char* name, ShadePalette* palette);

// Steps from normal contrast of the contrast byte now in RAM.
int shade_contrast_steps();
// Ink 0..255 of a level 0..4 at `steps` of contrast.
int shade_ink(int level, int steps);
// Colour of a level at `steps` of contrast in the palette in use.
ShadeColour shade_colour(int level, int steps);
// Grey value (255 white .. 0 black) of a level at `steps` of contrast.
uint8_t shade_grey(int level, int steps);
