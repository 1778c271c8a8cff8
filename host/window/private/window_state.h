// The state of the window front end and the helpers its files share: the
// window itself (window_front.cpp), its keys and events (window_events.cpp),
// its own commands (window_commands.cpp) and its drawing (window_render.cpp).
// Only built with SDL2.
#pragma once

#ifdef VUK_HAVE_SDL

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/gif_record.h"
#include "host/input/pc_keys.h"
#include "host/screen/console_screen.h"
#include "host/screen/screen_image.h"
#include "host/window/window_keys.h"

namespace window_state {

constexpr uint64_t redraw_every_us = 16000;
constexpr int default_scale = 6;
constexpr int max_scale = 16;
// Room left for the title bar when choosing the first scale.
constexpr int title_bar_allowance = 32;
constexpr uint32_t help_paper = 0xE0101010u;  // ARGB, mostly opaque
constexpr uint32_t letterbox_grey = 32;

struct Window {
    bool open = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* help_texture = nullptr;
    int help_width = 0;
    int help_height = 0;
    std::string title;
    bool grey_on = false;
    bool dirty = true;
    bool quit = false;
    bool escape = false;  // Esc pressed since escape_pressed() last asked
    bool fullscreen = false;
    int window_scale = default_scale;  // chosen at the start or by the keys
    bool help_open = false;
    int help_first_line = 0;
    uint64_t last_draw_us = 0;
    PcKeys keys;  // PC keys down now, on the matrix
    GifRecorder* recorder = nullptr;
    std::string recording_path;
    // F8: a press for the host to take, and what the title says of the
    // run's recording (FrontEnd::record_shown).
    bool run_record_asked = false;
    int run_record_state = 0;
    ConsoleScreen console;
    ScreenImage image;
    // The last picture shown in grey mode, kept over a program switch until
    // the next program shows one (or writes to the console).
    ScreenImage last_picture;
    bool have_last_picture = false;
    bool holding = false;
    // The console was written since the last picture: it is what shows.
    bool console_since_picture = false;
    // Laid over the picture while a watch waits for the next save.
    std::string waiting;
    uint32_t pixels[screen_height * screen_width] = {};
    std::vector<uint32_t> help_pixels;
};

extern Window win;

// window_front.cpp
// The scale the picture has in the room the window gives it now.
int shown_scale();

// window_events.cpp
void release_all();
void on_key(const SDL_KeyboardEvent& key, bool down);
void on_window_event(const SDL_WindowEvent& event);
// Reads the pending events and redraws what changed, when due.
void window_pump(uint64_t now);

// window_commands.cpp
void run_command(const WindowKey& key);
void toggle_help();
void stop_recording();
// The title, with "(pad)" while a game pad is connected and "(recording)"
// while the window records.
void update_title();

// window_render.cpp
void draw();

// window_pad.cpp
// Game pads from now on: the mapping read, the test pad's script started.
void pads_open(uint64_t now);
void pads_close();
// Plays the test pad's steps that are due (before the events are read).
void pads_pump(uint64_t now);
// A pad's event: true when it was one.
bool pads_event(const SDL_Event& event);
bool pads_connected();

}  // namespace window_state

#endif
