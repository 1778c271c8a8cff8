// The window's events: key-down and key-up through the window's own keys and
// the key map, the help's scrolling keys, focus and closing, and the pump
// that reads them and redraws when due.
#include "host/window/private/window_state.h"

#ifdef VUK_HAVE_SDL

#include <algorithm>

#include "host/input/key_map.h"
#include "host/window/window_keys.h"
#include "platform/keys.h"

namespace window_state {

static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_UP == 82 &&
                  SDL_SCANCODE_F9 == window_usage_f9 && SDL_SCANCODE_F12 == window_usage_f12,
              "the key maps hold USB HID usages, which SDL scancodes are");

namespace {

// index is a place in key_map. The early return means that auto-repeat of a held key, or a key-up
// for a key not marked down, never reaches the latch.
void set_down(int index, bool down) {
    if (win.down[index] == down) return;
    win.down[index] = down;
    const KeyMapEntry& entry = key_map[index];
    if (down) {
        key_latch_down(&win.keys, entry.row, entry.column);
    } else {
        key_latch_up(&win.keys, entry.row, entry.column);
    }
}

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

void release_all() {
    // Goes through set_down so that win.down is cleared too; a key left marked there would have
    // its next press ignored as a repeat.
    for (int i = 0; i < key_map_length; ++i) set_down(i, false);
    key_latch_clear(&win.keys);
}

void on_key(const SDL_KeyboardEvent& key, bool down) {
    SDL_Scancode scancode = key.keysym.scancode;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    if (down) {
        WindowKey command = window_key_command(scancode, ctrl);
        if (command.command != WINDOW_NONE) {
            // Auto-repeat is swallowed, so holding a command key does not toggle help or full
            // screen over and over.
            if (key.repeat == 0) run_command(command);
            return;
        }
        if (win.help_open) {
            help_key(scancode);
            return;
        }
    }
    // Key-ups are dropped here as well, which is harmless to the matrix because toggle_help has
    // already released every key.
    if (win.help_open) return;
    int ctrl_c = static_cast<int>(key_map_by_name("Ctrl+C") - key_map);
    if (scancode == SDL_SCANCODE_C) {
        if (down && ctrl) {
            // Ctrl+C has its own entry in the key map; returning here keeps the plain C key from
            // going down with it.
            set_down(ctrl_c, true);
            return;
        }
        // Released whether or not Ctrl is still down, as Ctrl may come up before C. The code then
        // goes on to release plain C, which may also be down if Ctrl was pressed after it.
        if (!down) set_down(ctrl_c, false);
    }
    const KeyMapEntry* entry = key_map_by_usage(scancode);
    if (entry != nullptr) set_down(static_cast<int>(entry - key_map), down);
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            win.quit = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The key-ups may now go to another window, and without them the keys would stay held.
            release_all();
            break;
        default:
            win.dirty = true;
            break;
    }
}

void window_pump(uint64_t now) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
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
    // Drawing is limited to once per redraw_every_us. After a draw at 100000, a change at 110000
    // waits, because 10000 is below 16000; dirty stays set and the first pump from 116000 on draws
    // it.
    if (win.dirty && now - win.last_draw_us >= redraw_every_us) {
        // Cleared before draw(), so that a change marked while drawing still brings another
        // redraw.
        win.dirty = false;
        win.last_draw_us = now;
        draw();
    }
}

}  // namespace window_state

#endif
