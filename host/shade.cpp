/*
 * Reduces the contrast byte to a clamped step count and shifts a level's grey by it.
 */
#include "host/shade.h"

#include "host/capture.h"
#include "platform/machine.h"

int shade_contrast_steps() {
    // Division drops an odd remainder: 0x39 gives 3 / 2 = 1 step.
    int difference = static_cast<int8_t>(ram_byte(ram_contrast_byte) - shade_normal_contrast);
    int steps = difference / 2;
    if (steps > shade_max_steps) steps = shade_max_steps;
    if (steps < -shade_max_steps) steps = -shade_max_steps;
    return steps;
}

uint8_t shade_grey(int level, int steps) {
    int grey = level_grey(level) - steps * shade_step_grey;
    if (grey < 0) grey = 0;
    if (grey > 255) grey = 255;
    return static_cast<uint8_t>(grey);
}
