/*
 * Starts and stops a private X server for a test and drives its windows by running xdotool as a
 * child process. Both kinds of child are forked with a pipe back to the parent: the server reports
 * its display number through it, xdotool its standard output. The display string found at start is
 * what callers pass to the xdotool functions. A window has to be found, and so focused, before
 * keys are sent without naming one.
 */
#include "tests/host/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

Xvfb::Xvfb() {
    if (access(xvfb_path, X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // The write end stays open across exec, so the server can be told its number as an
        // argument and write to it.
        std::string fd = std::to_string(fds[1]);
        execl(xvfb_path, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, a server that dies early gives end of file at once instead of
    // a 20 second wait.
    close(fds[1]);
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    // The number may arrive in pieces, and only the newline shows it is whole: "99\n" becomes
    // ":99".
    while (number.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos) display = ":" + number.substr(0, number.find('\n'));
}

// A server still starting may hold SIGTERM back for good: after ten seconds
// it is killed.
Xvfb::~Xvfb() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int waited = 0; waited < 10000; waited += 10) {
        // WNOHANG returns 0 while the server still runs; a match means it has ended and been
        // reaped.
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

namespace {

std::string xdotool_path() {
    for (const char* path : {"/usr/bin/xdotool", "/usr/local/bin/xdotool"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

}  // namespace

bool have_xdotool() {
    return !xdotool_path().empty();
}

bool xdotool(const std::string& display, const std::vector<std::string>& words, std::string* out) {
    std::string path = xdotool_path();
    if (path.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(fds[1], 1);
        dup2(null_fd, 2);
        std::vector<std::string> args = {path};
        args.insert(args.end(), words.begin(), words.end());
        // These pointers lead into the strings of args, which must not change from here to execv.
        std::vector<char*> argp;
        for (auto& arg : args) argp.push_back(arg.data());
        argp.push_back(nullptr);
        setenv("DISPLAY", display.c_str(), 1);
        execv(argp[0], argp.data());
        _exit(127);
    }
    close(fds[1]);
    // Output is drained before waitpid, since a child blocked on a full pipe would never exit.
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out != nullptr) *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string xdotool_vuk_window(const std::string& display, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        std::string found;
        if (xdotool(display, {"search", "--onlyvisible", "--name", "^VUK - "}, &found) &&
            !found.empty()) {
            // The search prints one id per line; the first is kept.
            std::string id = found.substr(0, found.find('\n'));
            xdotool(display, {"windowfocus", "--sync", id});
            return id;
        }
        usleep(100000);
    }
    return "";
}

std::vector<std::string> xdotool_taps(const std::string& key, int count, int hold_ms, int gap_ms) {
    std::vector<std::string> words;
    char hold[32], gap[32];
    // xdotool sleeps in seconds, so 50 ms becomes "0.050".
    std::snprintf(hold, sizeof hold, "%.3f", hold_ms / 1000.0);
    std::snprintf(gap, sizeof gap, "%.3f", gap_ms / 1000.0);
    for (int i = 0; i < count; ++i) {
        words.insert(words.end(), {"keydown", key, "sleep", hold, "keyup", key, "sleep", gap});
    }
    return words;
}
