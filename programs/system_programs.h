// The system's programs by name, with their entry functions and --help texts,
// and the reset that gives the next program fresh state. Every program
// executable registers this table with its host.
#pragma once

#include "host/core/program_table.h"

extern const SystemProgramTable system_program_table;

// platform/, lang/, interp/ and spredit/ back to a fresh process's state
// (the shell and the runner keep nothing between calls of their own).
void system_state_reset();
