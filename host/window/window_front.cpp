// The window front end (SDL2): the 128 x 64 screen scaled by a whole factor
// with nearest sampling, centred and letterboxed in whatever room the window
// has, each pixel in its level's colour (host/shade.h, moved by the
// contrast); outside grey mode the window shows the text console in a 5 x 7
// font (host/console_screen.h) while the text also goes to standard output.
//
// It opens at the largest whole scale that fits the usable screen. The
// window's own keys (host/window_keys.h) come first and never reach the key
// matrix: help, full screen, screenshot, GIF recording and the scale. Other
// keys come from key-down and key-up events through the key map
// (host/key_map.h), by key place (scancode). A key that goes down reads as
// held until its position has been tested once, even if it is up again by
// then; after that it is held until key-up (host/key_latch.h). Ctrl+C holds
// the break key for as long as C is down. Losing the focus releases every
// key; so does opening the help, and while it is open no key reaches the
// matrix and the program waits (FrontEnd::paused). Closing the window ends
// the program as SIGTERM does. Game pads hold positions on the same latch
// (window_pad.cpp).
//
// One window serves every program the process runs in turn: a program
// started in place (host/core/program_chain.cpp) gets it as it is, retitled,
// with the last grey-scale picture kept up until its own first one.
//
// This is the module vuk-window.so, the only part of the programs that
// links SDL2: the host loads it when a window first opens
// (host/core/window_module.cpp) and takes the table vuk_window_module
// returns. What the module needs of the host (the planes, the shades, the
// clock, the captures) it takes from the program that loads it.
#include "host/window/window_module.h"

#ifdef VUK_HAVE_SDL

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/capture/gif_record.h"
#include "host/clock/clock.h"
#include "host/input/key_latch.h"
#include "host/screen/console_screen.h"
#include "host/screen/screen_image.h"
#include "host/window/private/window_state.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace window_state {

Window win;

// The scale the picture has in the room the window gives it now.
int shown_scale() {
    int w = 0, h = 0;
    if (win.renderer == nullptr || SDL_GetRendererOutputSize(win.renderer, &w, &h) != 0) {
        SDL_GetWindowSize(win.window, &w, &h);
    }
    return std::max(1, std::min(w / screen_width, h / screen_height));
}

}  // namespace window_state

using namespace window_state;

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0;
}

// The largest whole scale at which the window fits the usable screen.
int first_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return default_scale;
    }
    int scale = std::min(usable.w / screen_width, (usable.h - title_bar_allowance) / screen_height);
    return std::max(1, std::min(scale, max_scale));
}

int window_picture_scale() {
    return win.open ? shown_scale() : default_scale;
}

void window_close(bool) {
    if (!win.open) return;
    stop_recording();
    pads_close();
    win.open = false;
    win.help_open = false;
    if (win.help_texture != nullptr) SDL_DestroyTexture(win.help_texture);
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win.help_texture = nullptr;
    win.texture = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
    SDL_Quit();
}

bool window_open(const char* title, std::string* error) {
    // The host catches SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    bool driver_chosen = env_set("SDL_VIDEODRIVER");
    bool driver_set_here = false;
    if (!driver_chosen && env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
#ifdef SDL_HINT_VIDEODRIVER
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#else
        // SDL before 2.0.22 takes the driver from the environment only; the
        // programs this one starts must not inherit it as the user's choice.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        driver_set_here = true;
#endif
    }
    int init_status = SDL_Init(SDL_INIT_VIDEO);
    if (driver_set_here) unsetenv("SDL_VIDEODRIVER");
    if (init_status != 0) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    // SDL falls back to drawing nowhere when no display answers; that is
    // no window unless the user asked for it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        *error = "cannot open a window: no display answers";
        SDL_Quit();
        return false;
    }
    win.open = true;
    win.title = std::string("VUK - ") + title;
    int scale = first_scale();
    win.window_scale = scale;
    win.window =
        SDL_CreateWindow(win.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         screen_width * scale, screen_height * scale, SDL_WINDOW_RESIZABLE);
    if (win.window != nullptr) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (win.window != nullptr && win.renderer == nullptr) {
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (win.renderer != nullptr) {
        win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    }
    if (win.texture == nullptr) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        window_close(false);
        return false;
    }
    SDL_SetWindowMinimumSize(win.window, screen_width, screen_height);
    win.grey_on = grey_mode_on();
    win.quit = false;
    win.escape = false;
    win.fullscreen = false;
    win.help_open = false;
    win.holding = false;
    win.have_last_picture = false;
    win.console_since_picture = false;
    win.waiting.clear();
    pc_keys_release_all(&win.keys);
    pads_open(clock_real_us());
    draw();
    return true;
}

bool window_key_held(int row, int column, uint64_t) {
    return key_latch_test(&win.keys.latch, row, column,
                          machine_in_tick() ? KEY_TESTER_TICK : KEY_TESTER_PROGRAM);
}

bool window_any_held(uint64_t) {
    return key_latch_any(win.keys.latch);
}

void window_frame_shown() {
    win.dirty = true;
    if (!win.grey_on) return;
    screen_image_compose(&win.last_picture, true, win.console);
    win.have_last_picture = true;
    win.console_since_picture = false;
    win.holding = false;
    if (win.recorder != nullptr) gif_record_frame(win.recorder, win.last_picture, clock_real_us());
}

void window_grey_mode_changed(bool on) {
    win.grey_on = on;
    win.dirty = true;
}

void window_contrast_changed() {
    win.dirty = true;
}

// Key presses not yet taken from the queue or not yet seen are dropped;
// releases still count, so no key stays held.
void window_discard_input() {
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_KEYDOWN);
    SDL_FlushEvent(SDL_TEXTINPUT);
    key_latch_forget_presses(&win.keys.latch);
}

void window_console_clear() {
    console_screen_clear(&win.console);
    win.holding = false;
    win.dirty = true;
}

void window_console_text(const char* text) {
    console_screen_write(&win.console, text);
    win.console_since_picture = true;
    win.holding = false;
    win.dirty = true;
}

// The same window for the next program: its place, size, scale, full screen
// and recording stay; no key is held over.
void window_program_started(const char* title) {
    win.title = std::string("VUK - ") + title;
    update_title();
    release_all();
    window_discard_input();
    win.holding = win.have_last_picture;
    win.waiting.clear();
    win.dirty = true;
}

// What the window showed last, with the line over it: the picture stays
// although the program that drew it has ended (and taken grey mode with
// it), the console when it was written after the picture.
void window_waiting(const char* line) {
    win.waiting = line != nullptr ? line : "";
    if (line != nullptr && win.grey_on) {
        screen_image_compose(&win.last_picture, true, win.console);
        win.have_last_picture = true;
        win.holding = true;
    } else if (line != nullptr && !win.holding) {
        win.holding = win.have_last_picture && !win.console_since_picture;
    }
    win.dirty = true;
}

bool window_quit_requested() {
    return win.quit;
}

bool window_escape_pressed() {
    bool pressed = win.escape;
    win.escape = false;
    return pressed;
}

bool window_paused() {
    return win.open && win.help_open;
}

bool window_record_requested() {
    bool asked = win.run_record_asked;
    win.run_record_asked = false;
    return asked;
}

void window_record_shown(int state) {
    win.run_record_state = state;
    if (win.open) update_title();
}

void window_test_key(int usage, bool ctrl, bool down) {
    if (!win.open) return;
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(win.window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(usage);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    event.key.keysym.mod = ctrl ? KMOD_LCTRL : KMOD_NONE;
    SDL_PushEvent(&event);
}

const FrontEnd module_front_end = {
    .name = "window",
    .description = "the window",
    .open = window_open,
    .close = window_close,
    .pump = window_pump,
    .key_held = window_key_held,
    .any_held = window_any_held,
    .frame_shown = window_frame_shown,
    .grey_mode_changed = window_grey_mode_changed,
    .contrast_changed = window_contrast_changed,
    .discard_input = window_discard_input,
    .console_clear = window_console_clear,
    .console_text = window_console_text,
    .quit_requested = window_quit_requested,
    .escape_pressed = window_escape_pressed,
    .picture_scale = window_picture_scale,
    .paused = window_paused,
    .program_started = window_program_started,
    .record_requested = window_record_requested,
    .record_shown = window_record_shown,
    .waiting = window_waiting,
    .test_key = window_test_key,
};

}  // namespace

// The module's only exported symbol (it is built with hidden visibility).
extern "C" __attribute__((visibility("default"))) const FrontEnd* vuk_window_module(
    unsigned front_end_size) {
    return front_end_size == sizeof(FrontEnd) ? &module_front_end : nullptr;
}

#endif
