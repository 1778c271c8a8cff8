// The terminal front end: the screen as real pixels (the kitty graphics
// protocol or sixel) or as block characters (term_picture.h has the
// pictures and how one is chosen), keys from standard input
// (term_keys.cpp): a press is held until its position has been tested once,
// and where the terminal has the keyboard enhancement protocol its release
// events say when a key is up. Raw mode, the alternate screen, a hidden
// cursor and the protocol while it is open; the terminal is given back on
// every way out, the kitty picture deleted.
//
// The picture is centred; a terminal too small for every picture it has
// shows what size is needed instead, and the picture comes back when the
// terminal grows (SIGWINCH). Colours are the palette's (host/shade.h), in
// 24-bit colour or the nearest of the 256-colour palette.
//
// Keys: the key map (host/key_map.h) for characters, plus the escape
// sequences of the cursor keys, F1-F6 and PageUp/PageDown. Ctrl+C is the
// break key; Ctrl+\ quits the way SIGTERM does. F10 or ? shows the key map
// in place of the picture until the same key (or Esc) is pressed again;
// meanwhile no key reaches the matrix and the program waits.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/clock/clock.h"
#include "host/term/private/term_state.h"
#include "host/term/term_front.h"
#include "platform/machine.h"

namespace term_state {

Term term;

void forget_cells() {
    std::memset(term.cells, 0xFF, sizeof term.cells);
    std::memset(term.pixels, pixel_unknown, sizeof term.pixels);
    term.dirty = true;
    term.help_drawn = false;
    term.small_drawn = false;
}

void clear_screen() {
    if (term.kitty_shown != 0) {
        term.kitty_shown = 0;
        write_text(kitty_hide);
    }
    write_text(clear_sequence);
}

}  // namespace term_state

using namespace term_state;

namespace {

volatile sig_atomic_t resized = 0;
constexpr int fatal_signal_count = 5;
const int fatal_signals[fatal_signal_count] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handlers found when the terminal was opened, put back when it closes.
struct sigaction saved_fatal[fatal_signal_count];
struct sigaction saved_resize;

// Only async-signal-safe calls.
void restore_terminal() {
    ssize_t ignored = 0;
    if (term.enhanced != 0) {
        term.enhanced = 0;
        ignored = write(1, keyboard_pop, sizeof keyboard_pop - 1);
    }
    if (term.kitty_shown != 0) {
        term.kitty_shown = 0;
        ignored = write(1, kitty_delete, sizeof kitty_delete - 1);
    }
    ignored = write(1, leave_sequence, sizeof leave_sequence - 1);
    (void)ignored;
    tcsetattr(0, TCSANOW, &term.saved);
}

void on_resize(int) {
    resized = 1;
}

// The size in cells and, where the terminal fills them in, in pixels.
void read_size() {
    winsize size;
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        term.rows = size.ws_row;
        term.columns = size.ws_col;
        term.window_cell_width = size.ws_xpixel / size.ws_col;
        term.window_cell_height = size.ws_ypixel / size.ws_row;
        term.window_pixels_known = term.window_cell_width > 0 && term.window_cell_height > 0;
    }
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

bool term_open(const char*, std::string* error) {
    TermPicture choice = PICTURE_BEST;
    if (!term_picture_parse(std::getenv("VUK_TERM_PICTURE"), &choice)) {
        *error = "VUK_TERM_PICTURE: unknown picture (kitty, sixel, half, quadrant or sextant)";
        return false;
    }
    if (!isatty(0) || !isatty(1)) {
        *error = "the terminal front end needs a terminal on standard input and output";
        return false;
    }
    // A dumb terminal (an editor's shell buffer) cannot move the cursor or
    // show colours: the picture would be a stream of escapes.
    const char* kind = std::getenv("TERM");
    if (kind != nullptr && std::strcmp(kind, "dumb") == 0) {
        *error = "the terminal front end cannot draw on TERM=dumb";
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
    term.escape = false;
    term.help_open = false;
    term.grey_on = grey_mode_on();
    term.enhanced = 0;
    term.partial.clear();
    term.choice = choice;
    term.picture = PICTURE_NONE;
    term.kitty = false;
    term.sixel = false;
    term.sextant = false;
    term.answer_cell_width = 0;
    term.answer_cell_height = 0;
    keys_clear();
    catch_signals();
    read_size();
    write_text(enter_sequence);
    // The answers come with the keys (term_keys.cpp); the picture waits for
    // them (term_pump).
    write_text(probe_queries() + keyboard_query);
    term.answer_owed = true;
    term.picture_known = false;
    term.probe_end_us = clock_real_us() + probe_wait_us;
    forget_cells();
    return true;
}

void term_close(bool final_exit) {
    if (!term.open) return;
    std::fflush(stdout);
    term.open = false;
    await_answers();
    if (term.enhanced != 0) {
        term.enhanced = 0;
        write_all(keyboard_pop, sizeof keyboard_pop - 1);
    }
    if (term.kitty_shown != 0) {
        term.kitty_shown = 0;
        write_all(kitty_delete, sizeof kitty_delete - 1);
    }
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

bool pixel_mode() {
    return term.picture == PICTURE_KITTY || term.picture == PICTURE_SIXEL;
}

// A pixel picture waits while the terminal has not taken the last one
// (over a slow line), but not for longer than a fifth of a second.
bool output_backed_up(uint64_t now) {
    int queued = 0;
    return pixel_mode() && now - term.last_draw_us < 200000 && ioctl(1, TIOCOUTQ, &queued) == 0 &&
           queued > 0;
}

void term_pump(uint64_t now) {
    if (resized != 0) {
        resized = 0;
        read_size();
        if (term.grey_on || term.help_open) clear_screen();
        // Without pixel sizes from the system, a cell's (a font change
        // comes with a resize) is asked for again.
        if (!term.window_pixels_known && (term.kitty || term.sixel)) write_text("\x1b[16t");
        if (term.picture_known) choose_picture();
        forget_cells();
    }
    read_keys(false);
    if (!term.picture_known && (!term.answer_owed || now >= term.probe_end_us)) probe_finished();
    uint64_t every = pixel_mode() && !term.help_open ? pixel_redraw_every_us : redraw_every_us;
    if (term.dirty && term.picture_known && (term.grey_on || term.help_open) &&
        now - term.last_draw_us >= every && !output_backed_up(now)) {
        term.dirty = false;
        term.last_draw_us = now;
        if (term.help_open) {
            draw_help();
        } else {
            draw();
        }
    }
}

bool term_key_held(int row, int column, uint64_t) {
    return key_latch_test(&term.keys.latch, row, column,
                          machine_in_tick() ? KEY_TESTER_TICK : KEY_TESTER_PROGRAM);
}

bool term_any_held(uint64_t) {
    return key_latch_any(term.keys.latch);
}

void term_frame_shown() {
    term.dirty = true;
}

void term_grey_mode_changed(bool on) {
    term.grey_on = on;
    clear_screen();
    forget_cells();
}

void term_contrast_changed() {
    forget_cells();
}

// Presses queued or not yet seen are dropped; releases still count, so no
// key stays down.
void term_discard_input() {
    read_keys(true);
    key_latch_forget_presses(&term.keys.latch);
}

// Console text written while the help is shown lands over it; the help is
// drawn again.
void redraw_help_over_console() {
    if (!term.help_open) return;
    term.help_drawn = false;
    term.dirty = true;
}

// In grey mode the clear takes the picture with it: it is drawn again.
void term_console_clear() {
    term.console.clear();
    clear_screen();
    if (term.grey_on) forget_cells();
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

bool term_escape_pressed() {
    bool pressed = term.escape;
    term.escape = false;
    return pressed;
}

// The terminal stays as it is for the next program; no key is held over.
void term_program_started(const char*) {
    keys_clear();
}

void term_emergency_restore() {
    if (term.open) restore_terminal();
}

bool term_paused() {
    return term.open && term.help_open;
}

// Without a window, a run on a terminal draws there.
bool term_default_choice() {
    return isatty(0) && isatty(1);
}

}  // namespace

const FrontEnd term_front_end = {
    .name = "term",
    .description = "the terminal",
    .owns_terminal = true,
    .default_choice = term_default_choice,
    .open = term_open,
    .close = term_close,
    .pump = term_pump,
    .key_held = term_key_held,
    .any_held = term_any_held,
    .frame_shown = term_frame_shown,
    .grey_mode_changed = term_grey_mode_changed,
    .contrast_changed = term_contrast_changed,
    .discard_input = term_discard_input,
    .console_clear = term_console_clear,
    .console_text = term_console_text,
    .quit_requested = term_quit_requested,
    .escape_pressed = term_escape_pressed,
    .emergency_restore = term_emergency_restore,
    .paused = term_paused,
    .program_started = term_program_started,
};
