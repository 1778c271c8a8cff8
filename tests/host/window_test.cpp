// The window front end on a virtual X server of its own (skipped where
// there is no Xvfb or the build has no SDL2).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/host/spawn.h"
#include "tests/support/run.h"

namespace {

constexpr const char* xvfb_path = "/usr/bin/Xvfb";

// Xvfb on a free display number, which it picks and reports itself.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    Xvfb() {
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
            std::string fd = std::to_string(fds[1]);
            execl(xvfb_path, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
            char buffer[16];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos)
            display = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

std::string pattern_text(int n) {
    std::string text;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) text += static_cast<char>('0' + (x / 8 + y + n) % 5);
        text += '\n';
    }
    return text;
}

#ifdef VUK_HAVE_SDL
constexpr bool have_window = true;
#else
constexpr bool have_window = false;
#endif

TEST(WindowFrontEnd, ShowsFramesAndEndsWithCaptures) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    Xvfb server;
    if (server.pid <= 0) GTEST_SKIP() << "no " << xvfb_path;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    TempDir dir;
    std::map<std::string, std::string> env = {{"VUK_DISPLAY", "window"},
                                              {"DISPLAY", server.display},
                                              {"VUK_RAM", dir.file("ram.img")},
                                              {"VUK_SCREEN_TEXT", dir.file("screen.txt")}};
    RunResult result = run_program({"host_probe", "front", "grey", "draw", "2", "wait", "200",
                                    "ungrey", "console", "bye", "wait", "100"},
                                   env);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "front window\nbye\n");
    EXPECT_EQ(read_file(dir.file("screen.txt")), pattern_text(2));

    // A signal takes the same way out with the window open.
    Spawned program = spawn_program({"host_probe", "grey", "draw", "3", "loop"}, env);
    ASSERT_TRUE(wait_for_output(program, "looping\n", 20000)) << program.err;
    kill(program.pid, SIGTERM);
    RunResult ended = finish_program(program, 20000);
    EXPECT_EQ(ended.status, 143);
    EXPECT_EQ(read_file(dir.file("screen.txt")), pattern_text(3));
}

TEST(WindowFrontEnd, UnreachableDisplayIsRefusedWhenAskedFor) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    TempDir dir;
    RunResult result = run_program(
        {"host_probe", "front"},
        {{"VUK_DISPLAY", "window"}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("vuk: cannot open a window", 0), 0u) << result.err;
    // Chosen by default, a window that cannot open gives way to headless.
    result =
        run_program({"host_probe", "front"},
                    {{"VUK_DISPLAY", ""}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "front none\n");
}

}  // namespace
