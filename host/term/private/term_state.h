// The state of the terminal front end and the helpers its files share: the
// terminal itself (term_front.cpp), key input and the terminal's answers
// (term_keys.cpp), the choice of picture (term_picture.cpp), cell output
// (term_draw.cpp) and pixel output (term_pixels.cpp).
#pragma once

#include <termios.h>

#include <csignal>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input/pc_keys.h"
#include "host/screen/shade.h"
#include "host/term/term_picture.h"
#include "platform/display.h"

namespace term_state {

constexpr uint64_t redraw_every_us = 16000;
// A pixel picture is sent whole: at most 30 a second.
constexpr uint64_t pixel_redraw_every_us = 33000;
// The largest cell grid, the half blocks' (two pixel rows a cell).
constexpr int cell_rows = screen_height / 2;
constexpr int cell_columns = screen_width;
constexpr uint16_t cell_unknown = 0xFFFF;
constexpr uint8_t pixel_unknown = 0xFF;
// The largest whole scale of a pixel picture (2048 x 1024 pixels).
constexpr int max_pixel_scale = 16;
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
constexpr size_t partial_keep_bytes = 512;
// How long the picture waits for the answers to the queries made when the
// terminal opens (they end with the device attributes, which every terminal
// sends): past this the terminal is taken to have none of what it did not
// answer. The program runs meanwhile.
constexpr uint64_t probe_wait_us = 500000;
// The graphics id of the kitty picture.
constexpr int kitty_image_id = 22091;
// Deletes the kitty picture's placements (the image stays), and the image.
constexpr char kitty_hide[] = "\x1b_Ga=d,d=i,i=22091,q=2\x1b\\";
constexpr char kitty_delete[] = "\x1b_Ga=d,d=I,i=22091,q=2\x1b\\";
constexpr char clear_sequence[] = "\x1b[0m\x1b[2J\x1b[H";

struct Term {
    bool open = false;
    termios saved = {};
    bool truecolor = false;
    bool grey_on = false;
    bool dirty = false;
    bool quit = false;
    bool escape = false;  // Esc pressed since escape_pressed() last asked
    bool help_open = false;
    bool help_drawn = false;
    bool small_drawn = false;  // the too-small message is on the terminal
    int rows = 24;
    int columns = 80;
    uint64_t last_draw_us = 0;
    bool answer_owed = false;  // the device attributes are not in yet
    // What the terminal has, from its answers; the picture is chosen once
    // they are in (picture_known).
    TermPicture choice = PICTURE_BEST;   // VUK_TERM_PICTURE
    TermPicture picture = PICTURE_NONE;  // shown now; NONE: the too-small message
    bool picture_known = false;
    uint64_t probe_end_us = 0;
    bool kitty = false;                // answered the graphics query with OK
    bool sixel = false;                // lists sixel (4) in its device attributes
    bool sextant = false;              // a sextant moved the cursor one column
    bool position_owed = false;        // the cursor position report after the sextant
    bool window_pixels_known = false;  // pixel sizes from TIOCGWINSZ
    int window_cell_width = 0;         // a cell in pixels from TIOCGWINSZ
    int window_cell_height = 0;
    int answer_cell_width = 0;  // a cell in pixels from CSI 16 t (or 14 t)
    int answer_cell_height = 0;
    // Where the picture is: its first cell and, in a pixel mode, its scale
    // and how many cells it covers.
    int picture_top = 0;
    int picture_left = 0;
    int picture_rows = 0;
    int picture_columns = 0;
    int scale = 1;
    volatile sig_atomic_t kitty_shown = 0;  // a kitty picture may be on the screen
    volatile sig_atomic_t enhanced = 0;     // the keyboard protocol is pushed
    PcKeys keys;                            // PC keys down now (keyboard protocol), and presses
    std::string partial;                    // the start of an escape sequence
    uint16_t cells[cell_rows][cell_columns] = {};      // shown: cell_key()
    uint8_t pixels[screen_height][screen_width] = {};  // levels sent in a pixel mode
    ShadeColour pixel_colours[shade_levels] = {};      // and their colours
    std::string console;                               // written since the last clear
};

extern Term term;

// term_front.cpp
// Every cell drawn again at the next redraw.
void forget_cells();
// Clears the screen, the kitty picture too.
void clear_screen();

// term_keys.cpp
void toggle_help();
// Reads and decodes the pending input. `discarding`: presses are dropped,
// releases and the terminal's answers still count.
void read_keys(bool discarding);
// Waits up to answer_wait_us for the answers to the keyboard query.
void await_answers();
// Keys up, presses forgotten.
void keys_clear();

// term_picture.cpp
// The queries of what the terminal has (graphics, pixel sizes, sextants)
// for the picture `choice` asks for.
std::string probe_queries();
// The answers are in (or their time is up): the picture is chosen.
void probe_finished();
// The picture for the terminal's size and what it has, and where it goes.
void choose_picture();
// The smallest terminal in cells that the picture can have.
void needed_size(int* columns, int* rows);
// The answers: the graphics protocol's (the text between ESC _ and ST), the
// device attributes (`parameters` after the '?'), a size report (CSI 4 / 6 ;
// height ; width t), the cursor position (CSI row ; column R). The last is
// false when no position was asked for (it is then a key).
void graphics_answer(const std::string& text);
void attributes_answer(const std::string& parameters);
void size_answer(int kind, int height, int width);
bool position_answer(int row, int column);
// A cell of the terminal in pixels, or 0 when not known.
int cell_width_px();
int cell_height_px();

// term_draw.cpp
void write_all(const char* data, size_t size);
void write_text(const std::string& text);
void draw_help();
void draw();

// term_pixels.cpp
// The picture as a kitty graphics image or a sixel image, at term.scale,
// from its first cell (`levels` in colours `colours`).
std::string kitty_picture(const uint8_t levels[screen_height][screen_width],
                          const ShadeColour* colours);
std::string sixel_picture(const uint8_t levels[screen_height][screen_width],
                          const ShadeColour* colours);

}  // namespace term_state
