/*
 * Fills a picture of levels and colours from the grey planes or the text console, and can then lay
 * a caption over it. Composing rewrites all levels, so a caption must be added after it. Colours
 * are looked up per level when a pixel is read.
 */
#include "host/screen/screen_image.h"

void screen_image_compose(ScreenImage* image, bool grey_on, const ConsoleScreen& console) {
    int steps = grey_on ? shade_contrast_steps() : 0;
    for (int level = 0; level < shade_levels; ++level) {
        image->colour[level] = shade_colour(level, steps);
    }
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            uint8_t level = 0;
            if (grey_on) {
                level = visible_level(x, y);
            } else if (console_screen_ink(console, x, y)) {
                level = 4;
            }
            image->level[y][x] = level;
        }
    }
}

void screen_image_caption(ScreenImage* image, const char* text) {
    ConsoleScreen caption;
    console_screen_write(&caption, text);
    // A cursor at column 0 has put nothing on its row, so "AB\n" counts as one row.
    int rows = caption.row + (caption.column > 0 ? 1 : 0);
    if (rows <= 0) return;
    // The text is written from the top, so it scrolled only when it takes
    // more than the whole screen.
    int shift = screen_height - rows * 8;
    // Starts one pixel row early for the paper margin: two rows give shift 48 and painting from y
    // = 47.
    for (int y = shift > 0 ? shift - 1 : 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            image->level[y][x] = console_screen_ink(caption, x, y - shift) ? 4 : 0;
        }
    }
}

uint32_t screen_image_rgb(const ScreenImage& image, int x, int y) {
    const ShadeColour& c = image.colour[image.level[y][x]];
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}
