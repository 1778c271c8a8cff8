/*
 * Runs a program on a pseudo terminal and plays the terminal's side of the talk. Output passes
 * through read_for, which gathers it in out and answers the keyboard queries found there; the
 * waiting, typing and finishing methods call it so that the program keeps being served. The free
 * functions at the end build key sequences to pass to type or taps.
 */
#include "tests/host/pty_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/support/run.h"

namespace {

long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

constexpr const char* keyboard_query = "\x1b[?u";
constexpr const char* keyboard_request = "\x1b[>15u";

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, TermKind term_kind)
    : kind(term_kind) {
    std::map<std::string, std::string> all = env;
    // Set after the copy of env, so these two win over the caller's values.
    all["VUK_DISPLAY"] = "term";
    all["TERM"] = "xterm-256color";
    ProgramLaunch launch;
    program_launch_prepare(argv, all, &launch);
    pid = program_launch_on_terminal(launch, 40, 140, &master);
}

PtyProgram::~PtyProgram() {
    // After finish the child is already reaped and its pid may belong to another process, so it
    // must not be signalled.
    if (!ended && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

bool PtyProgram::read_for(int ms, const std::string& text, size_t from) {
    long end = now_ms() + ms;
    for (;;) {
        // Every query is answered, as a terminal would: the protocol's
        // flags first when it has them, then the device attributes.
        size_t at = 0;
        size_t seen = 0;
        // The search restarts at the beginning of out on each pass, so a query split between two
        // reads is still found. The step of 4 is the query's length.
        while ((at = out.find(keyboard_query, at)) != std::string::npos) {
            ++seen;
            at += 4;
        }
        // queries_answered lasts across calls, so a query counted once gets no second answer. A
        // failed write leaves the count alone, and the next pass tries again.
        for (; queries_answered < seen; ++queries_answered) {
            std::string answer = kind == TermKind::protocol ? "\x1b[?0u" : "";
            answer += "\x1b[?62;22c";
            if (write(master, answer.data(), answer.size()) < 0) break;
        }
        if (!text.empty() && out.find(text, from) != std::string::npos) return true;
        long left = end - now_ms();
        // Running out of time is success when no text was asked for. The text is looked for first,
        // so output already held counts even with ms at 0.
        if (left <= 0 || master < 0) return text.empty();
        pollfd fd = {master, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left is worked out
        // anew.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[8192];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            // The program is gone (EIO once the last writer closed).
            return !text.empty() && out.find(text, from) != std::string::npos;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool PtyProgram::wait_keyboard(int timeout_ms) {
    if (!read_for(timeout_ms, keyboard_query)) return false;
    read_for(1);  // the answer goes out
    if (kind == TermKind::protocol) return read_for(timeout_ms, keyboard_request);
    return true;
}

void PtyProgram::type(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) < 0) return;
    read_for(1);
}

void PtyProgram::taps(const std::string& press, const std::string& release, int count, int hold_ms,
                      int gap_ms) {
    for (int i = 0; i < count; ++i) {
        type(press);
        read_for(hold_ms);
        if (kind == TermKind::protocol) type(release);
        read_for(gap_ms);
    }
}

int PtyProgram::finish(int timeout_ms) {
    long end = now_ms() + timeout_ms;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now_ms() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Reading between the checks keeps the program from blocking on a full terminal buffer
        // before it can exit.
        read_for(20);
    }
    read_for(20);
    ended = true;
    // An exit status of 3 gives 3; death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Code 97 with event 3 gives ESC [97;1:3u.
std::string protocol_key(int code, int event) {
    return "\x1b[" + std::to_string(code) + ";1:" + std::to_string(event) + "u";
}

std::string protocol_legacy(char final, int event) {
    return "\x1b[1;1:" + std::to_string(event) + final;
}

std::string protocol_tilde(int number, int event) {
    return "\x1b[" + std::to_string(number) + ";1:" + std::to_string(event) + "~";
}
