// The debugger's engine: vukrun's program run in this process with the
// machine hooks wrapped, so that the debugger sees every statement start,
// every frame shown, the error report and the end, and stops the program
// there by not returning until its user says how to go on.
//
// A stop happens at a statement boundary (the position of the statement
// about to run), where the interpreter's state is whole. While nothing can
// stop the program (no breakpoint, watch or step asked for), the hooks pass
// the host's statement budget on, and the decoded form runs as in a plain
// run; otherwise the budget is 0 and every statement runs in the byte loop,
// which has the same effect and the same steps, so a stop falls on any
// line. Either way the frames, save slots and clock are a plain run's.
//
// Lines are the lines of the file the user gave (the zone's lines less the
// VUK: line put in front of it), from 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DebugStopKind {
    DEBUG_STOP_START,       // before the first statement
    DEBUG_STOP_STEP,        // a step, next, finish or until ended
    DEBUG_STOP_BREAKPOINT,  // `breakpoint` is its number
    DEBUG_STOP_WATCH,       // `text` says what changed
    DEBUG_STOP_FRAME,       // the statement after a DRAW
    DEBUG_STOP_PAUSE,       // Ctrl+C, or the editor's pause
    DEBUG_STOP_ERROR,       // the error report: `text` is its message
    DEBUG_STOP_BACK,        // a step back ended (`text` says at the start of the run)
};

struct DebugStop {
    DebugStopKind kind = DEBUG_STOP_START;
    int line = 0;
    int breakpoint = 0;
    std::string text;
};

// The side that talks to the user: the command line, or the adapter.
struct DebugUi {
    // The program stands still: returns once a debug_go has said how it
    // goes on (returning without one continues).
    void (*stopped)(const DebugStop& stop) = nullptr;
    // The program ends with `status`.
    void (*ended)(int status) = nullptr;
    // Text the program writes to its console.
    void (*console)(const char* text) = nullptr;
    // What the side keeps between stops (its displays, say), handed to the
    // checkpoint that takes over when the program steps back.
    std::string (*save)() = nullptr;
    void (*load)(const std::string& saved) = nullptr;
    // A look for requests while the program runs (a pause), every
    // debug_poll_steps steps. Null: none.
    void (*poll)() = nullptr;
};
constexpr uint64_t debug_poll_steps = 1u << 16;

// Wraps the machine hooks (which the host has filled in) for `ui`; the
// zone's first `lines_added` lines are not the user's.
void debug_attach(const DebugUi* ui, int lines_added);

enum DebugGo {
    DEBUG_CONTINUE,
    DEBUG_STEP,    // to the next statement
    DEBUG_NEXT,    // over a FRUN
    DEBUG_FINISH,  // to the FEND of the current function
    DEBUG_UNTIL,   // to `line` (or out of the current function)
    DEBUG_FRAME,   // to the next DRAW
    DEBUG_QUIT,    // the program ends as on the break key
};
// How the program goes on from this stop; false with *error (an until to a
// line without a statement, a step after the error report).
bool debug_go(DebugGo how, int line, std::string* error);

struct DebugBreakpoint {
    int number = 0;
    int line = 0;
    std::string function;   // a function breakpoint: its name
    std::string condition;  // empty: always
    std::string hits;       // empty, "N" or ">=N", ">N", "=N", "%N"
    int hit_count = 0;      // the times it was reached with its condition true
};
// A breakpoint on a line with a statement, or on the first statement of a
// function; its number, or 0 with *error.
int debug_break_line(int line, const std::string& condition, const std::string& hits,
                     std::string* error);
int debug_break_function(const std::string& name, const std::string& condition,
                         const std::string& hits, std::string* error);
bool debug_delete(int number);  // false: no such breakpoint or watch
void debug_delete_all();
const std::vector<DebugBreakpoint>& debug_breakpoints();

// Stops after a statement that changes what `what` shows; its number (they
// share the breakpoints' numbers), or 0 with *error.
int debug_watch(const std::string& what, std::string* error);
struct DebugWatch {
    int number = 0;
    std::string what;
    std::string last;  // what it showed last
};
const std::vector<DebugWatch>& debug_watches();
// The user changed a variable: what the watches show now is their start,
// not a change of the program's.
void debug_watches_refresh();

// The FRUN chain, innermost first: the function and its line.
struct DebugFrame {
    std::string function;
    int line = 0;
};
std::vector<DebugFrame> debug_backtrace();
// The line of the statement the program stands at (0 before the start).
int debug_line();
bool debug_started();
bool debug_line_has_statement(int line);
// Source lines of the program, from 1; empty past the last.
int debug_source_line_count();
std::string debug_source_line(int line);

// The picture shown, 64 lines of 128 characters: '.' white, 1 to 3 the
// greys, '#' black.
std::string debug_screen_text();
// The picture shown for a terminal: 32 lines of 128 cells, each the two
// pixels above each other as a half block in their shades.
std::string debug_screen_cells();
// The key matrix, each position's key code, and '*' on the ones the
// program's last test of them saw held.
std::string debug_keys_text();

// Reading commands while the program stands still (the host's
// host_stand_still).
void debug_stand_still(bool (*waiting)(void* context, int timeout_ms), void* context);

// Ctrl+C while the program runs: it stops at the next statement.
void debug_pause();

// `set`: a variable changed (debug_value_set) and kept in the run's
// history, so that the run stepped back over and replayed has it too.
bool debug_set(const std::string& text, std::string* error);

// Stepping backwards (a headless run only): to the statement before this
// one, over FRUNs, to the last breakpoint or watch change, to the statement
// after the previous DRAW. Returns only when it cannot (with *error); else
// the program stands at the new place, in a process of its own, and this
// one has left.
enum DebugBack {
    DEBUG_BACK_STEP,
    DEBUG_BACK_NEXT,
    DEBUG_BACK_CONTINUE,
    DEBUG_BACK_FRAME,
};
bool debug_back(DebugBack how, std::string* error);
// The steps (safe points) of the run so far.
uint64_t debug_steps();
