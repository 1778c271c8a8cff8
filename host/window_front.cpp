// The window front end (SDL2): the 128 x 64 screen scaled by a whole factor
// with nearest sampling, each pixel at darkness level/4 (moved by the
// contrast); outside grey mode the window shows the text console in a 5 x 7
// font (host/console_screen.h) while the text also goes to standard output.
//
// Keys come from key-down and key-up events through the key map
// (host/key_map.h), by key place (scancode). Ctrl+C holds the break key for
// as long as C is down. Losing the focus releases every key. Closing the
// window ends the program as SIGTERM does.
#include "host/front_end.h"

#ifdef VUK_HAVE_SDL

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/console_screen.h"
#include "host/key_map.h"
#include "host/screen_image.h"
#include "platform/keys.h"

namespace {

constexpr uint64_t redraw_every_us = 16000;
constexpr int default_scale = 6;
constexpr int max_scale = 8;

static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_UP == 82,
              "the key map holds USB HID usages, which SDL scancodes are");

struct Window {
    bool open = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool grey_on = false;
    bool dirty = true;
    bool quit = false;
    uint64_t last_draw_us = 0;
    bool down[key_map_length] = {};  // PC keys down now
    bool break_by_ctrl_c = false;
    uint8_t held[11][7] = {};  // PC keys down per matrix position
    ConsoleScreen console;
    uint32_t pixels[screen_height * screen_width] = {};
};

Window win;

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0;
}

// The largest whole scale that keeps the window within 3/4 of the desktop.
int choose_scale() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        return default_scale;
    }
    int scale = std::min(mode.w * 3 / 4 / screen_width, mode.h * 3 / 4 / screen_height);
    return std::max(1, std::min(scale, max_scale));
}

void set_down(int index, bool down) {
    if (win.down[index] == down) return;
    win.down[index] = down;
    const KeyMapEntry& entry = key_map[index];
    if (down) {
        ++win.held[entry.row][entry.column];
    } else if (win.held[entry.row][entry.column] > 0) {
        --win.held[entry.row][entry.column];
    }
}

void release_all() {
    for (int i = 0; i < key_map_length; ++i) set_down(i, false);
}

void on_key(const SDL_KeyboardEvent& key, bool down) {
    int ctrl_c = static_cast<int>(key_map_by_name("Ctrl+C") - key_map);
    if (key.keysym.scancode == SDL_SCANCODE_C) {
        if (down && (key.keysym.mod & KMOD_CTRL) != 0) {
            set_down(ctrl_c, true);
            return;
        }
        if (!down) set_down(ctrl_c, false);
    }
    const KeyMapEntry* entry = key_map_by_usage(key.keysym.scancode);
    if (entry != nullptr) set_down(static_cast<int>(entry - key_map), down);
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
            win.dirty = true;
            break;
    }
}

void draw() {
    static ScreenImage image;
    screen_image_compose(&image, win.grey_on, win.console);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            uint32_t grey = image.grey[y][x];
            win.pixels[y * screen_width + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
    SDL_UpdateTexture(win.texture, nullptr, win.pixels, screen_width * 4);
    SDL_SetRenderDrawColor(win.renderer, 32, 32, 32, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
}

void window_close(bool) {
    if (!win.open) return;
    win.open = false;
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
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
    if (!driver_chosen && env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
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
    int scale = choose_scale();
    win.window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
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
    SDL_RenderSetLogicalSize(win.renderer, screen_width, screen_height);
    SDL_RenderSetIntegerScale(win.renderer, SDL_TRUE);
    win.grey_on = grey_mode_on();
    win.quit = false;
    std::memset(win.down, 0, sizeof win.down);
    std::memset(win.held, 0, sizeof win.held);
    draw();
    return true;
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
    if (win.dirty && now - win.last_draw_us >= redraw_every_us) {
        win.dirty = false;
        win.last_draw_us = now;
        draw();
    }
}

bool window_key_held(int row, int column, uint64_t) {
    return win.held[row][column] != 0;
}

bool window_any_held(uint64_t) {
    for (bool down : win.down) {
        if (down) return true;
    }
    return false;
}

void window_frame_shown() {
    win.dirty = true;
}

void window_grey_mode_changed(bool on) {
    win.grey_on = on;
    win.dirty = true;
}

void window_contrast_changed() {
    win.dirty = true;
}

// Key presses not yet taken from the queue are dropped; releases still
// count, so no key stays held.
void window_discard_input() {
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_KEYDOWN);
    SDL_FlushEvent(SDL_TEXTINPUT);
}

void window_console_clear() {
    console_screen_clear(&win.console);
    win.dirty = true;
}

void window_console_text(const char* text) {
    console_screen_write(&win.console, text);
    win.dirty = true;
}

bool window_quit_requested() {
    return win.quit;
}

}  // namespace

const FrontEnd window_front_end = {
    "window",
    window_open,
    window_close,
    window_pump,
    window_key_held,
    window_any_held,
    window_frame_shown,
    window_grey_mode_changed,
    window_contrast_changed,
    window_discard_input,
    window_console_clear,
    window_console_text,
    window_quit_requested,
    nullptr,
};

#else

namespace {

bool window_open(const char*, std::string* error) {
    *error = "this build has no window front end (SDL2)";
    return false;
}

}  // namespace

const FrontEnd window_front_end = {"window", window_open};

#endif
