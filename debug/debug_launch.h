// `vuk debug`: vukrun's program run in this process under the debugger.
#pragma once

#include <string>

struct DebugLaunch {
    std::string zone;     // the program zone, stored already
    int lines_added = 0;  // the zone's lines in front of the user's file
    bool dap = false;     // the Debug Adapter Protocol, not the command line
};

// Runs vukrun on the zone with the debugger's command line in front of
// it; ends the process with the program's status.
[[noreturn]] void debug_launch(const DebugLaunch& launch);
