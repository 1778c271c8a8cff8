// Screen captures: the grey levels of one frame as text, as a PNG, and as
// an entry of the frame log.
//
// Text form, 64 lines of 128 characters, row 0 first, each line ended by
// '\n'; one character per pixel, its grey level p0 + 2 p1 + p2:
//
//   00000000000000000000...   row 0 (x = 0 .. 127)
//   00001111222233334444...   row 1
//   ...                       row 63
//
// PNG form: 128 x 64, 8-bit greyscale, level L as (4 - L) * 255 / 4
// (0 white 255, 1 191, 2 127, 3 63, 4 black 0).
//
// Frame log entry: a line "frame N" followed by the 64 lines of the text form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/display.h"

struct ScreenFrame {
    uint8_t level[screen_height][screen_width] = {};
};

// The grey levels of three planes in the display layout (platform/display.h).
void frame_from_planes(const uint8_t planes[plane_count][plane_bytes], ScreenFrame* frame);
// The grey value of a level in the PNG (and the window at normal contrast).
uint8_t level_grey(int level);

std::string frame_text(const ScreenFrame& frame);
// Write a capture file (replacing it); false with "FILE: reason" on failure.
bool frame_write_text(const std::string& path, const ScreenFrame& frame, std::string* error);
bool frame_write_png(const std::string& path, const ScreenFrame& frame, std::string* error);
// Appends one frame log entry; false when the write failed.
bool frame_append(FILE* out, uint32_t number, const ScreenFrame& frame);
