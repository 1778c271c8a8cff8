// The state of the terminal front end and the helpers its files share: the
// terminal itself (term_front.cpp), key input (term_keys.cpp) and cell
// output (term_draw.cpp).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display.h"

namespace term_state {

constexpr uint64_t key_hold_us = 150000;
constexpr uint64_t redraw_every_us = 16000;
constexpr int cell_rows = screen_height / 2;
constexpr int cell_columns = screen_width;
constexpr uint8_t cell_unknown = 0xFF;
constexpr size_t console_keep_bytes = 16384;
constexpr char quit_byte = 0x1C;  // Ctrl+backslash
constexpr char help_byte = '?';
constexpr int help_f10 = 21;  // ESC [ 21 ~

constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
constexpr char leave_sequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char clear_sequence[] = "\x1b[0m\x1b[2J\x1b[H";

struct Term {
    bool open = false;
    termios saved = {};
    bool truecolor = false;
    bool grey_on = false;
    bool dirty = false;
    bool quit = false;
    bool help_open = false;
    bool help_drawn = false;
    bool small_drawn = false;  // the too-small message is on the terminal
    int rows = 24;
    int columns = 80;
    uint64_t last_draw_us = 0;
    uint64_t held_until[11][7] = {};
    uint8_t cells[cell_rows][cell_columns] = {};  // shown: upper * 5 + lower
    std::string console;                          // written since the last clear
};

extern Term term;

// term_front.cpp
// Every cell drawn again at the next redraw.
void forget_cells();

// term_keys.cpp
void toggle_help();
void read_keys(uint64_t now);

// term_draw.cpp
void write_all(const char* data, size_t size);
void write_text(const std::string& text);
void draw_help();
void draw();

}  // namespace term_state
