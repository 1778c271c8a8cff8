// `vuk debug --dap`: the Debug Adapter Protocol on standard input and
// output, for editors (VS Code, Neovim, Emacs) to drive the debugger with
// their own views. The protocol has standard output to itself: what the
// program writes to its console comes as output events, and what would go
// to standard output goes to standard error.
#pragma once

#include <string>

#include "debug/debugger.h"

struct DapLaunch {
    std::string program;       // a file, or a program zone
    std::string display = "";  // window, term or none ("" headless)
    std::string keys;          // a key script
    bool stop_on_entry = false;
};

// Takes standard output for the protocol and reads requests (initialize,
// and answers to anything else) until launch; false when the client went
// away first.
bool debug_dap_await_launch(DapLaunch* launch);
// Answers the launch request: false with the reason the program cannot be
// run, which ends the session.
void debug_dap_launch_answer(bool ok, const std::string& message);
// The adapter's side of the engine.
const DebugUi* debug_dap_ui();
