// The picture a visible front end shows, as 128 x 64 levels and the colour
// of each level: in grey mode the visible planes in the palette at the
// current contrast, otherwise the text console, level 4 ink on level 0 at
// normal contrast. The window, the screenshot and the GIF recordings all
// draw from it, so they show the same colours.
#pragma once

#include <cstdint>

#include "host/screen/console_screen.h"
#include "host/screen/shade.h"
#include "platform/display.h"

struct ScreenImage {
    uint8_t level[screen_height][screen_width] = {};  // 0..4
    ShadeColour colour[shade_levels] = {};
};

void screen_image_compose(ScreenImage* image, bool grey_on, const ConsoleScreen& console);
// Lays `text` over the bottom rows of the picture in the console font,
// level 4 ink on level 0 paper with a pixel of paper above: as many rows as
// the text takes ('\n' between lines, a line longer than 21 characters goes
// on in the next), at most the whole screen.
void screen_image_caption(ScreenImage* image, const char* text);
// The colour of pixel (x, y), as 0xRRGGBB.
uint32_t screen_image_rgb(const ScreenImage& image, int x, int y);
