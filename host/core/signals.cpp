// SIGINT, SIGTERM and SIGHUP end the program at its next safe point; a
// second one before that ends it at once. SIGUSR1 presses the break key.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "host/core/private/host_state.h"

namespace host_state {

volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t signals_caught = 0;
volatile sig_atomic_t break_requested = 0;

namespace {

void on_signal(int number) {
    signals_caught = signals_caught + 1;
    if (pending_signal != 0) {
        // A second signal before the first was acted on: go at once.
        if (host.front != nullptr && host.front->emergency_restore != nullptr) {
            host.front->emergency_restore();
        }
        _exit(128 + number);
    }
    pending_signal = number;
    machine_attention = 1;
}

void on_break_request(int) {
    break_requested = 1;
}

}  // namespace

void catch_signals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    action.sa_handler = on_break_request;
    sigaction(SIGUSR1, &action, nullptr);
}

// A closed pipe on standard output, or a capture growing past the file-size
// limit (ulimit -f), must not kill the program before it has written its
// image back: the write fails instead (EPIPE, EFBIG), and the capture says
// why once and stops.
void ignore_write_signals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace host_state
