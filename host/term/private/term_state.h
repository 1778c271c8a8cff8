// The state of the terminal front end and the helpers its files share: the
// terminal itself (term_front.cpp), key input (term_keys.cpp) and cell
// output (term_draw.cpp).
#pragma once

#include <termios.h>

#include <csignal>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input/pc_keys.h"
#include "platform/display.h"

namespace term_state {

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

// The keyboard enhancement protocol (CSI > flags u), where the terminal has
// it: asked for with CSI ? u, followed by a device attributes request (CSI c)
// that every terminal answers, so the answer to the first is known to be
// missing when the second comes. Flags: disambiguate (1), event types:
// press, repeat and release (2), the shifted key (4), every key as an escape
// sequence (8). Pushed on the alternate screen's own stack and popped before
// leaving it; focus reports with it, so that no key stays down when the
// terminal loses the focus.
constexpr char keyboard_query[] = "\x1b[?u\x1b[c";
constexpr char keyboard_push[] = "\x1b[>15u\x1b[?1004h";
constexpr char keyboard_pop[] = "\x1b[?1004l\x1b[<u";
// How long leaving waits for the answers still owed, so that they do not
// land in the shell that comes next.
constexpr uint64_t answer_wait_us = 100000;
// Input kept for the rest of an escape sequence split between two reads.
constexpr size_t partial_keep_bytes = 64;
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
    bool answer_owed = false;            // the keyboard query is not answered yet
    volatile sig_atomic_t enhanced = 0;  // the keyboard protocol is pushed
    PcKeys keys;                         // PC keys down now (keyboard protocol), and presses
    std::string partial;                 // the start of an escape sequence
    uint8_t cells[cell_rows][cell_columns] = {};  // shown: upper * 5 + lower
    std::string console;                          // written since the last clear
};

extern Term term;

// term_front.cpp
// Every cell drawn again at the next redraw.
void forget_cells();

// term_keys.cpp
void toggle_help();
// Reads and decodes the pending input. `discarding`: presses are dropped,
// releases and the terminal's answers still count.
void read_keys(bool discarding);
// Waits up to answer_wait_us for the answers to the keyboard query.
void await_answers();
// Keys up, presses forgotten.
void keys_clear();

// term_draw.cpp
void write_all(const char* data, size_t size);
void write_text(const std::string& text);
void draw_help();
void draw();

}  // namespace term_state
