// `vuk debug`'s command line, in the manner of gdb: commands read with line
// editing and history (readline) while the program stands still, answers
// on standard output. The program's own console text goes to standard
// output as in any run; the debugger's lines never pass through the
// machine, so no capture of the program holds them.
#pragma once

#include "debug/debugger.h"

// The command line's side of the engine.
const DebugUi* debug_cli_ui();
