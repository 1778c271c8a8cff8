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
// (host/key_map.h), by key place (scancode). Ctrl+C holds the break key for
// as long as C is down. Losing the focus releases every key; so does opening
// the help, and while it is open no key reaches the matrix (the program runs
// on underneath). Closing the window ends the program as SIGTERM does.
#include "host/front_end.h"

#ifdef VUK_HAVE_SDL

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/console_screen.h"
#include "host/gif_record.h"
#include "host/help_text.h"
#include "host/key_map.h"
#include "host/screen_image.h"
#include "host/snapshot.h"
#include "host/window_keys.h"
#include "platform/keys.h"

namespace {

// The shortest time between two draws made by window_pump, in microseconds: about 62 draws a
// second.
constexpr uint64_t redraw_every_us = 16000;
constexpr int default_scale = 6;
// Limits first_scale and set_scale. shown_scale does not use it, so a very large window can show
// the picture at a bigger scale.
constexpr int max_scale = 16;
// Room left for the title bar when choosing the first scale.
constexpr int title_bar_allowance = 32;
constexpr uint32_t help_paper = 0xE0101010u;  // ARGB, mostly opaque
constexpr uint32_t letterbox_grey = 32;

// Checked at compile time because on_key hands SDL scancodes straight to window_key_command and
// key_map_by_usage, with no table between them.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_UP == 82 &&
                  SDL_SCANCODE_F9 == window_usage_f9 && SDL_SCANCODE_F12 == window_usage_f12,
              "the key maps hold USB HID usages, which SDL scancodes are");

// All the state of the one window, shared by the key, drawing and front end functions below. The
// SDL pointers are owned here: window_open creates the main ones, draw_help the help texture, and
// window_close destroys them.
struct Window {
    bool open = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* help_texture = nullptr;
    // Size of help_texture in texels, compared on each help draw to see whether the texture still
    // fits the window.
    int help_width = 0;
    int help_height = 0;
    std::string title;
    bool grey_on = false;
    // Set by whatever changes the picture and cleared by window_pump just before it draws, so many
    // changes between two draws cost one redraw.
    bool dirty = true;
    bool quit = false;
    bool fullscreen = false;
    int window_scale = default_scale;  // chosen at the start or by the keys
    bool help_open = false;
    int help_first_line = 0;
    uint64_t last_draw_us = 0;
    // Indexed like key_map. It remembers which entries are down, so that held changes only on a
    // real press or release.
    bool down[key_map_length] = {};  // PC keys down now
    uint8_t held[11][7] = {};        // PC keys down per matrix position
    GifRecorder* recorder = nullptr;
    std::string recording_path;
    ConsoleScreen console;
    ScreenImage image;
    uint32_t pixels[screen_height * screen_width] = {};
    std::vector<uint32_t> help_pixels;
};

Window win;

// A variable that is set but empty counts as not set.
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
    // A usable area of 1366 x 600 gives min(1366 / 128, 568 / 64) = min(10, 8) = 8. The limits
    // below keep the result from 1 to max_scale.
    int scale = std::min(usable.w / screen_width, (usable.h - title_bar_allowance) / screen_height);
    return std::max(1, std::min(scale, max_scale));
}

// The scale the picture has in the room the window gives it now.
int shown_scale() {
    int w = 0, h = 0;
    // The renderer's output size comes first because draw measures the same thing, so screenshots
    // and recordings get the scale that is on the screen. The window size is the fallback.
    if (win.renderer == nullptr || SDL_GetRendererOutputSize(win.renderer, &w, &h) != 0) {
        SDL_GetWindowSize(win.window, &w, &h);
    }
    return std::max(1, std::min(w / screen_width, h / screen_height));
}

int window_picture_scale() {
    // With no window open there is nothing to measure, so the default stands in.
    return win.open ? shown_scale() : default_scale;
}

void say(const std::string& line) {
    // Standard output is flushed first so that program text printed earlier comes out before this
    // message when both go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "vuk: %s\n", line.c_str());
    std::fflush(stderr);
}

void update_title() {
    std::string title = win.title;
    if (win.recorder != nullptr) title += " (recording)";
    SDL_SetWindowTitle(win.window, title.c_str());
}

// ---- keys -------------------------------------------------------------------

void set_down(int index, bool down) {
    // Auto-repeat presses and releases of keys that are not down end here. Without this a held key
    // would be counted again on every repeat, and one release would not free its position.
    if (win.down[index] == down) return;
    win.down[index] = down;
    const KeyMapEntry& entry = key_map[index];
    if (down) {
        // A count and not a flag, because several PC keys can map to one matrix position: with two
        // of them down it is 2, and the position stays held until both are up.
        ++win.held[entry.row][entry.column];
    } else if (win.held[entry.row][entry.column] > 0) {
        --win.held[entry.row][entry.column];
    }
}

void release_all() {
    for (int i = 0; i < key_map_length; ++i) set_down(i, false);
}

// In full screen only the window's scale for later changes.
void set_scale(int scale) {
    // A request outside the range is pulled back into it, so one step down from scale 1 stays at
    // 1.
    win.window_scale = std::max(1, std::min(scale, max_scale));
    if (!win.fullscreen) {
        SDL_SetWindowSize(win.window, screen_width * win.window_scale,
                          screen_height * win.window_scale);
    }
    win.dirty = true;
}

void toggle_fullscreen() {
    win.fullscreen = !win.fullscreen;
    // The desktop kind of full screen keeps the display's current mode; draw then centres the
    // picture in whatever size results.
    SDL_SetWindowFullscreen(win.window, win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Applies a scale chosen during full screen, which set_scale could only store at the time.
    if (!win.fullscreen) set_scale(win.window_scale);
    win.dirty = true;
}

void take_screenshot() {
    std::string error;
    std::string path = snapshot_new_file("png", std::time(nullptr), &error);
    // Composed afresh, since draws are spaced out and win.image may be older than the screen. This
    // happens even if no file name was found, and an empty path then leads to the error message.
    screen_image_compose(&win.image, win.grey_on, win.console);
    if (!path.empty() && snapshot_write_png(path, win.image, shown_scale(), &error)) {
        say("screenshot saved to " + path);
    } else {
        say("screenshot not saved: " + error);
    }
}

void stop_recording() {
    if (win.recorder == nullptr) return;
    // The count is read before the close, because the recorder must not be used after it.
    int frames = gif_record_frames(win.recorder);
    std::string error;
    if (gif_record_close(win.recorder, clock_real_us(), &error)) {
        say("recording saved to " + win.recording_path + " (" + std::to_string(frames) +
            (frames == 1 ? " frame)" : " frames)"));
    } else {
        say("recording not saved: " + error);
    }
    // Cleared whether or not the save worked, so the recording is over either way and the next
    // toggle starts a new one.
    win.recorder = nullptr;
}

void toggle_recording() {
    if (win.recorder != nullptr) {
        stop_recording();
        update_title();
        return;
    }
    std::string error;
    if (!gif_record_available()) {
        // This call serves only to fill in the reason for the message; its result is dropped.
        gif_record_open("", 1, false, &error);
        say(error);
        return;
    }
    win.recording_path = snapshot_new_file("gif", std::time(nullptr), &error);
    // With no file name the open is skipped and the recorder stays null, so the one test below
    // reports both kinds of failure.
    if (!win.recording_path.empty()) {
        win.recorder = gif_record_open(win.recording_path, shown_scale(), false, &error);
    }
    if (win.recorder == nullptr) {
        say("cannot record: " + error);
        return;
    }
    say("recording to " + win.recording_path + " (F9 or Ctrl+G stops)");
    // Takes the picture already on the screen as the first frame; otherwise nothing would be
    // recorded until the next window_frame_shown. Outside grey mode no frames are recorded there
    // either.
    if (win.grey_on) {
        screen_image_compose(&win.image, true, win.console);
        gif_record_frame(win.recorder, win.image, clock_real_us());
    }
    update_title();
}

void toggle_help() {
    win.help_open = !win.help_open;
    win.help_first_line = 0;
    // Needed on opening because on_key ignores releases while the help is open: a key held at that
    // moment would otherwise stay held in the matrix.
    release_all();
    win.dirty = true;
}

void run_command(const WindowKey& key) {
    switch (key.command) {
        case WINDOW_HELP:
            toggle_help();
            break;
        case WINDOW_FULLSCREEN:
            toggle_fullscreen();
            break;
        case WINDOW_SCREENSHOT:
            take_screenshot();
            break;
        case WINDOW_RECORD:
            toggle_recording();
            break;
        case WINDOW_SCALE_SET:
            set_scale(key.scale);
            break;
        case WINDOW_SCALE_UP:
            // In a window the step starts from the scale on show, which may come from dragging the
            // border: at 1000 x 600 the picture shows at 7, so one step up makes the window 1024 x
            // 512. In full screen it starts from the stored window scale, since the shown one
            // belongs to the display.
            set_scale((win.fullscreen ? win.window_scale : shown_scale()) + 1);
            break;
        case WINDOW_SCALE_DOWN:
            set_scale((win.fullscreen ? win.window_scale : shown_scale()) - 1);
            break;
        case WINDOW_NONE:
            break;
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
        // Only the top is limited here; draw_help limits the bottom, since the number of lines
        // depends on the window size.
        win.help_first_line = std::max(0, win.help_first_line + step);
        win.dirty = true;
    }
}

// Offers a press to the window's commands, then to the open help, then to the key map, and stops
// at the first that takes it. Releases skip the first two steps.
void on_key(const SDL_KeyboardEvent& key, bool down) {
    SDL_Scancode scancode = key.keysym.scancode;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    if (down) {
        WindowKey command = window_key_command(scancode, ctrl);
        if (command.command != WINDOW_NONE) {
            // Repeats of a window key are swallowed without running it, so holding F11 switches
            // once and still does not reach the key map.
            if (key.repeat == 0) run_command(command);
            return;
        }
        if (win.help_open) {
            help_key(scancode);
            return;
        }
    }
    // Only releases get this far with the help open, and toggle_help has already let those keys
    // go.
    if (win.help_open) return;
    // The distance from the start of key_map is the index that set_down takes. This relies on the
    // map having an entry of this name.
    int ctrl_c = static_cast<int>(key_map_by_name("Ctrl+C") - key_map);
    if (scancode == SDL_SCANCODE_C) {
        if (down && ctrl) {
            set_down(ctrl_c, true);
            return;
        }
        // Letting go of C ends the break key even if Ctrl went up first. The code then goes on to
        // the plain C entry, as C may have been pressed without Ctrl; set_down ignores whichever
        // was not down.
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
            // Releases made while another window has the focus do not arrive here, so keys still
            // marked down would stay held.
            release_all();
            break;
        default:
            // Other window events, such as resizing or uncovering, can leave the shown picture out
            // of date, so they ask for a redraw.
            win.dirty = true;
            break;
    }
}

// ---- drawing ----------------------------------------------------------------

uint32_t argb(const ShadeColour& c) {
    // The fixed top byte makes the help text opaque, while help_paper has a lower alpha that lets
    // the picture show through.
    return 0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The help in a texture of font pixels, stretched over the whole window.
void draw_help(int out_w, int out_h) {
    HelpLayout layout = help_layout(out_w, out_h, HELP_WINDOW);
    // The division rounds down, so up to layout.dot - 1 pixels at the right and bottom edges stay
    // outside the help.
    int width = out_w / layout.dot;
    int height = out_h / layout.dot;
    if (width <= 0 || height <= 0) return;
    // The texture is kept from one draw to the next and replaced only when the window size or the
    // dot changes its dimensions.
    if (win.help_texture == nullptr || win.help_width != width || win.help_height != height) {
        if (win.help_texture != nullptr) SDL_DestroyTexture(win.help_texture);
        win.help_texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
        if (win.help_texture == nullptr) return;
        SDL_SetTextureBlendMode(win.help_texture, SDL_BLENDMODE_BLEND);
        win.help_width = width;
        win.help_height = height;
    }
    std::vector<std::string> lines = help_lines(layout.columns, HELP_WINDOW);
    int last_first = std::max(0, static_cast<int>(lines.size()) - layout.rows);
    win.help_first_line = std::min(win.help_first_line, last_first);
    win.help_pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    help_raster(win.help_pixels.data(), width, height, lines, win.help_first_line,
                argb(shade_colour(0, 0)), help_paper);
    // The last argument is the length of a row in bytes, four for each ARGB pixel.
    SDL_UpdateTexture(win.help_texture, nullptr, win.help_pixels.data(), width * 4);
    SDL_Rect all = {0, 0, width * layout.dot, height * layout.dot};
    SDL_RenderCopy(win.renderer, win.help_texture, nullptr, &all);
}

void draw() {
    screen_image_compose(&win.image, win.grey_on, win.console);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            win.pixels[y * screen_width + x] = 0xFF000000u | screen_image_rgb(win.image, x, y);
        }
    }
    SDL_UpdateTexture(win.texture, nullptr, win.pixels, screen_width * 4);
    SDL_SetRenderDrawColor(win.renderer, letterbox_grey, letterbox_grey, letterbox_grey, 255);
    // Clears the whole output each time, because the picture covers only its middle and the help
    // blends with what lies beneath.
    SDL_RenderClear(win.renderer);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    // The tighter direction decides: 700 x 500 gives min(5, 7) = 5, so the picture is 640 x 320 at
    // (30, 90).
    int scale = std::max(1, std::min(out_w / screen_width, out_h / screen_height));
    SDL_Rect picture = {(out_w - screen_width * scale) / 2, (out_h - screen_height * scale) / 2,
                        screen_width * scale, screen_height * scale};
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &picture);
    if (win.help_open) draw_help(out_w, out_h);
    SDL_RenderPresent(win.renderer);
}

// ---- the front end ----------------------------------------------------------

void window_close(bool) {
    // A second call does nothing, so SDL_Quit runs once for each open window.
    if (!win.open) return;
    stop_recording();
    win.open = false;
    win.help_open = false;
    // Textures go before their renderer and the renderer before its window. The null tests matter
    // because window_open also calls this after a setup that stopped half way.
    if (win.help_texture != nullptr) SDL_DestroyTexture(win.help_texture);
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    // The pointers must be null for a later window_open, which judges success by win.texture, and
    // for draw_help, which would otherwise reuse a destroyed texture.
    win.help_texture = nullptr;
    win.texture = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
    SDL_Quit();
}

bool window_open(const char* title, std::string* error) {
    // The host catches SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Asks for nearest sampling, which keeps the scaled pixels sharp. It has to come before the
    // textures are created, as SDL reads the hint then.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    bool driver_chosen = env_set("SDL_VIDEODRIVER");
    // Chooses X11 only when an X display is named, no Wayland one is, and the user has not picked
    // a driver.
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
    // Set before the window exists so that window_close does its cleanup if a later step fails,
    // and does not return at once.
    win.open = true;
    win.title = std::string("VUK - ") + title;
    int scale = first_scale();
    win.window_scale = scale;
    win.window =
        SDL_CreateWindow(win.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         screen_width * scale, screen_height * scale, SDL_WINDOW_RESIZABLE);
    if (win.window != nullptr) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    // If no renderer can be made with the default choice, the software one is tried before giving
    // up.
    if (win.window != nullptr && win.renderer == nullptr) {
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (win.renderer != nullptr) {
        win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    }
    // One test covers three failures: without a window there is no renderer, and without a
    // renderer no texture.
    if (win.texture == nullptr) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        window_close(false);
        return false;
    }
    SDL_SetWindowMinimumSize(win.window, screen_width, screen_height);
    // Picks up the mode in force now; later changes arrive through window_grey_mode_changed.
    win.grey_on = grey_mode_on();
    win.quit = false;
    win.fullscreen = false;
    win.help_open = false;
    std::memset(win.down, 0, sizeof win.down);
    std::memset(win.held, 0, sizeof win.held);
    // Draws at once, so the window has a picture before the first window_pump.
    draw();
    return true;
}

// Empties the event queue first and then draws at most once, so the draw shows the result of all
// the events just handled.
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
    // A change that comes too early keeps its mark for a later call: after a draw at 100000, a
    // call at 110000 waits and one at 116000 draws.
    if (win.dirty && now - win.last_draw_us >= redraw_every_us) {
        win.dirty = false;
        win.last_draw_us = now;
        draw();
    }
}

bool window_key_held(int row, int column, uint64_t) {
    // The row must be 0 to 10 and the column 0 to 6, the size of held; nothing is checked here.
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
    // Only grey mode pictures are recorded, and they are recorded here and not in draw, so the
    // limit on redraws does not drop frames from the GIF.
    if (win.recorder != nullptr && win.grey_on) {
        screen_image_compose(&win.image, true, win.console);
        gif_record_frame(win.recorder, win.image, clock_real_us());
    }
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
    // Moves waiting system events into SDL's queue first, so that the flushes below catch those
    // too.
    SDL_PumpEvents();
    // This also drops presses of the window's own keys that window_pump has not handled yet.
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
    // Stays true once set, until the next window_open clears it.
    return win.quit;
}

}  // namespace

// The table through which the host reaches the functions above. Its entries are matched by
// position, so their order must follow the members of FrontEnd.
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
    window_picture_scale,
};

// Puts a made-up key event in SDL's queue, so it takes the same path as a real key and acts at the
// next window_pump. The cleared event has repeat 0, which on_key needs to run a window command.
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

#else

namespace {

bool window_open(const char*, std::string* error) {
    *error = "this build has no window front end (SDL2)";
    return false;
}

}  // namespace

// The members left out take their defaults; window_open refuses here, so no window is ever running
// behind them.
const FrontEnd window_front_end = {"window", window_open};

void window_test_key(int, bool, bool) {}

#endif
