// A virtual X server of a test's own, and real key events sent to it with
// xdotool (the XTEST extension: the events a window system delivers for a
// real keyboard).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

constexpr const char* xvfb_path = "/usr/bin/Xvfb";

// Xvfb on a free display number, which it picks and reports itself. `pid`
// stays -1 when there is no Xvfb; `display` is empty when it did not start.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
};

bool have_xdotool();

// Runs xdotool with `words` on `display`; true when it ended with status 0.
// Its standard output goes to *out when given.
bool xdotool(const std::string& display, const std::vector<std::string>& words,
             std::string* out = nullptr);

// The id of the first visible window whose title starts with "VUK - ",
// waiting up to `timeout_ms` for it; empty when none came. It is given the
// input focus, so that keys sent without a window reach it.
std::string xdotool_vuk_window(const std::string& display, int timeout_ms = 20000);

// The xdotool words for taps of `key`: each down for `hold_ms`, then up for
// `gap_ms`.
std::vector<std::string> xdotool_taps(const std::string& key, int count, int hold_ms, int gap_ms);
