/*
 * Turns the contrast byte in RAM into a number of steps, a level and steps into ink, and ink into
 * a colour between the two ends of the chosen palette. The palette choice is shared state, read at
 * each colour computed.
 */
#include "host/screen/shade.h"

#include <cstring>

#include "platform/machine.h"

namespace {

struct PaletteEnds {
    const char* name;
    ShadeColour light;
    ShadeColour dark;
};

// The order must match ShadePalette, which serves as the index here and is made from it when a
// name is parsed.
const PaletteEnds palettes[] = {
    {"grey", {255, 255, 255}, {0, 0, 0}},
    {"lcd", {196, 207, 161}, {28, 38, 24}},
};

ShadePalette palette_in_use = SHADE_GREY;

uint8_t mix(uint8_t light, uint8_t dark, int ink) {
    // Division truncates towards zero, so 127 with the sign of the difference rounds to the
    // nearest value: 196 to 28 at ink 191 gives 196 - 32215 / 255 = 70.
    int value = light + ((dark - light) * ink + (dark >= light ? 127 : -127)) / 255;
    return static_cast<uint8_t>(value);
}

}  // namespace

void shade_palette_set(ShadePalette palette) {
    palette_in_use = palette;
}

ShadePalette shade_palette() {
    return palette_in_use;
}

bool shade_palette_parse(const char* name, ShadePalette* palette) {
    for (int i = 0; i < static_cast<int>(sizeof palettes / sizeof palettes[0]); ++i) {
        if (std::strcmp(name, palettes[i].name) == 0) {
            *palette = static_cast<ShadePalette>(i);
            return true;
        }
    }
    return false;
}

int shade_contrast_steps() {
    int difference = static_cast<int8_t>(ram_byte(ram_contrast_byte) - shade_normal_contrast);
    // Half steps are dropped towards zero: byte 0x37 gives 0 steps, 0x30 gives -3.
    int steps = difference / 2;
    if (steps > shade_max_steps) steps = shade_max_steps;
    if (steps < -shade_max_steps) steps = -shade_max_steps;
    return steps;
}

int shade_ink(int level, int steps) {
    if (level < 0) level = 0;
    if (level > 4) level = 4;
    if (steps > shade_max_steps) steps = shade_max_steps;
    if (steps < -shade_max_steps) steps = -shade_max_steps;
    int low = steps > 0 ? steps * shade_step_ink : 0;
    int high = steps < 0 ? 255 + steps * shade_step_ink : 255;
    // Adding 3 rounds up: level 1 at 0 steps is 258 / 4 = 64, at 6 steps 120 + 138 / 4 = 154.
    return low + ((high - low) * level + 3) / 4;
}

ShadeColour shade_colour(int level, int steps) {
    const PaletteEnds& ends = palettes[palette_in_use];
    int ink = shade_ink(level, steps);
    return {mix(ends.light.r, ends.dark.r, ink), mix(ends.light.g, ends.dark.g, ink),
            mix(ends.light.b, ends.dark.b, ink)};
}

uint8_t shade_grey(int level, int steps) {
    return static_cast<uint8_t>(255 - shade_ink(level, steps));
}
