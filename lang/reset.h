// The language front end back to a fresh process's state, for the next
// program started in the same process (programs/system_programs.cpp).
#pragma once

// Everything the language front end keeps between calls as a fresh process
// has it: the run's values (run_state.h), the function and bitmap tables,
// the name tables, the heap and the diagnostics' state.
void lang_state_reset();
