// The sixel picture in a real terminal: Debian's xterm as a VT340 on a
// virtual X server of the test's own, a program run in it, and a
// screenshot of the screen compared pixel by pixel with the program's
// headless capture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/png_read.h"
#include "tests/host/xvfb.h"
#include "tests/support/run.h"

namespace {

constexpr const char* xterm_path = "/usr/bin/xterm";
constexpr const char* import_path = "/usr/bin/import";
// The terminal's background, a colour the picture does not have.
constexpr int backdrop = 0xFF00FF;

long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Runs a program to its end with the environment given (and nothing on
// its standard input and output); its status.
int run_quietly(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args, envp;
        std::vector<std::string> words = argv, settings = env;
        for (std::string& word : words) args.push_back(word.data());
        for (std::string& setting : settings) envp.push_back(setting.data());
        args.push_back(nullptr);
        envp.push_back(nullptr);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int pixel(const PngImage& png, int x, int y) {
    const uint8_t* p = &png.pixels[static_cast<size_t>((y * png.width + x) * png.channels)];
    return png.channels >= 3 ? p[0] << 16 | p[1] << 8 | p[2] : p[0] << 16 | p[0] << 8 | p[0];
}

bool near(int a, int b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 3) return false;
    }
    return true;
}

// The picture in a screenshot: the box of pixels that are not the
// backdrop, each screen pixel a square of `scale`. Empty `why` when it is
// the capture's picture.
std::string compare(const PngImage& shot, const PngImage& capture, int* scale_out) {
    // The terminal's window: the box of the backdrop (the X screen around
    // it is black).
    int window_left = shot.width, window_top = shot.height, window_right = -1, window_bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (!near(pixel(shot, x, y), backdrop)) continue;
            window_left = std::min(window_left, x);
            window_right = std::max(window_right, x);
            window_top = std::min(window_top, y);
            window_bottom = std::max(window_bottom, y);
        }
    }
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = window_top; y <= window_bottom; ++y) {
        for (int x = window_left; x <= window_right; ++x) {
            if (near(pixel(shot, x, y), backdrop)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    int width = right - left + 1, height = bottom - top + 1;
    int scale = width / 128;
    if (scale < 1 || width != 128 * scale || height != 64 * scale) {
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height);
    }
    *scale_out = scale;
    if (capture.width < 128 || capture.height < 64) return "no capture";
    int capture_scale = capture.width / 128;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int want = pixel(capture, x / scale * capture_scale, y / scale * capture_scale);
            if (!near(pixel(shot, left + x, top + y), want)) {
                return "pixel " + std::to_string(x / scale) + "," + std::to_string(y / scale);
            }
        }
    }
    return "";
}

TEST(TermXterm, SixelPictureInXtermIsTheCapture) {
    if (access(xterm_path, X_OK) != 0) GTEST_SKIP() << "no " << xterm_path;
    if (access(import_path, X_OK) != 0) GTEST_SKIP() << "no " << import_path << " (ImageMagick)";
    Xvfb server;
    if (server.pid <= 0) GTEST_SKIP() << "no " << xvfb_path;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    TempDir dir;
    std::string program = std::string(VUK_SOURCE_DIR) + "/examples/hello.vuk";

    // Headless, the screen it waits on (#PAUS) is captured at the time limit.
    RunResult headless =
        run_program({"vuk", "run", program}, {{"VUK_RAM", dir.file("headless.img")},
                                              {"VUK_SCREEN_PNG", dir.file("capture.png")},
                                              {"VUK_TIMEOUT_MS", "20000"}});
    ASSERT_EQ(headless.status, 3) << headless.err;
    PngImage capture = png_read_file(dir.file("capture.png"));
    ASSERT_TRUE(capture.ok) << capture.error;

    // The same program in xterm, which the test ends once it has seen it.
    write_file(dir.file("run.sh"), "#!/bin/sh\nexec " + program_path("vuk") + " run " + program +
                                       " 2>" + dir.file("err.txt") + "\n");
    chmod(dir.file("run.sh").c_str(), 0755);
    std::string display = "DISPLAY=" + server.display;
    pid_t xterm = fork();
    if (xterm == 0) {
        std::string ram = "VUK_RAM=" + dir.file("ram.img");
        const char* env[] = {display.c_str(), ram.c_str(), "VUK_DISPLAY=term", "PATH=/usr/bin:/bin",
                             nullptr};
        execle(xterm_path, "xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
               "XTerm*numColorRegisters: 256", "-bg", "#ff00ff", "-fg", "#ff00ff", "-geometry",
               "100x40+0+0", "-e", dir.file("run.sh").c_str(), static_cast<char*>(nullptr), env);
        _exit(127);
    }
    ASSERT_GT(xterm, 0);
    std::string why = "no screenshot";
    int scale = 0;
    long end = now_ms() + 20000;
    while (now_ms() < end) {
        usleep(300000);
        if (run_quietly({import_path, "-window", "root", "PNG24:" + dir.file("shot.png")},
                        {display}) != 0) {
            continue;
        }
        PngImage shot = png_read_file(dir.file("shot.png"));
        if (!shot.ok) continue;
        why = compare(shot, capture, &scale);
        if (why.empty()) break;
    }
    kill(xterm, SIGTERM);
    waitpid(xterm, nullptr, 0);
    EXPECT_EQ(why, "") << dir.file("shot.png") << "\n" << read_file(dir.file("err.txt"));
    // 100 x 40 cells of 6 x 13 pixels: 600 pixels across, scale 4.
    EXPECT_EQ(scale, 4);
    if (const char* keep = std::getenv("VUK_TEST_KEEP_SHOT")) {
        write_file(keep, read_file(dir.file("shot.png")));
    }
}

}  // namespace
