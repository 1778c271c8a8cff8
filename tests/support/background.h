// A real program running beside a test: started headless or on a pseudo
// terminal, its output read as it comes, keys typed, signals sent, and its
// end collected. For tests of programs that run at the same time.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct Background {
    pid_t pid = -1;
    int out_fd = -1;  // standard output (and, on a terminal, everything)
    int err_fd = -1;  // standard error; -1 on a terminal
    int terminal = -1;
    std::string out;
    std::string err;
    int status = -1;  // exit status or 128 + signal, once ended

    // Starts argv[0] (from build/bin) with the clean environment of
    // run_program plus `env`. On a terminal (a pty of 40 x 140), standard
    // input, output and error are the terminal; else input is /dev/null.
    Background(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               bool on_terminal = false);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Reads until standard error (standard output on a terminal) holds
    // `text` at or after `from`, or `timeout_ms` passes.
    bool wait_for_err(const std::string& text, int timeout_ms = 20000, size_t from = 0);
    bool wait_for_out(const std::string& text, int timeout_ms = 20000, size_t from = 0);
    // Reads what comes for `ms` (a terminal must be read, or the program
    // blocks once its output fills it).
    void drain(int ms);
    // Types bytes on the terminal.
    void type(const std::string& bytes) const;
    // Whether the program still runs (collects its end if not).
    bool running();
    // Sends a signal, then waits for the end (killing it after timeout_ms).
    int stop(int signal_number, int timeout_ms = 20000);
    // Waits for the end (killing it after timeout_ms); the exit status.
    int finish(int timeout_ms = 20000);

  private:
    void read_some(int timeout_ms);
};

long monotonic_ms();
