// The window's own keys, taken before the key map: they never reach the
// key matrix.
//
//   F10, Ctrl+H    help over the picture (Esc closes it too)
//   F11            full screen (centred, letterboxed, largest whole scale)
//   F12            screenshot PNG in the current folder
//   F9, Ctrl+G     start / stop a GIF recording in the current folder
//   F8             start / stop a recording of the run (the host decides)
//   Ctrl+1..8      scale 1..8
//   Ctrl+= or Ctrl+keypad +   one scale bigger
//   Ctrl+- or Ctrl+keypad -   one scale smaller
//
// Keys are USB HID usages (SDL scancodes).
#pragma once

enum WindowCommand : unsigned char {
    WINDOW_NONE = 0,  // not a window key: the key map decides
    WINDOW_HELP,
    WINDOW_FULLSCREEN,
    WINDOW_SCREENSHOT,
    WINDOW_RECORD,
    WINDOW_RECORD_RUN,
    WINDOW_SCALE_SET,
    WINDOW_SCALE_UP,
    WINDOW_SCALE_DOWN,
};

struct WindowKey {
    WindowCommand command = WINDOW_NONE;
    int scale = 0;  // WINDOW_SCALE_SET
};

constexpr int window_usage_f8 = 65;
constexpr int window_usage_f9 = 66;
constexpr int window_usage_f10 = 67;
constexpr int window_usage_f11 = 68;
constexpr int window_usage_f12 = 69;

// The command of a key going down, with Ctrl held or not.
WindowKey window_key_command(int usage, bool ctrl);
