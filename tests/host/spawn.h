// Running a program in the background from a test: start it headless (as
// run_program does), read its output as it comes, signal it, collect it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"

struct Spawned {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string out;
    std::string err;
};

// Starts argv[0] (from build/bin) with a clean environment plus `env`
// (VUK_DISPLAY=none unless `env` sets it); standard input is /dev/null.
Spawned spawn_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env);
// Reads standard output until it holds `text` (true) or `timeout_ms` passes.
bool wait_for_output(Spawned& program, const std::string& text, int timeout_ms);
// Reads everything left and waits for the end: the exit status, or 128 +
// signal. Kills the program if it has not ended within `timeout_ms`.
RunResult finish_program(Spawned& program, int timeout_ms);
