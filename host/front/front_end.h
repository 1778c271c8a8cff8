// What the host asks of a visible front end (the terminal or the window).
// The headless front end has none of these. Times are clock_real_us().
#pragma once

#include <cstdint>
#include <string>

struct FrontEnd {
    const char* name = "";
    // Opens the terminal or the window; false with a reason.
    bool (*open)(const char* title, std::string* error) = nullptr;
    // Restores the terminal or closes the window. `final_exit`: the process
    // is ending (not starting another program). Safe when not open.
    void (*close)(bool final_exit) = nullptr;
    // Reads pending input and redraws what changed, when due.
    void (*pump)(uint64_t now_us) = nullptr;
    bool (*key_held)(int row, int column, uint64_t now_us) = nullptr;
    bool (*any_held)(uint64_t now_us) = nullptr;
    void (*frame_shown)() = nullptr;
    void (*grey_mode_changed)(bool on) = nullptr;
    // The contrast byte changed (machine RAM).
    void (*contrast_changed)() = nullptr;
    void (*discard_input)() = nullptr;
    void (*console_clear)() = nullptr;
    // Text that the host has already written to standard output.
    void (*console_text)(const char* text) = nullptr;
    // The user closed the window or asked the terminal to quit.
    bool (*quit_requested)() = nullptr;
    // From a signal handler, just before the process dies: only
    // async-signal-safe calls. May be null.
    void (*emergency_restore)() = nullptr;
    // The whole scale at which the picture is shown now, for recordings that
    // follow it. May be null.
    int (*picture_scale)() = nullptr;
    // The help is shown: the program waits, no time passes for it, until
    // this is false again. May be null.
    bool (*paused)() = nullptr;
    // Another program of the system takes over in this process: the title
    // names it, every key counts as released, and the last grey-scale
    // picture stays until the new program shows one (or writes to the
    // console). May be null.
    void (*program_started)(const char* title) = nullptr;
    // For tests: queues a key event as the window system would deliver it
    // (USB HID usage, Ctrl held or not). May be null.
    void (*test_key)(int usage, bool ctrl, bool down) = nullptr;
};

extern const FrontEnd term_front_end;
// The window front end lives in the module vuk-window.so beside the program
// or, installed, in ../lib/vuk from the program's folder (host/window),
// loaded when a window first opens; this table hands every
// call on to the module's own. Without SDL2 in the build, or without the
// module, its open fails with the reason.
extern const FrontEnd window_front_end;
// The browser edition's canvas (host/web); only in that build.
extern const FrontEnd canvas_front_end;

// The module's one symbol: its table, or null when `front_end_size` shows
// that the program was built with another FrontEnd than the module.
using WindowModuleEntry = const FrontEnd* (*)(unsigned front_end_size);
constexpr const char* window_module_file = "vuk-window.so";
constexpr const char* window_module_entry = "vuk_window_module";

// For tests: queues a key event on the open window as the window system
// would deliver it (USB HID usage, Ctrl held or not); the next pump handles
// it like any other. Does nothing without an open window.
void window_test_key(int usage, bool ctrl, bool down);
