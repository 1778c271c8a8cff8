// The picture a visible front end shows, as 128 x 64 grey values (255 white
// .. 0 black): in grey mode the visible planes at the current contrast,
// otherwise the text console, black on white.
#pragma once

#include <cstdint>

#include "host/console_screen.h"
#include "platform/display.h"

struct ScreenImage {
    uint8_t grey[screen_height][screen_width] = {};
};

void screen_image_compose(ScreenImage* image, bool grey_on, const ConsoleScreen& console);
