/*
 * Runs a child program and gathers its output while a test waits on it. The constructor starts the
 * child on pipes or a terminal, and the waiting methods loop over read_some, which moves whatever
 * has arrived into out and err. A negative status means that the end has not been collected yet;
 * running and finish set it once, and no signal is sent after that.
 */
#include "tests/support/background.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/support/run.h"

// The monotonic clock keeps deadlines right when the system time is changed.
long monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

Background::Background(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, bool on_terminal) {
    ProgramLaunch launch;
    std::map<std::string, std::string> all = env;
    // A default only: a TERM given by the caller wins.
    if (on_terminal && all.count("TERM") == 0) all["TERM"] = "xterm-256color";
    program_launch_prepare(argv, all, &launch);
    if (on_terminal) {
        pid = program_launch_on_terminal(launch, 40, 140, &terminal);
        // Both names hold the same descriptor, so the destructor closes it through out_fd alone.
        out_fd = terminal;
        return;
    }
    pid = program_launch_piped(launch, &out_fd, &err_fd);
}

Background::~Background() {
    // A test that returns early on a failed assertion leaves no process or zombie behind.
    if (status < 0 && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
}

void Background::read_some(int timeout_ms) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (out_fd < 0 && err_fd < 0) {
        // With nothing left to read, sleeping keeps the callers' loops from spinning.
        usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return;
    }
    // poll skips negative descriptors, so a stream that has closed can stay in the array.
    if (poll(fds, 2, timeout_ms) <= 0) return;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[8192];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        // A reference to the member, because fds holds only copies and the close must be
        // remembered.
        int& fd = i == 0 ? out_fd : err_fd;
        if (n <= 0) {
            close(fd);
            fd = -1;
        } else {
            (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
        }
    }
}

bool Background::wait_for_out(const std::string& text, int timeout_ms, size_t from) {
    long end = monotonic_ms() + timeout_ms;
    while (out.size() < from || out.find(text, from) == std::string::npos) {
        long left = end - monotonic_ms();
        if (left <= 0) return false;
        // Once the stream is closed and the child has ended, no more text can come, so the wait
        // fails before its timeout.
        if (out_fd < 0 && !running()) return false;
        // Short slices of at most 50 ms let the loop notice the child's end.
        read_some(static_cast<int>(left < 50 ? left : 50));
    }
    return true;
}

bool Background::wait_for_err(const std::string& text, int timeout_ms, size_t from) {
    if (terminal >= 0) return wait_for_out(text, timeout_ms, from);
    long end = monotonic_ms() + timeout_ms;
    while (err.size() < from || err.find(text, from) == std::string::npos) {
        long left = end - monotonic_ms();
        if (left <= 0) return false;
        if (err_fd < 0 && !running()) return false;
        read_some(static_cast<int>(left < 50 ? left : 50));
    }
    return true;
}

void Background::drain(int ms) {
    long end = monotonic_ms() + ms;
    // read_some returns as soon as data arrives, so the remaining time is worked out again after
    // each read.
    for (long left = ms; left > 0; left = end - monotonic_ms()) read_some(static_cast<int>(left));
}

void Background::type(const std::string& bytes) const {
    if (terminal >= 0 && write(terminal, bytes.data(), bytes.size()) < 0) return;
}

bool Background::running() {
    if (status >= 0) return false;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return true;
    // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
}

int Background::stop(int signal_number, int timeout_ms) {
    // running collects a child that has already ended, so its pid, which the system may reuse,
    // gets no signal.
    if (running()) kill(pid, signal_number);
    return finish(timeout_ms);
}

int Background::finish(int timeout_ms) {
    long end = monotonic_ms() + timeout_ms;
    while (running()) {
        if (monotonic_ms() > end) {
            kill(pid, SIGKILL);
            int raw = 0;
            waitpid(pid, &raw, 0);
            status = 128 + SIGKILL;
            break;
        }
        // Reading while waiting keeps a child with much output from blocking on a full pipe and
        // never ending.
        read_some(10);
    }
    // What is left in the pipes (a terminal ends with EIO).
    for (int i = 0; i < 100 && (out_fd >= 0 || err_fd >= 0); ++i) read_some(10);
    return status;
}
