// The state of the desktop host and the helpers its files share: settings,
// signals, time, captures, leaving and starting another program. Only the
// files of host/ that make up host.h include this.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/capture/gif_record.h"
#include "host/clock/clock.h"
#include "host/core/program_table.h"
#include "host/front/front_end.h"
#include "host/input/key_script.h"
#include "platform/display.h"
#include "platform/machine.h"

namespace host_state {

// Statements between two looks at the real clock (window and terminal).
constexpr int real_check_every = 64;
// Input and drawing are pumped at most this often.
constexpr uint64_t pump_every_us = 4000;
// The state a program hands to the one it starts (virtual clock, key
// script position), so a chain of programs plays one script and one time
// limit.
constexpr const char* resume_variable = "VUK_RESUME";
// The scale of a VUK_GIF recording when no window shows the picture.
constexpr int gif_default_scale = 4;

struct Host {
    bool started = false;
    bool finished = false;
    bool finish_ok = true;
    bool image_held = false;
    bool image_shared = false;  // the program gave the lock back while it waits
    std::string claim_failure;  // what the last failed take back said
    // What the last failed write-back said, until one succeeds: a program
    // that goes on with an unwritten image tries again at every chance, and
    // says the same reason once.
    std::string write_failure;
    std::string program;                           // what the title names
    const SystemProgramTable* programs = nullptr;  // may start in this process
    const FrontEnd* front = nullptr;               // null: headless
    bool front_open = false;
    // Headless for want of a display and a terminal (no VUK_DISPLAY): a wait
    // for a key ends the run once no key script has a key left to give.
    bool headless_by_default = false;
    uint32_t key_tests_in_a_row = 0;
    bool byte_loop = false;  // VUK_INTERP=bytes
    // Key script.
    KeyScript script;
    KeyPlayer player;
    // Headless time.
    uint64_t clock_us = 0;
    uint64_t limit_us = default_timeout_ms * 1000;
    uint64_t next_tick_us = 0;
    uint64_t next_event_us = 0;
    uint32_t seed = 0;
    // Real time.
    int countdown = real_check_every;
    uint64_t owed_us = 0;
    uint64_t sleep_until_us = 0;
    uint64_t next_pump_us = 0;
    // Captures.
    std::string text_path;
    std::string png_path;
    int frames = -1;  // the VUK_FRAMES log, from capture_open
    std::string frames_path;
    uint32_t frame_number = 0;
    bool have_frame = false;
    std::string gif_path;
    GifRecorder* gif = nullptr;
    uint8_t last_frame[plane_count][plane_bytes] = {};
    // Lines for standard error held back while the terminal shows the screen.
    std::string held_errors;
    // The console text on standard output ends inside a line (a question
    // waiting for its key).
    bool console_mid_line = false;
    // The file VUK_SOURCE named for the run (read_run_settings).
    std::string run_source_file;
};

extern Host host;
extern volatile sig_atomic_t pending_signal;
// Signals caught so far; a capture write gives up when one arrives.
extern volatile sig_atomic_t signals_caught;
// SIGUSR1, or a save of a watched file: the break key reads as held at its
// next test.
extern volatile sig_atomic_t break_requested;

// The front ends of this build, in the order a run that names none tries
// them (front_ends.cpp; the browser has its own).
struct FrontEndTable {
    const FrontEnd* const* front_ends = nullptr;
    int count = 0;
    const char* where = "";  // after "unknown front end 'X'": " in the browser"
};
extern const FrontEndTable front_end_table;

// settings.cpp
std::string env_text(const char* name);
[[noreturn]] void refuse(const std::string& reason);
[[noreturn]] void refuse_with(int status, const std::string& reason);
// The status of a program that cannot lock its image to write it back.
constexpr int image_lock_status = 5;
// The status of a program that gives up at its start because another holds
// the image (VUK_NO_WAIT=1).
constexpr int image_busy_status = 6;
uint64_t env_number(const char* name, uint64_t fallback, uint64_t max);
// VUK_DISPLAY: a front end of front_end_table by its name, none ("none") or,
// unset, the table's first default choice; null is headless.
const FrontEnd* choose_front_end(bool* explicit_choice);
// The first default choice after `after` in the table (null: from the
// start), or null.
const FrontEnd* next_default_front_end(const FrontEnd* after);
void read_palette();
// The machine's run_settings hook, read when vukrun starts a run of `zone`.
// VUK_ERROR_STATUS=1: an error report ends the run with the strict status.
// VUK_SOURCE=ZONE:LINES:FILE (set by `vuk run` and the watch): the
// diagnostic of an error in ZONE names FILE and leaves out the LINES lines
// put in front of its text; taken out of the environment once read, so that
// no program started later takes it for its own zone.
void read_run_settings(const char* zone, RunSettings* settings);
// VUK_TERM_PICTURE is checked whichever front end is used.
void read_term_picture();
// VUK_INTERP: true for "bytes", the byte loop alone (no statement budget).
bool read_byte_loop_choice();

// host_captures.cpp
void read_captures();
void check_gif();
void start_gif(bool carry_on);
void write_captures();
// The give-up test of capture writes: a signal has arrived since
// capture_watch_signals() was called.
void capture_watch_signals();
bool capture_signal_arrived();

// leaving.cpp
// A front end that draws on the terminal is open: lines for standard error
// wait until it has closed.
bool terminal_shown();
void report(const std::string& line);
bool finish(bool final_exit);
// As finish before starting another program in this process (`next`) or
// another run of a watch: everything written back, the front end left open.
// With `next`, an image that cannot be written stays held, in memory, for
// the next program.
void finish_keeping_front_end(bool next);
// A write-back that failed while the program goes on: said unless it is
// what the last failure said.
void report_write_failure(const std::string& error);
[[noreturn]] void leave(int status);
// Ends a program that has not begun: one line on standard error, the image
// unlocked and not written, the front end closed.
[[noreturn]] void leave_unstarted(const std::string& line, int status);
[[noreturn]] void leave_on_signal();
[[noreturn]] void leave_on_time_limit();
[[noreturn]] void leave_waiting_for_no_key();
// A line for standard error now, or held back while the terminal shows the
// screen.
void say(const std::string& line);
// Memory ran out (std::bad_alloc caught in host_main): "out of memory" on
// standard error and status 1. A program that was running is left as a
// signal leaves it, image and captures written; when even that runs out,
// the image is let go unwritten.
[[noreturn]] void leave_out_of_memory();
// Leaves after everything was written back (between two watched runs): the
// front end closed, the held lines shown.
[[noreturn]] void leave_written(int status);

// signals.cpp
void catch_signals();
void ignore_write_signals();

// safe_point.cpp
void headless_safe_point(SafePoint kind);
void real_safe_point(SafePoint kind);
// The statement budget and its bulk safe points (platform/machine.h).
uint32_t headless_statement_budget();
void headless_statements_passed(uint32_t count);
uint32_t real_statement_budget();
void real_statements_passed(uint32_t count);
uint64_t now_us();

// exec_start.cpp
// Takes up the clock and the key script's place from a VUK_RESUME text
// (empty: nothing); false with *error when the text does not fit.
bool resume_from(const std::string& text, std::string* error);
// Starts the program argv names: one of the system's programs in this
// process (throws ProgramSwitch once everything is written back), anything
// else by exec. Returns only when nothing was started.
void host_exec(const char* const* argv);

// The next program of this process, thrown from host_exec up to host_main,
// which runs it after the state of the one before has been reset.
struct ProgramSwitch {
    const SystemProgram* program = nullptr;
    std::vector<std::string> words;  // its arguments, words[0] the file
    std::string resume;              // as VUK_RESUME would hand it on
};

// watch.cpp: VUK_WATCH=FILE, the program run again on every save of FILE in
// this process, with the front end kept open.
// Before host_start: reads the setting for `program` (argv[1] the zone),
// watches FILE's folder and reads FILE; false when there is no watch. A
// folder that cannot be watched refuses the start.
bool watch_prepare(const SystemProgram& program, int argc, char** argv);
// After host_start: stores the text read for the first run (a text that
// could not be read or stored waits for the next save).
void watch_start();
bool watch_active();
// At the safe points where the front end is pumped (headless: at the tick):
// a save seen ends the run, by the break key where the program hears it,
// else (or when it has not ended a second later) from here.
void watch_safe_point();
// The run has ended (its exit, the time limit): everything written back,
// the front end left open, and the host goes on in host_main.
[[noreturn]] void watch_run_ended();
// Between two runs, in host_main: waits for a save (Ctrl+C, SIGINT, SIGTERM,
// SIGHUP, a closed window end the watch with status 0), then starts the
// host again and stores the new text; false when it could not be stored
// (said on standard error), and the watch waits again.
bool watch_next_run(const std::string& title);
// Thrown by watch_run_ended up to host_main.
struct WatchRunEnded {};
// Thrown at a safe point to start the running program again from its
// command line, recording (the record key, host/core/record_run.cpp).
struct RecordRestart {};

// host.cpp
// Starts the host again for the next program of this process: the title
// shown, the image read again, captures and time as a fresh process with
// VUK_RESUME set to `resume` has them.
void restart_program(const std::string& title, const std::string& resume);

}  // namespace host_state
