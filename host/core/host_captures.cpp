// The captures a run leaves behind: VUK_SCREEN_TEXT, VUK_SCREEN_PNG,
// VUK_FRAMES and the VUK_GIF recording.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/capture/capture.h"
#include "host/core/private/host_state.h"

namespace host_state {

void read_captures() {
    host.text_path = env_text("VUK_SCREEN_TEXT");
    host.png_path = env_text("VUK_SCREEN_PNG");
    host.frames_path = env_text("VUK_FRAMES");
    if (host.frames_path.empty()) return;
    std::string error;
    host.frames = capture_open(host.frames_path, true, &error);
    if (host.frames < 0) refuse(error);
}

namespace {
sig_atomic_t signals_watched = 0;
}  // namespace

void capture_watch_signals() {
    signals_watched = signals_caught;
}

bool capture_signal_arrived() {
    return signals_caught != signals_watched;
}

// VUK_GIF is checked before any front end opens, so that a refusal is seen.
void check_gif() {
    host.gif_path = env_text("VUK_GIF");
    if (host.gif_path.empty()) return;
    std::string error;
    // A recording is rewritten in place: a FIFO (or socket) cannot hold
    // one, and opening a FIFO would wait for a reader.
    struct stat info;
    if (stat(host.gif_path.c_str(), &info) == 0 &&
        (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        refuse(host.gif_path + ": not a file a recording can be written to");
    }
    if (!gif_record_available()) {
        gif_record_open(host.gif_path, 1, false, &error);
        refuse("VUK_GIF: " + error);
    }
    FILE* probe = std::fopen(host.gif_path.c_str(), "ab");
    if (probe == nullptr) refuse(host.gif_path + ": " + std::strerror(errno));
    std::fclose(probe);
}

// A program started by another of the session carries on its recording.
void start_gif(bool carry_on) {
    if (host.gif_path.empty()) return;
    int scale = gif_default_scale;
    if (host.front_open && host.front->picture_scale != nullptr)
        scale = host.front->picture_scale();
    std::string error;
    host.gif = gif_record_open(host.gif_path, scale, carry_on, &error);
    if (host.gif == nullptr) {
        report(error);
        host.finish_ok = false;
    }
}

void write_captures() {
    std::string error;
    // The frame log is written unbuffered as frames are shown; it stays
    // open for a program start that fails.
    capture_watch_signals();
    if (host.gif != nullptr) {
        if (!gif_record_close(host.gif, now_us(), &error)) {
            report(error);
            host.finish_ok = false;
        }
        host.gif = nullptr;
    }
    if (!host.have_frame) return;
    ScreenFrame frame;
    frame_from_planes(host.last_frame, &frame);
    if (!host.text_path.empty() &&
        !frame_write_text(host.text_path, frame, &error, capture_signal_arrived)) {
        report(error);
        host.finish_ok = false;
    }
    if (!host.png_path.empty() &&
        !frame_write_png(host.png_path, frame, &error, capture_signal_arrived)) {
        report(error);
        host.finish_ok = false;
    }
}

}  // namespace host_state
