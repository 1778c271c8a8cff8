// The terminal across a chain of programs: the shell starts a program that
// comes back to it, on a pseudo-terminal, and the terminal is set up once
// and given back once (no program start leaves the alternate screen).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TermChain, OneTerminalSetUpFromShellToProgramAndBack) {
    VukImage image;
    ASSERT_TRUE(image.put("GAME",
                          "VUK:\n#FNCT MAIN\n#CLRS\n#TEXT .4 .4 \"Here\" .3\n#DRAW\n"
                          "#PAUS\n#FEND\n"));
    ProgramLaunch launch;
    program_launch_prepare(
        {"vukmenu"},
        {{"VUK_DISPLAY", "term"},
         {"TERM", "xterm-256color"},
         {"VUK_RAM", image.ram},
         {"VUK_KEYS", image.keys("wait 500\ntap EXE\nwait 1000\ntap EXE\nwait 500\ntap ESC\n")}},
        &launch);
    int master = -1;
    pid_t pid = program_launch_on_terminal(launch, 40, 140, &master);
    ASSERT_GT(pid, 0);
    std::string out;
    bool timed_out = false;
    for (;;) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 20000) <= 0) {
            timed_out = true;
            break;
        }
        char buffer[8192];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    if (timed_out) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(image.has("~GAME")) << "the program ran";
    EXPECT_EQ(count(out, "\x1b[?1049h"), 1) << "the alternate screen entered once";
    EXPECT_EQ(count(out, "\x1b[?1049l"), 1) << "and left once, at the end";
    EXPECT_GT(count(out, "\xe2\x96\x80"), 0) << "the picture was drawn";
}

}  // namespace
