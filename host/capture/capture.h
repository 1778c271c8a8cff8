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

// Capture files never block a program for good. They are opened without
// waiting: a FIFO that no program reads is refused at once ("FILE: no
// program reads this FIFO"). A write that cannot go on at once (a FIFO
// whose reader is slow) waits for room, but gives up ("FILE: interrupted")
// as soon as `give_up` (null: never) returns true; the host gives up when
// a signal arrives.
using CaptureGiveUp = bool (*)();
// Opens a capture file for writing (replacing it, or appending); the
// descriptor, or -1 with "FILE: reason".
int capture_open(const std::string& path, bool append, std::string* error);
bool capture_write(int fd, const std::string& path, const std::string& data, CaptureGiveUp give_up,
                   std::string* error);

// Write a capture file (replacing it); false with "FILE: reason" on failure.
bool frame_write_text(const std::string& path, const ScreenFrame& frame, std::string* error,
                      CaptureGiveUp give_up = nullptr);
bool frame_write_png(const std::string& path, const ScreenFrame& frame, std::string* error,
                     CaptureGiveUp give_up = nullptr);
// Appends one frame log entry to a descriptor from capture_open; false with
// "FILE: reason" when the write failed.
bool frame_append(int fd, const std::string& path, uint32_t number, const ScreenFrame& frame,
                  std::string* error, CaptureGiveUp give_up = nullptr);
