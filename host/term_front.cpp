// The terminal front end: the screen as half-block cells (two pixel rows per
// character cell, the upper pixel as foreground, the lower as background),
// keys from standard input, each held for a short time after every press or
// repeat. Raw mode, the alternate screen and a hidden cursor while it is
// open; the terminal is given back on every way out.
//
// The picture takes 128 x 32 cells, centred in a larger terminal; a smaller
// one shows what size is needed instead, and the picture comes back when the
// terminal grows (SIGWINCH). Colours are the palette's (host/shade.h), in
// 24-bit colour or the nearest of the 256-colour palette.
//
// Keys: the key map (host/key_map.h) for characters, plus the escape
// sequences of the cursor keys, F1-F6 and PageUp/PageDown. Ctrl+C is the
// break key; Ctrl+\ quits the way SIGTERM does. F10 or ? shows the key map
// in place of the picture until the same key (or Esc) is pressed again;
// meanwhile no key reaches the matrix.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/front_end.h"
#include "host/help_text.h"
#include "host/key_map.h"
#include "host/shade.h"
#include "platform/display.h"

namespace {

constexpr uint64_t key_hold_us = 150000;
constexpr uint64_t redraw_every_us = 16000;
constexpr int cell_rows = screen_height / 2;
constexpr int cell_columns = screen_width;
constexpr uint8_t cell_unknown = 0xFF;
constexpr size_t console_keep_bytes = 16384;
constexpr char quit_byte = 0x1C;  // Ctrl+backslash
constexpr char help_byte = '?';
constexpr int help_f10 = 21;  // ESC [ 21 ~

const char enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
const char leave_sequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
const char clear_sequence[] = "\x1b[0m\x1b[2J\x1b[H";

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

Term term;
volatile sig_atomic_t resized = 0;
constexpr int fatal_signal_count = 5;
const int fatal_signals[fatal_signal_count] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handlers found when the terminal was opened, put back when it closes.
struct sigaction saved_fatal[fatal_signal_count];
struct sigaction saved_resize;

void write_all(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(1, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void write_text(const std::string& text) {
    std::fflush(stdout);
    write_all(text.data(), text.size());
}

// Only async-signal-safe calls.
void restore_terminal() {
    ssize_t ignored = write(1, leave_sequence, sizeof leave_sequence - 1);
    (void)ignored;
    tcsetattr(0, TCSANOW, &term.saved);
}

void on_resize(int) {
    resized = 1;
}

void read_size() {
    winsize size;
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        term.rows = size.ws_row;
        term.columns = size.ws_col;
    }
}

void forget_cells() {
    std::memset(term.cells, cell_unknown, sizeof term.cells);
    term.dirty = true;
    term.help_drawn = false;
    term.small_drawn = false;
}

// A crash: give the terminal back, then let the handler found before (or
// the default action) deal with the signal.
void on_fatal_signal(int number) {
    restore_terminal();
    for (int i = 0; i < fatal_signal_count; ++i) {
        if (fatal_signals[i] == number) sigaction(number, &saved_fatal[i], nullptr);
    }
    raise(number);
}

void catch_signals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_fatal_signal;
    for (int i = 0; i < fatal_signal_count; ++i) {
        sigaction(fatal_signals[i], &action, &saved_fatal[i]);
    }
    action.sa_handler = on_resize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &saved_resize);
}

void release_signals() {
    for (int i = 0; i < fatal_signal_count; ++i)
        sigaction(fatal_signals[i], &saved_fatal[i], nullptr);
    sigaction(SIGWINCH, &saved_resize, nullptr);
}

// The 256-colour palette: 16..231 a 6 x 6 x 6 cube of the levels below,
// 232..255 greys 8..238 in steps of 10.
constexpr int cube_level[6] = {0, 95, 135, 175, 215, 255};

int nearest_cube(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(cube_level[i] - value) < std::abs(cube_level[best] - value)) best = i;
    }
    return best;
}

int colour_index(const ShadeColour& c) {
    if (c.r == c.g && c.g == c.b) {
        int grey = c.r;
        int index = grey < 4 ? 16 : grey > 246 ? 231 : 232 + (grey - 3) / 10;
        return index > 255 ? 255 : index;
    }
    int r = nearest_cube(c.r), g = nearest_cube(c.g), b = nearest_cube(c.b);
    auto distance = [&](int cr, int cg, int cb) {
        return (cr - c.r) * (cr - c.r) + (cg - c.g) * (cg - c.g) + (cb - c.b) * (cb - c.b);
    };
    int average = (c.r + c.g + c.b) / 3;
    int step = average < 8 ? 0 : average > 238 ? 23 : (average - 3) / 10;
    int grey = 8 + 10 * step;
    if (distance(grey, grey, grey) < distance(cube_level[r], cube_level[g], cube_level[b])) {
        return 232 + step;
    }
    return 16 + 36 * r + 6 * g + b;
}

// The colour escape for a level's colour, as foreground or background.
void append_colour(std::string& out, bool background, const ShadeColour& c) {
    char text[48];
    if (term.truecolor) {
        std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", background ? 48 : 38, c.r, c.g,
                      c.b);
    } else {
        std::snprintf(text, sizeof text, "\x1b[%d;5;%dm", background ? 48 : 38, colour_index(c));
    }
    out += text;
}

void append_move(std::string& out, int row, int column) {
    char move[32];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
    out += move;
}

// In place of the picture while the terminal is too small for it.
void draw_too_small() {
    if (term.small_drawn) return;
    term.small_drawn = true;
    char text[96];
    std::snprintf(text, sizeof text, "VUK needs a terminal of %d x %d; this one is %d x %d",
                  cell_columns, cell_rows, term.columns, term.rows);
    int length = static_cast<int>(std::strlen(text));
    std::string out = clear_sequence;
    append_move(out, term.rows / 2, length < term.columns ? (term.columns - length) / 2 : 0);
    out += text;
    write_text(out);
}

// The key map in place of the picture, centred where it fits.
void draw_help() {
    if (term.help_drawn) return;
    term.help_drawn = true;
    std::vector<std::string> lines = help_lines(term.columns, HELP_TERM);
    size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, line.size());
    int count = static_cast<int>(lines.size());
    int top = count < term.rows ? (term.rows - count) / 2 : 0;
    int left =
        static_cast<int>(width) < term.columns ? (term.columns - static_cast<int>(width)) / 2 : 0;
    std::string out = clear_sequence;
    for (int i = 0; i < count && top + i < term.rows; ++i) {
        append_move(out, top + i, left);
        out += lines[static_cast<size_t>(i)];
    }
    write_text(out);
}

void draw() {
    if (term.rows < cell_rows || term.columns < cell_columns) {
        draw_too_small();
        return;
    }
    int steps = shade_contrast_steps();
    ShadeColour colours[shade_levels];
    for (int level = 0; level < shade_levels; ++level) colours[level] = shade_colour(level, steps);
    int top = (term.rows - cell_rows) / 2;
    int left = (term.columns - cell_columns) / 2;
    int rows = cell_rows;
    int columns = cell_columns;
    std::string out;
    int at_row = -1, at_column = -1, fg = -1, bg = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            int upper = visible_level(c, 2 * r);
            int lower = visible_level(c, 2 * r + 1);
            uint8_t cell = static_cast<uint8_t>(upper * 5 + lower);
            if (term.cells[r][c] == cell) continue;
            term.cells[r][c] = cell;
            if (at_row != r || at_column != c) append_move(out, top + r, left + c);
            if (fg != upper) append_colour(out, false, colours[upper]);
            if (bg != lower) append_colour(out, true, colours[lower]);
            fg = upper;
            bg = lower;
            out += "\xe2\x96\x80";  // U+2580 upper half block
            at_row = r;
            at_column = c + 1;
        }
    }
    if (!out.empty()) write_text(out + "\x1b[0m");
}

void toggle_help() {
    term.help_open = !term.help_open;
    std::memset(term.held_until, 0, sizeof term.held_until);
    forget_cells();
    if (!term.help_open) {
        // Back to what was there: the picture, or the console text.
        write_text(clear_sequence);
        if (!term.grey_on) write_text(term.console);
    }
}

void press(const KeyMapEntry* entry, uint64_t now) {
    if (entry == nullptr) return;
    if (term.help_open) {
        if (std::strcmp(entry->pc_key, "Escape") == 0) toggle_help();
        return;
    }
    term.held_until[entry->row][entry->column] = now + key_hold_us;
}

// The key of a CSI or SS3 sequence: `final` byte and first number.
const KeyMapEntry* sequence_key(char final, int number) {
    switch (final) {
        case 'A':
            return key_map_by_name("Up");
        case 'B':
            return key_map_by_name("Down");
        case 'C':
            return key_map_by_name("Right");
        case 'D':
            return key_map_by_name("Left");
        case 'P':
            return key_map_by_name("F1");
        case 'Q':
            return key_map_by_name("F2");
        case 'R':
            return key_map_by_name("F3");
        case 'S':
            return key_map_by_name("F4");
        case 'M':
            return key_map_by_name("Enter");  // keypad Enter in SS3 form
        default:
            break;
    }
    if (final != '~') return nullptr;
    static const char* const tilde_keys[] = {
        nullptr, nullptr, nullptr, nullptr, nullptr, "PageUp", "PageDown", nullptr, nullptr,
        nullptr, nullptr, "F1",    "F2",    "F3",    "F4",     "F5",       nullptr, "F6"};
    if (number < 0 || number >= static_cast<int>(sizeof tilde_keys / sizeof tilde_keys[0])) {
        return nullptr;
    }
    return tilde_keys[number] != nullptr ? key_map_by_name(tilde_keys[number]) : nullptr;
}

// Decodes the escape sequence at input[i] (an ESC); returns the index after it.
size_t decode_escape(const char* input, size_t i, size_t size, uint64_t now) {
    if (i + 1 >= size || (input[i + 1] != '[' && input[i + 1] != 'O')) {
        press(key_map_by_name("Escape"), now);
        return i + 1;
    }
    size_t j = i + 2;
    if (input[i + 1] == '[' && j < size && input[j] == '[') {
        // The Linux console's F1-F5: ESC [ [ A .. E.
        if (j + 1 < size && input[j + 1] >= 'A' && input[j + 1] <= 'E') {
            static const char* const names[] = {"F1", "F2", "F3", "F4", "F5"};
            press(key_map_by_name(names[input[j + 1] - 'A']), now);
        }
        return j + 2;
    }
    int number = 0;
    bool first = true;
    while (j < size && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';')) {
        if (input[j] == ';') first = false;
        if (first && number < 1000) number = number * 10 + (input[j] - '0');
        ++j;
    }
    if (j >= size) return j;
    if (input[j] == '~' && number == help_f10) {
        toggle_help();
    } else {
        press(sequence_key(input[j], number), now);
    }
    return j + 1;
}

void read_keys(uint64_t now) {
    char input[256];
    for (;;) {
        ssize_t n = read(0, input, sizeof input);
        if (n <= 0) return;
        size_t size = static_cast<size_t>(n);
        for (size_t i = 0; i < size;) {
            if (input[i] == 0x1B) {
                i = decode_escape(input, i, size, now);
                continue;
            }
            if (input[i] == quit_byte) term.quit = true;
            if (input[i] == help_byte) {
                toggle_help();
            } else {
                press(key_map_by_char(input[i]), now);
            }
            ++i;
        }
    }
}

bool term_open(const char*, std::string* error) {
    if (!isatty(0) || !isatty(1)) {
        *error = "the terminal front end needs a terminal on standard input and output";
        return false;
    }
    if (tcgetattr(0, &term.saved) != 0) {
        *error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    termios raw = term.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) != 0) {
        *error = std::string("cannot set the terminal up: ") + std::strerror(errno);
        return false;
    }
    const char* colour = std::getenv("COLORTERM");
    term.truecolor = colour != nullptr &&
                     (std::strcmp(colour, "truecolor") == 0 || std::strcmp(colour, "24bit") == 0);
    term.open = true;
    term.quit = false;
    term.help_open = false;
    term.grey_on = grey_mode_on();
    std::memset(term.held_until, 0, sizeof term.held_until);
    catch_signals();
    read_size();
    write_text(enter_sequence);
    forget_cells();
    return true;
}

void term_close(bool final_exit) {
    if (!term.open) return;
    term.open = false;
    std::fflush(stdout);
    write_all(leave_sequence, sizeof leave_sequence - 1);
    tcsetattr(0, TCSAFLUSH, &term.saved);
    release_signals();
    // The console text would vanish with the alternate screen; leave it on
    // the terminal when the program ends.
    if (final_exit && !term.console.empty()) {
        std::string text = term.console;
        if (text.back() != '\n') text += '\n';
        write_all(text.data(), text.size());
    }
}

void term_pump(uint64_t now) {
    if (resized != 0) {
        resized = 0;
        read_size();
        if (term.grey_on || term.help_open) write_text(clear_sequence);
        forget_cells();
    }
    read_keys(now);
    if (term.dirty && (term.grey_on || term.help_open) &&
        now - term.last_draw_us >= redraw_every_us) {
        term.dirty = false;
        term.last_draw_us = now;
        if (term.help_open) {
            draw_help();
        } else {
            draw();
        }
    }
}

bool term_key_held(int row, int column, uint64_t now) {
    return now < term.held_until[row][column];
}

bool term_any_held(uint64_t now) {
    for (const auto& row : term.held_until) {
        for (uint64_t until : row) {
            if (now < until) return true;
        }
    }
    return false;
}

void term_frame_shown() {
    term.dirty = true;
}

void term_grey_mode_changed(bool on) {
    term.grey_on = on;
    write_text(clear_sequence);
    forget_cells();
}

void term_contrast_changed() {
    forget_cells();
}

void term_discard_input() {
    tcflush(0, TCIFLUSH);
}

// Console text written while the help is shown lands over it; the help is
// drawn again.
void redraw_help_over_console() {
    if (!term.help_open) return;
    term.help_drawn = false;
    term.dirty = true;
}

void term_console_clear() {
    term.console.clear();
    write_text(clear_sequence);
    redraw_help_over_console();
}

void term_console_text(const char* text) {
    term.console += text;
    if (term.console.size() > console_keep_bytes) {
        term.console.erase(0, term.console.size() - console_keep_bytes);
    }
    redraw_help_over_console();
}

bool term_quit_requested() {
    return term.quit;
}

void term_emergency_restore() {
    if (term.open) restore_terminal();
}

}  // namespace

const FrontEnd term_front_end = {
    "term",
    term_open,
    term_close,
    term_pump,
    term_key_held,
    term_any_held,
    term_frame_shown,
    term_grey_mode_changed,
    term_contrast_changed,
    term_discard_input,
    term_console_clear,
    term_console_text,
    term_quit_requested,
    term_emergency_restore,
};
