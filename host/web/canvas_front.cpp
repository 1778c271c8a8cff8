// The canvas front end of the browser edition: the 128 x 64 screen drawn
// into the page's canvas (the page scales it by a whole factor, crisp), keys
// from emscripten's HTML5 key events by KeyboardEvent.code through the
// window's key map, and the on-screen keys of a touch screen.
//
// The page (host/web/page.js) is reached through a few functions on the
// module: vukDraw(rgba) shows a picture, vukHelp(open) shows or hides the
// help, vukStart(words, environment) starts another program. Keys follow
// the window's rules (host/input/pc_keys.h, key_latch.h): a press is seen by
// at least one test, by the program and by the tick, and Ctrl+C is the break
// key while C is down. The keyboard and the on-screen keys hold positions
// together. Game pads, which the page reads once a frame and hands on
// (web_pad), hold positions on the same latch by the window's mapping
// (host/input/pad_map.h). F10 and Ctrl+H show the help (Esc closes it too); while it is
// open no key reaches the matrix and the program waits, as in the window.
// Losing the focus lets every key go. A page control that takes typing (a
// text field, a list) keeps its keys.
//
// The running program gives the browser its turn at the pumps (about every
// 10 ms of work) and in every sleep of the clock, so a busy program never
// freezes the page.
#include "host/web/canvas_front.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string>

#include "host/clock/clock.h"
#include "host/input/pad_map.h"
#include "host/input/pc_keys.h"
#include "host/screen/console_screen.h"
#include "host/screen/help_text.h"
#include "host/screen/screen_image.h"
#include "host/screen/shade.h"
#include "host/web/web_clock.h"
#include "host/web/web_keys.h"
#include "platform/display.h"
#include "platform/machine.h"

namespace {

constexpr uint64_t yield_every_us = 10000;
constexpr uint64_t redraw_every_us = 15000;
constexpr int usage_h = 11;
constexpr int usage_escape = 41;
constexpr int usage_f10 = 67;

struct Canvas {
    bool open = false;
    bool grey_on = false;
    bool dirty = true;
    bool quit = false;
    bool help_open = false;
    uint64_t last_draw_us = 0;
    PcKeys keys;  // PC keys and pads down now, on the matrix
    PadMap pad_map = pad_map_default();
    bool touched[key_rows][key_columns] = {};  // on-screen keys down now
    ConsoleScreen console;
    ScreenImage image;
    uint8_t rgba[screen_height * screen_width * 4] = {};
};

Canvas canvas;

// clang-format off
EM_JS(void, page_draw, (const uint8_t* rgba, int bytes), {
    if (Module['vukDraw']) Module['vukDraw'](HEAPU8.subarray(rgba, rgba + bytes));
});
// clang-format on

// clang-format off
EM_JS(void, page_help, (int open), {
    if (Module['vukHelp']) Module['vukHelp'](open !== 0);
});
// clang-format on

// Whether the element with the focus takes typing of its own.
// clang-format off
EM_JS(int, page_control_has_focus, (), {
    var element = document.activeElement;
    if (!element) return 0;
    var name = element.tagName;
    return name === 'INPUT' || name === 'TEXTAREA' || name === 'SELECT' ||
        element.isContentEditable ? 1 : 0;
});
// clang-format on

void draw() {
    screen_image_compose(&canvas.image, canvas.grey_on, canvas.console);
    uint8_t* out = canvas.rgba;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            uint32_t rgb = screen_image_rgb(canvas.image, x, y);
            *out++ = static_cast<uint8_t>(rgb >> 16);
            *out++ = static_cast<uint8_t>(rgb >> 8);
            *out++ = static_cast<uint8_t>(rgb);
            *out++ = 255;
        }
    }
    page_draw(canvas.rgba, static_cast<int>(sizeof canvas.rgba));
}

void release_all() {
    pc_keys_release_all(&canvas.keys);
    std::memset(canvas.touched, 0, sizeof canvas.touched);
}

void show_help(bool open) {
    if (open) release_all();
    canvas.help_open = open;
    page_help(open ? 1 : 0);
}

// A key going down or up; true when the page should not act on it itself.
bool on_key(const EmscriptenKeyboardEvent& event, bool down) {
    int usage = web_code_usage(event.code);
    if (usage == 0) return false;
    if (down && (usage == usage_f10 || (event.ctrlKey && usage == usage_h))) {
        if (!event.repeat) show_help(!canvas.help_open);
        return true;
    }
    if (canvas.help_open) {
        if (down && usage == usage_escape) show_help(false);
        return true;
    }
    if (pc_keys_ctrl_c(&canvas.keys, usage, down, event.ctrlKey)) return true;
    // Other Ctrl, Alt and Meta chords stay the browser's (reload, tabs, ...).
    if (down && (event.ctrlKey || event.altKey || event.metaKey)) return false;
    if (key_map_by_usage(usage) == nullptr) return false;
    if (!down || !event.repeat) pc_keys_usage(&canvas.keys, usage, down);
    return true;
}

EM_BOOL key_down(int, const EmscriptenKeyboardEvent* event, void*) {
    if (!canvas.open || page_control_has_focus() != 0) return EM_FALSE;
    return on_key(*event, true) ? EM_TRUE : EM_FALSE;
}

EM_BOOL key_up(int, const EmscriptenKeyboardEvent* event, void*) {
    if (!canvas.open) return EM_FALSE;
    return on_key(*event, false) ? EM_TRUE : EM_FALSE;
}

EM_BOOL focus_lost(int, const EmscriptenFocusEvent*, void*) {
    release_all();
    return EM_FALSE;
}

void listen(bool on) {
    const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, EM_TRUE, on ? key_down : nullptr);
    emscripten_set_keyup_callback(target, nullptr, EM_TRUE, on ? key_up : nullptr);
    emscripten_set_blur_callback(target, nullptr, EM_TRUE, on ? focus_lost : nullptr);
}

bool canvas_open(const char*, std::string*) {
    canvas.open = true;
    canvas.grey_on = grey_mode_on();
    canvas.quit = false;
    release_all();
    // The page reports each pad's whole state every frame: what is held as
    // this program starts was pressed for the last one.
    for (PadState& pad : canvas.keys.pads) pad_state_block_all(&pad);
    show_help(false);
    listen(true);
    // The canvas keeps the last program's picture until this one shows its
    // own (at its first pump), so starting a program does not flash.
    canvas.dirty = true;
    return true;
}

void canvas_close(bool) {
    if (!canvas.open) return;
    listen(false);
    canvas.open = false;
}

void canvas_pump(uint64_t now) {
    if (canvas.dirty && now - canvas.last_draw_us >= redraw_every_us) {
        canvas.dirty = false;
        canvas.last_draw_us = now;
        draw();
    }
    if (now - web_clock_last_yield_us() >= yield_every_us) web_clock_yield();
}

bool canvas_key_held(int row, int column, uint64_t) {
    return key_latch_test(&canvas.keys.latch, row, column,
                          machine_in_tick() ? KEY_TESTER_TICK : KEY_TESTER_PROGRAM);
}

bool canvas_any_held(uint64_t) {
    return key_latch_any(canvas.keys.latch);
}

void canvas_frame_shown() {
    canvas.dirty = true;
}

void canvas_grey_mode_changed(bool on) {
    canvas.grey_on = on;
    canvas.dirty = true;
}

void canvas_contrast_changed() {
    canvas.dirty = true;
}

// Presses not yet seen are dropped; keys still down stay held.
void canvas_discard_input() {
    key_latch_forget_presses(&canvas.keys.latch);
}

void canvas_console_clear() {
    console_screen_clear(&canvas.console);
    canvas.dirty = true;
}

void canvas_console_text(const char* text) {
    console_screen_write(&canvas.console, text);
    canvas.dirty = true;
}

bool canvas_quit_requested() {
    return canvas.quit;
}

int canvas_picture_scale() {
    return 4;
}

bool canvas_paused() {
    return canvas.open && canvas.help_open;
}

// In a page the canvas is always there (and isatty is always true, with no
// terminal and no window).
bool canvas_default_choice() {
    return true;
}

}  // namespace

const FrontEnd canvas_front_end = {
    .name = "canvas",
    .description = "the canvas",
    .default_choice = canvas_default_choice,
    .open = canvas_open,
    .close = canvas_close,
    .pump = canvas_pump,
    .key_held = canvas_key_held,
    .any_held = canvas_any_held,
    .frame_shown = canvas_frame_shown,
    .grey_mode_changed = canvas_grey_mode_changed,
    .contrast_changed = canvas_contrast_changed,
    .discard_input = canvas_discard_input,
    .console_clear = canvas_console_clear,
    .console_text = canvas_console_text,
    .quit_requested = canvas_quit_requested,
    .picture_scale = canvas_picture_scale,
    .paused = canvas_paused,
};

// Whether any pad is connected.
bool any_pad() {
    for (const PadState& pad : canvas.keys.pads) {
        if (pad.connected) return true;
    }
    return false;
}

// The page's side: game pads, on-screen keys, the help button, the palette, the stop
// asked by the page, and what the help and the palette show.
extern "C" {

EMSCRIPTEN_KEEPALIVE void web_touch_key(int row, int column, int down) {
    if (!canvas.open || !key_position_inside(row, column)) return;
    bool& touched = canvas.touched[row][column];
    if (down != 0 && !touched && !canvas.help_open) {
        touched = true;
        key_latch_down(&canvas.keys.latch, row, column);
    } else if (down == 0 && touched) {
        touched = false;
        key_latch_up(&canvas.keys.latch, row, column);
    }
}

// A game pad as the page read it this frame (the Gamepad API's standard
// layout): `buttons` bit i for button i pressed, the left stick and the
// triggers' values. A pad that is not connected lets go of what it held.
EMSCRIPTEN_KEEPALIVE void web_pad(int slot, int connected, int buttons, double stick_x,
                                  double stick_y, double trigger_left, double trigger_right) {
    if (!canvas.open || slot < 0 || slot >= pc_keys_max_pads) return;
    PadState& pad = canvas.keys.pads[slot];
    bool had_pad = any_pad();
    if (connected == 0) {
        if (pad.connected) pad_state_release(&pad, &canvas.keys.latch);
        pad.connected = false;
    } else {
        pad.connected = true;
        if (!canvas.help_open) {
            const PadMap& map = canvas.pad_map;
            for (int i = 0; i < 32; ++i) {
                PadInput input = pad_input_of_standard_button(i);
                if (input == PAD_INPUT_COUNT) continue;
                pad_state_input(&pad, map, input, (buttons >> i & 1) != 0, &canvas.keys.latch);
            }
            pad_state_axis(&pad, map, PAD_AXIS_LEFTX, static_cast<float>(stick_x),
                           &canvas.keys.latch);
            pad_state_axis(&pad, map, PAD_AXIS_LEFTY, static_cast<float>(stick_y),
                           &canvas.keys.latch);
            pad_state_axis(&pad, map, PAD_AXIS_TRIGGERLEFT, static_cast<float>(trigger_left),
                           &canvas.keys.latch);
            pad_state_axis(&pad, map, PAD_AXIS_TRIGGERRIGHT, static_cast<float>(trigger_right),
                           &canvas.keys.latch);
        }
    }
    if (any_pad() != had_pad) {
        if (any_pad()) {
            help_set_pad("connected", pad_map_cells(canvas.pad_map));
        } else {
            help_set_pad(nullptr, {});
        }
    }
}

EMSCRIPTEN_KEEPALIVE void web_help(int open) {
    if (canvas.open) show_help(open != 0);
}

EMSCRIPTEN_KEEPALIVE void web_set_palette(int lcd) {
    shade_palette_set(lcd != 0 ? SHADE_LCD : SHADE_GREY);
    canvas.dirty = true;
    if (canvas.open) draw();
}

// The program ends at its next step, its image written back, as a closed
// window ends it.
EMSCRIPTEN_KEEPALIVE void web_quit() {
    canvas.quit = true;
}

EMSCRIPTEN_KEEPALIVE const char* web_help_text() {
    static std::string text;
    text.clear();
    for (const std::string& line : help_lines(72, HELP_PAGE)) text += line + "\n";
    return text.c_str();
}

// The colour of a level as the canvas shows it now, 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int web_level_colour(int level) {
    ShadeColour c = shade_colour(level, canvas.grey_on ? shade_contrast_steps() : 0);
    return c.r << 16 | c.g << 8 | c.b;
}

}  // extern "C"

#endif
