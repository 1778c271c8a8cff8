// The window's own commands: help, full screen, scale, screenshot and GIF
// recording, each reported on standard error.
#include "host/window/private/window_state.h"

#ifdef VUK_HAVE_SDL

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "host/capture/gif_record.h"
#include "host/capture/snapshot.h"
#include "host/clock/clock.h"
#include "host/screen/screen_image.h"
#include "host/text/printable.h"

namespace window_state {

namespace {

// Standard output is flushed first so that program text already printed comes before the message
// when both go to one terminal. The line is passed as an argument, not as the format, so a percent
// sign in a path prints as it is.
void say(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "vuk: %s\n", text_printable(line).c_str());
    std::fflush(stderr);
}

// In full screen only the window's scale for later changes.
void set_scale(int scale) {
    // Callers may pass a step past either end: scale down at 1 asks for 0 and gets 1.
    win.window_scale = std::max(1, std::min(scale, max_scale));
    if (!win.fullscreen) {
        SDL_SetWindowSize(win.window, screen_width * win.window_scale,
                          screen_height * win.window_scale);
    }
    win.dirty = true;
}

void toggle_fullscreen() {
    win.fullscreen = !win.fullscreen;
    SDL_SetWindowFullscreen(win.window, win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A scale picked in full screen was only stored. It is applied here, after the flag has
    // changed, because set_scale skips the resize while fullscreen is true.
    if (!win.fullscreen) set_scale(win.window_scale);
    win.dirty = true;
}

void take_screenshot() {
    std::string error;
    std::string path = snapshot_new_file("png", std::time(nullptr), &error);
    // The picture is composed afresh, so the file shows the present state even when a redraw is
    // still pending.
    screen_image_compose(&win.image, win.grey_on, win.console);
    // An empty path skips the write, so the else branch reports either failure from the same error
    // string.
    if (!path.empty() && snapshot_write_png(path, win.image, shown_scale(), &error)) {
        say("screenshot saved to " + path);
    } else {
        say("screenshot not saved: " + error);
    }
}

}  // namespace

// Builds the title anew from win.title each time, so the suffixes never pile up. Call it after a
// change to the pads, the recorder or run_record_state.
void update_title() {
    std::string title = win.title;
    if (pads_connected()) title += " (pad)";
    if (win.recorder != nullptr) title += " (recording)";
    if (win.run_record_state == 1) title += " (F8 again: record from the start)";
    if (win.run_record_state == 2) title += " (recording the run)";
    SDL_SetWindowTitle(win.window, title.c_str());
}

void stop_recording() {
    // window_close calls this whether or not a recording runs.
    if (win.recorder == nullptr) return;
    // The count is taken before gif_record_close, as the recorder is not used after it.
    int frames = gif_record_frames(win.recorder);
    std::string error;
    if (gif_record_close(win.recorder, clock_real_us(), &error)) {
        say("recording saved to " + win.recording_path + " (" + std::to_string(frames) +
            (frames == 1 ? " frame)" : " frames)"));
    } else {
        // The file is the recording's own (snapshot_new_file made it).
        unlink(win.recording_path.c_str());
        say("recording not saved: " + error);
    }
    // Cleared after a failed close too, so the next F9 starts a new recording.
    win.recorder = nullptr;
}

namespace {

void toggle_recording() {
    if (win.recorder != nullptr) {
        stop_recording();
        update_title();
        return;
    }
    std::string error;
    if (!gif_record_available()) {
        // Called only for the reason it puts into error; the result is not used.
        gif_record_open("", 1, false, &error);
        say(error);
        return;
    }
    win.recording_path = snapshot_new_file("gif", std::time(nullptr), &error);
    if (!win.recording_path.empty()) {
        win.recorder = gif_record_open(win.recording_path, shown_scale(), false, &error);
    }
    // The recorder was null on entry, so a missing path and a failed open both end here. Only with
    // a path is there a file to remove.
    if (win.recorder == nullptr) {
        if (!win.recording_path.empty()) unlink(win.recording_path.c_str());
        say("cannot record: " + error);
        return;
    }
    say("recording to " + win.recording_path + " (F9 or Ctrl+G stops)");
    // The picture already showing becomes the first frame; window_frame_shown adds the later ones.
    if (win.grey_on) {
        screen_image_compose(&win.image, true, win.console);
        gif_record_frame(win.recorder, win.image, clock_real_us());
    }
    update_title();
}

}  // namespace

void toggle_help() {
    win.help_open = !win.help_open;
    win.help_first_line = 0;
    // on_key drops key-ups while the help is open, so a key held at this moment would otherwise
    // stay down.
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
        case WINDOW_RECORD_RUN:
            // Only noted here; window_record_requested hands the request over and clears it.
            win.run_record_asked = true;
            break;
        case WINDOW_SCALE_SET:
            set_scale(key.scale);
            break;
        case WINDOW_SCALE_UP:
            // In full screen the step counts from the stored window scale, not from the picture's.
            // In a window it counts from what is shown, as the user may have dragged the edges:
            // 700 x 400 shows scale 5 (700 / 128), so one up gives 6.
            set_scale((win.fullscreen ? win.window_scale : shown_scale()) + 1);
            break;
        case WINDOW_SCALE_DOWN:
            set_scale((win.fullscreen ? win.window_scale : shown_scale()) - 1);
            break;
        case WINDOW_NONE:
            break;
    }
}

}  // namespace window_state

#endif
