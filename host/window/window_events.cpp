// The window's events: key-down and key-up through the window's own keys and
// the key map, the help's scrolling keys, focus and closing, and the pump
// that reads them and redraws when due.
#include "host/window/private/window_state.h"

#ifdef VUK_HAVE_SDL

#include <algorithm>

#include "host/input/pc_keys.h"
#include "host/window/window_keys.h"
#include "platform/keys.h"

namespace window_state {

static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_UP == 82 &&
                  SDL_SCANCODE_F8 == window_usage_f8 && SDL_SCANCODE_F9 == window_usage_f9 &&
                  SDL_SCANCODE_F12 == window_usage_f12,
              "the key maps hold USB HID usages, which SDL scancodes are");

namespace {

// Keys while the help is open: Escape closes it, the cursor and page keys
// scroll it; nothing reaches the matrix.
void help_key(SDL_Scancode scancode) {
    int step = 0;
    if (scancode == SDL_SCANCODE_ESCAPE) {
        toggle_help();
    } else if (scancode == SDL_SCANCODE_UP || scancode == SDL_SCANCODE_DOWN) {
        step = scancode == SDL_SCANCODE_UP ? -1 : 1;
    } else if (scancode == SDL_SCANCODE_PAGEUP || scancode == SDL_SCANCODE_PAGEDOWN) {
        step = scancode == SDL_SCANCODE_PAGEUP ? -8 : 8;
    }
    if (step != 0) {
        win.help_first_line = std::max(0, win.help_first_line + step);
        win.dirty = true;
    }
}

}  // namespace

// Used when key-ups may no longer reach the matrix: on losing the focus, on opening or closing the
// help and when another program starts.
void release_all() {
    pc_keys_release_all(&win.keys);
}

// A key-down is offered to the window's commands, then to the open help, and only then to the
// matrix. A key-up skips the first two.
void on_key(const SDL_KeyboardEvent& key, bool down) {
    SDL_Scancode scancode = key.keysym.scancode;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    if (down) {
        WindowKey command = window_key_command(scancode, ctrl);
        if (command.command != WINDOW_NONE) {
            // Auto-repeat is swallowed without running the command; otherwise holding F11 would
            // keep flipping full screen.
            if (key.repeat == 0) run_command(command);
            return;
        }
        if (win.help_open) {
            help_key(scancode);
            return;
        }
        // Escape is noted for window_escape_pressed and still goes on to the key map. The Escape
        // that closes the help has returned above and is not noted.
        if (scancode == SDL_SCANCODE_ESCAPE && key.repeat == 0) win.escape = true;
    }
    if (win.help_open) return;
    // A true result means the key was taken as the break key, so it must not be mapped as well.
    if (pc_keys_ctrl_c(&win.keys, scancode, down, ctrl)) return;
    pc_keys_usage(&win.keys, scancode, down);
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            win.quit = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            release_all();
            break;
        default:
            // Other window events, such as a resize or an uncovered window, may leave the picture
            // stale.
            win.dirty = true;
            break;
    }
}

void window_pump(uint64_t now) {
    // Runs before the poll so that the test pad's new state is there for SDL to pick up below.
    pads_pump(now);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (pads_event(event)) continue;
        switch (event.type) {
            case SDL_QUIT:
                win.quit = true;
                break;
            case SDL_WINDOWEVENT:
                on_window_event(event.window);
                break;
            case SDL_KEYDOWN:
                on_key(event.key, true);
                break;
            case SDL_KEYUP:
                on_key(event.key, false);
                break;
            default:
                break;
        }
    }
    // When it is too soon to draw, dirty stays set and a later pump draws, so several changes
    // share one redraw.
    if (win.dirty && now - win.last_draw_us >= redraw_every_us) {
        win.dirty = false;
        win.last_draw_us = now;
        draw();
    }
}

}  // namespace window_state

#endif
