// The desktop host of one program: RAM image, front end, key script, time,
// captures, signals and program start. Every program's main() calls
// host_start first; from then on the machine hooks (platform/machine.h) are
// live and machine_exit writes everything back.
#pragma once

#include <cstdio>

#include "host/core/program_table.h"

// Reads the RAM image (a bad one: one line on stderr, exit status 2), picks
// the front end from VUK_DISPLAY, reads VUK_KEYS (a bad script: its line on
// stderr, exit status 2), fills the machine hooks and catches SIGINT,
// SIGTERM and SIGHUP; SIGPIPE and SIGXFSZ are ignored, so that a write they
// would stop fails with its reason instead.
void host_start(const char* program_name, int argc, char** argv);

// Everything a program does before it leaves or starts another: captures
// written, RAM image written back and unlocked, terminal restored, window
// closed. Safe to call more than once.
void host_finish();

// The program stands still while `waiting(context, timeout_ms)` is true (a
// debugger reading its commands; it waits at most timeout_ms for them, -1:
// as long as it likes). Meanwhile a visible front end is pumped, so its
// picture stays up and follows what the program has drawn, and a signal or
// the window closed ends the program as at a safe point. Afterwards the
// program's time goes on from where it stood, as after the help: nothing
// is made up for.
void host_stand_still(bool (*waiting)(void* context, int timeout_ms), void* context);

// The front end in use: "window", "term" or "none".
const char* host_front_end_name();

// The life of a program executable: registers the system's programs, answers
// --help and --version (alone on the command line, on standard output,
// status 0), then host_start and the program named `name`, and every program
// of the table that it starts through the drives, in this process. Ends the
// process; the result only keeps main() simple.
int host_main(const SystemProgramTable& table, const char* name, int argc, char** argv);

// The --help text of a program of the table: the usage line, what it is, and
// the settings every program takes.
void host_print_help(const SystemProgram& program, FILE* out);
