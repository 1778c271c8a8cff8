/*
 * Fills the picture from one of two sources: the visible planes, whose five levels are turned into
 * greys once per call before the pixel loop, or the console, whose ink becomes plain black.
 */
#include "host/screen_image.h"

#include "host/shade.h"

void screen_image_compose(ScreenImage* image, bool grey_on, const ConsoleScreen& console) {
    if (grey_on) {
        int steps = shade_contrast_steps();
        uint8_t greys[5];
        for (int level = 0; level < 5; ++level) greys[level] = shade_grey(level, steps);
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) image->grey[y][x] = greys[visible_level(x, y)];
        }
        return;
    }
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            image->grey[y][x] = console_screen_ink(console, x, y) ? 0 : 255;
        }
    }
}
