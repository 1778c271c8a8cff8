// What the host asks of a visible front end (the terminal, the window, the
// browser's canvas): the one interface that every front end fills in and the
// core calls. The headless front end has none of these. Times are
// clock_real_us(). Each front end's own header names its table; the core
// chooses one from the table of the build's front ends.
#pragma once

#include <cstdint>
#include <string>

struct FrontEnd {
    // What VUK_DISPLAY names it by ("term"), and what a line says it is ("the
    // terminal").
    const char* name = "";
    const char* description = "";
    // It draws on the process's own terminal (standard input and output):
    // lines for standard error wait until it has closed, and when it was the
    // default choice and cannot draw there it says so before the run goes on
    // headless.
    bool owns_terminal = false;
    // A run that names no front end takes the first of the build's front
    // ends for which this is true now. Null: only when named.
    bool (*default_choice)() = nullptr;
    // The default choice could not open (`error`) and gives way to the next
    // default choice: the line that says so (the host adds what is used
    // instead), said by the first program of a chain only. Null: nothing.
    std::string (*gave_way)(const std::string& error) = nullptr;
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
    // Esc was pressed (outside the help) since the last call: true once for
    // each press. A replay shown at its pace ends on it. May be null.
    bool (*escape_pressed)() = nullptr;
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
    // The key that starts and stops a recording of the run was pressed
    // since the last call (true once for each press). May be null.
    bool (*record_requested)() = nullptr;
    // What the title says of the run's recording: 0 none, 1 a press again
    // starts the program again recording, 2 recording. May be null.
    void (*record_shown)(int state) = nullptr;
    // A watched run has ended and the next save is waited for: the last
    // picture stays with `line` laid over it in the console font ('\n'
    // between its lines) until the next program starts; null takes it away.
    // May be null.
    void (*waiting)(const char* line) = nullptr;
    // For tests: queues a key event as the window system would deliver it
    // (USB HID usage, Ctrl held or not). May be null.
    void (*test_key)(int usage, bool ctrl, bool down) = nullptr;
};
