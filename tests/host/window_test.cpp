// The window front end on a virtual X server of its own (skipped where
// there is no Xvfb or the build has no SDL2). Keys are pushed through the
// window's own event queue (window_test_key), so they take the real way
// from SDL events to the key matrix and the window's commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/gif_read.h"
#include "tests/host/png_read.h"
#include "tests/host/probe_output.h"
#include "tests/host/spawn.h"
#include "tests/host/xvfb.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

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
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // Chosen by default, a window that cannot open gives way to headless.
    result =
        run_program({"host_probe", "front"},
                    {{"VUK_DISPLAY", ""}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "front none\n");
}

// The libraries a running program has mapped (its /proc/PID/maps).
std::string mapped_files(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What ldd says a program links.
std::string ldd_of(const std::string& path) {
    std::string out;
    FILE* pipe = popen(("ldd '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Only the window module links SDL2: no program does, and a headless or
// terminal run never maps it; a window run maps the module and SDL2.
TEST(WindowModule, LoadedOnlyWhenAWindowOpens) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    for (const char* name : {"vuk", "vukrun", "vukmenu", "vukmenu1", "vukspred"}) {
        std::string linked = ldd_of(program_path(name));
        if (linked.find("not a dynamic") != std::string::npos) continue;  // a static build
        EXPECT_EQ(linked.find("libSDL2"), std::string::npos) << name << ":\n" << linked;
    }
    EXPECT_NE(ldd_of(program_path("vuk-window.so")).find("libSDL2"), std::string::npos);

    TempDir dir;
    for (const char* display : {"none", "term"}) {
        SCOPED_TRACE(display);
        std::map<std::string, std::string> env = {{"VUK_DISPLAY", display},
                                                  {"VUK_RAM", dir.file("ram.img")}};
        Spawned program = spawn_program({"host_probe", "loop"}, env);
        if (std::string(display) == "term") {
            // Without a terminal it is refused before anything is loaded.
            RunResult ended = finish_program(program, 20000);
            EXPECT_EQ(ended.status, 2);
            continue;
        }
        ASSERT_TRUE(wait_for_output(program, "looping\n", 20000)) << program.err;
        std::string maps = mapped_files(program.pid);
        kill(program.pid, SIGTERM);
        finish_program(program, 20000);
        EXPECT_NE(maps.find("host_probe"), std::string::npos);
        EXPECT_EQ(maps.find("SDL2"), std::string::npos) << maps;
        EXPECT_EQ(maps.find("vuk-window"), std::string::npos) << maps;
    }

    Xvfb server;
    if (server.pid <= 0) GTEST_SKIP() << "no " << xvfb_path;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    Spawned program = spawn_program(
        {"host_probe", "front", "loop"},
        {{"VUK_DISPLAY", "window"}, {"DISPLAY", server.display}, {"VUK_RAM", dir.file("ram.img")}});
    ASSERT_TRUE(wait_for_output(program, "looping\n", 20000)) << program.err;
    std::string maps = mapped_files(program.pid);
    kill(program.pid, SIGTERM);
    RunResult ended = finish_program(program, 20000);
    EXPECT_EQ(ended.out, "front window\nlooping\n");
    EXPECT_NE(maps.find("vuk-window.so"), std::string::npos) << maps;
    EXPECT_NE(maps.find("libSDL2"), std::string::npos) << maps;
}

// Each program finds in itself what the module takes from it: the window
// opens on SDL's display-less driver and the program ends as usual.
TEST(WindowModule, EveryProgramLoadsIt) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    TempDir dir;
    write_file(dir.file("trivial.vuk"), "VUK:\n#FNCT MAIN\n#FEND\n");
    ASSERT_EQ(run_program({"vuk", "put", "TRIVIAL", dir.file("trivial.vuk")},
                          {{"VUK_RAM", dir.file("ram.img")}})
                  .status,
              0);
    write_file(dir.file("esc.keys"), "wait 200\ntap ESC\n");
    write_file(dir.file("f3.keys"), "wait 200\ntap F3\n");
    struct Case {
        std::vector<std::string> argv;
        const char* keys;
    };
    const Case cases[] = {{{"vukrun", "TRIVIAL"}, "esc.keys"},
                          {{"vukmenu"}, "esc.keys"},
                          {{"vukmenu1"}, "esc.keys"},
                          {{"vukspred"}, "f3.keys"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        RunResult result = run_program(c.argv, {{"VUK_DISPLAY", "window"},
                                                {"SDL_VIDEODRIVER", "dummy"},
                                                {"VUK_KEYS", dir.file(c.keys)},
                                                {"VUK_RAM", dir.file("ram.img")}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
}

// A program without the module beside it: a window asked for by name ends
// with one line, a default one gives way to headless, saying so.
TEST(WindowModule, MissingModule) {
    TempDir dir;
    std::string copy = dir.file("host_probe");
    write_file(copy, read_file(program_path("host_probe")));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    RunResult result = run_program(
        {copy, "front"},
        {{"VUK_DISPLAY", "window"}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    std::string line = have_window ? "vuk: cannot open a window: the window module "
                                     "vuk-window.so is neither in " +
                                         dir.path + "/ nor in " + dir.path + "/../lib/vuk/\n"
                                   : "vuk: cannot open a window: this build has no window "
                                     "front end (it was built without SDL2)\n";
    EXPECT_EQ(result.err, line);
    result =
        run_program({copy, "front"},
                    {{"VUK_DISPLAY", ""}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "front none\n");
    // Without a terminal either, the run says it goes on headless, and why.
    std::string reason = line.substr(std::string("vuk: cannot open a window: ").size());
    reason.pop_back();
    if (!have_window) reason = "this build has none: it was built without SDL2";
    EXPECT_EQ(result.err, "vuk: no window (" + reason +
                              ") and no terminal: running headless, for at most 600 s of the "
                              "program's time (VUK_TIMEOUT_MS; VUK_DISPLAY=none to choose "
                              "headless)\n");
}

// Installed, the module lies in lib/vuk beside the programs' bin folder: a
// program there loads it (and then finds no X server at :9999).
TEST(WindowModule, FoundInTheInstalledPlace) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("lib").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("lib/vuk").c_str(), 0755), 0);
    std::string copy = dir.file("bin/host_probe");
    write_file(copy, read_file(program_path("host_probe")));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    write_file(dir.file("lib/vuk/vuk-window.so"), read_file(program_path("vuk-window.so")));
    RunResult result = run_program(
        {copy, "front"},
        {{"VUK_DISPLAY", "window"}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.find("is neither in"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("vuk: cannot open a window: ", 0), 0u) << result.err;
}

// One Xvfb for the tests below; each runs the probe in a folder of its own,
// which is also its home, so the screenshots and recordings land in its
// Pictures/vuk.
class WindowKeys : public ::testing::Test {
  protected:
    static Xvfb* server;
    // No server for a build without the window: every test skips.
    static void SetUpTestSuite() { server = have_window ? new Xvfb : nullptr; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!have_window) GTEST_SKIP() << "built without SDL2";
        if (server->pid <= 0) GTEST_SKIP() << "no " << xvfb_path;
        ASSERT_FALSE(server->display.empty()) << "Xvfb did not start";
        env = {{"VUK_DISPLAY", "window"},
               {"DISPLAY", server->display},
               {"VUK_RAM", dir.file("ram.img")},
               {"VUK_SCREEN_TEXT", dir.file("screen.txt")},
               {"HOME", dir.path}};
    }
    RunResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"host_probe", "cd", dir.path};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, env);
    }
    TempDir dir;
    std::map<std::string, std::string> env;
};

Xvfb* WindowKeys::server = nullptr;

// The paths after `what` in the lines of standard error, in order.
std::vector<std::string> saved_paths(const std::string& err, const std::string& what) {
    std::vector<std::string> paths;
    for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) {
        size_t start = at + what.size();
        size_t end = err.find_first_of(" \n", start);
        paths.push_back(err.substr(start, end - start));
    }
    return paths;
}

// Pixel (x, y) of the 128 x 64 screen in a screenshot at `scale`.
uint32_t shot_rgb(const PngImage& png, int scale, int x, int y) {
    size_t at = (static_cast<size_t>(y * scale + scale - 1) * static_cast<size_t>(png.width) +
                 static_cast<size_t>(x * scale + scale - 1)) *
                3;
    return static_cast<uint32_t>(png.pixels[at]) << 16 | png.pixels[at + 1] << 8 |
           png.pixels[at + 2];
}

TEST_F(WindowKeys, ScaleKeysAndScreenshots) {
    RunResult result =
        run({"grey",   "draw",   "1",      "wait",   "300",          "winkey", "F12",    "winkey",
             "Ctrl+2", "wait",   "300",    "winkey", "F12",          "winkey", "Ctrl+-", "wait",
             "300",    "winkey", "F12",    "winkey", "Ctrl+Keypad+", "wait",   "300",    "winkey",
             "F12",    "winkey", "Ctrl+=", "wait",   "300",          "winkey", "F12",    "winkey",
             "F11",    "wait",   "500",    "winkey", "F12",          "winkey", "F11",    "wait",
             "500",    "winkey", "F12"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shots = saved_paths(result.err, "vuk: screenshot saved to ");
    ASSERT_EQ(shots.size(), 7u) << result.err;
    // 800 x 600 holds scale 6 at most; then 2, 1, 2, 3; full screen at 6 and
    // back to 3.
    const int scales[] = {6, 2, 1, 2, 3, 6, 3};
    const uint32_t grey[5] = {0xFFFFFF, 0xBFBFBF, 0x7F7F7F, 0x3F3F3F, 0x000000};
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(shots[i]);
        EXPECT_EQ(shots[i].rfind(dir.path + "/Pictures/vuk/vuk-", 0), 0u);
        EXPECT_EQ(shots[i].substr(shots[i].size() - 4), ".png");
        EXPECT_EQ(std::count(shots.begin(), shots.end(), shots[i]), 1) << "name used twice";
        PngImage png = png_read_file(shots[i]);
        ASSERT_TRUE(png.ok) << png.error;
        ASSERT_EQ(png.channels, 3);
        EXPECT_EQ(png.width, 128 * scales[i]);
        ASSERT_EQ(png.height, 64 * scales[i]);
        for (int y = 0; y < 64; y += 7) {
            for (int x = 0; x < 128; x += 3) {
                ASSERT_EQ(shot_rgb(png, scales[i], x, y), grey[(x / 8 + y + 1) % 5])
                    << x << "," << y;
            }
        }
    }
}

// The shots folder: the pictures folder of user-dirs.dirs, or VUK_SHOTS
// (relative to the current folder); made when missing.
TEST_F(WindowKeys, ShotsFolder) {
    write_file(dir.file("user-dirs.dirs"),
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    env["XDG_CONFIG_HOME"] = dir.path;
    RunResult result = run({"grey", "draw", "1", "wait", "200", "winkey", "F12"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shots = saved_paths(result.err, "vuk: screenshot saved to ");
    ASSERT_EQ(shots.size(), 1u) << result.err;
    EXPECT_EQ(shots[0].rfind(dir.path + "/Bilder/vuk/vuk-", 0), 0u) << shots[0];
    EXPECT_TRUE(png_read_file(shots[0]).ok);

    env["VUK_SHOTS"] = "shots/here";
    result = run({"grey", "draw", "1", "wait", "200", "winkey", "F12"});
    ASSERT_EQ(result.status, 0) << result.err;
    shots = saved_paths(result.err, "vuk: screenshot saved to ");
    ASSERT_EQ(shots.size(), 1u) << result.err;
    EXPECT_EQ(shots[0].rfind(dir.path + "/shots/here/vuk-", 0), 0u) << shots[0];
    EXPECT_TRUE(png_read_file(shots[0]).ok);

    // A folder that cannot be made: the message says so, the program goes on.
    write_file(dir.file("plain"), "");
    env["VUK_SHOTS"] = dir.file("plain");
    result = run({"grey", "draw", "1", "wait", "200", "winkey", "F12", "console", "on"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "on\n");
    EXPECT_EQ(result.err.rfind("vuk: screenshot not saved: " + dir.file("plain") + ": ", 0), 0u)
        << result.err;
}

// Under a file-size limit of 512 bytes neither a screenshot nor a recording
// fits: each says why in one line, and no part of either file stays.
TEST_F(WindowKeys, AScreenshotOrRecordingThatCannotBeWrittenLeavesNoFile) {
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     "ulimit -f 1; exec \"$@\"",
                                     "sh",
                                     program_path("host_probe"),
                                     "cd",
                                     dir.path,
                                     "grey",
                                     "draw",
                                     "1",
                                     "wait",
                                     "300",
                                     "winkey",
                                     "F12"};
    bool gif = false;
#ifdef VUK_HAVE_GIF
    gif = true;
    argv.insert(argv.end(), {"winkey", "F9", "draw", "2", "wait", "200", "draw", "3", "wait", "200",
                             "winkey", "F9"});
#endif
    RunResult result = run_program(argv, env);
    std::string shots = dir.path + "/Pictures/vuk/";
    // The line that begins with `start`, without its line end.
    auto line = [&](const std::string& start) {
        size_t at = result.err.find(start);
        return at == std::string::npos ? "" : result.err.substr(at, result.err.find('\n', at) - at);
    };
    std::string shot = line("vuk: screenshot not saved: " + shots);
    EXPECT_EQ(shot.substr(shot.size() < 20 ? 0 : shot.size() - 20), ".png: File too large")
        << result.err;
    if (gif) {
        std::string recording = line("vuk: recording not saved: " + shots);
        EXPECT_EQ(recording.substr(recording.size() < 20 ? 0 : recording.size() - 20),
                  ".gif: File too large")
            << result.err;
    }
    EXPECT_EQ(result.err.find("libpng"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(shots));
}

TEST_F(WindowKeys, ScreenshotInTheLcdPalette) {
    env["VUK_PALETTE"] = "lcd";
    RunResult result = run({"grey", "draw", "0", "wait", "300", "winkey", "F12"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shots = saved_paths(result.err, "vuk: screenshot saved to ");
    ASSERT_EQ(shots.size(), 1u) << result.err;
    PngImage png = png_read_file(shots[0]);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(shot_rgb(png, 6, 0, 0), 0xC4CFA1u);   // level 0
    EXPECT_EQ(shot_rgb(png, 6, 32, 0), 0x1C2618u);  // level 4
    // The capture keeps the exact levels.
    EXPECT_EQ(read_file(dir.file("screen.txt")), pattern_text(0));
}

// The window's close button (WM_DELETE_WINDOW, as a window manager sends
// it) ends a run as SIGTERM does: image written, "~VUKTMP~" deleted.
TEST_F(WindowKeys, TheCloseButtonEndsARunWithoutItsTemporaryZone) {
    if (access(program_path("x_close").c_str(), X_OK) != 0) GTEST_SKIP() << "no x_close (no X11)";
    VukImage image;
    ASSERT_TRUE(image.put("WAITER", "VUK:\r#FNCT MAIN\r#WKEY %A\r#FEND\r"));
    std::map<std::string, std::string> run_env = env;
    run_env["VUK_RAM"] = image.ram;
    run_env["VUK_FRAMES"] = image.dir.file("frames.txt");
    Spawned program = spawn_program({"vukrun", "WAITER"}, run_env);
    // The banner is the first frame: the run has made its zones.
    for (int i = 0; i < 2000 && read_file(image.dir.file("frames.txt")).empty(); ++i) usleep(5000);
    ASSERT_FALSE(read_file(image.dir.file("frames.txt")).empty()) << "vukrun did not start";
    bool sent = false;
    for (int i = 0; i < 200 && !sent; ++i) {
        sent = run_program({"x_close", "VUK - "}, {{"DISPLAY", server->display}}).status == 0;
        if (!sent) usleep(20000);
    }
    ASSERT_TRUE(sent) << "no window named VUK - ...";
    RunResult ended = finish_program(program, 20000);
    EXPECT_EQ(ended.status, 143) << ended.err;
    EXPECT_FALSE(image.has("~VUKTMP~")) << image.ls();
    EXPECT_TRUE(image.has("~WAITER"));
}

// The window's keys act on the window alone; the same PC keys without Ctrl
// are matrix keys. (The help's keys stop the program, so they are pressed
// from outside, below.)
TEST_F(WindowKeys, WindowKeysNeverReachTheMatrix) {
    struct Case {
        const char* key;
        const char* position;
        const char* seen;  // the key test of `position`, then the key code read
    };
    // Toggles come in pairs, so that the window is as it was after each.
    const Case cases[] = {
        {"Ctrl+1", "1,6", "0 0"},   {"Ctrl+8", "2,5", "0 0"},       {"Ctrl+=", "2,3", "0 0"},
        {"Ctrl+-", "2,2", "0 0"},   {"Ctrl+Keypad+", "2,3", "0 0"}, {"Ctrl+Keypad-", "2,2", "0 0"},
        {"Ctrl+G", "5,2", "0 0"},   {"Ctrl+G", "5,2", "0 0"},       {"F9", "0,0", "0 0"},
        {"F9", "0,0", "0 0"},       {"F11", "0,0", "0 0"},          {"F11", "0,0", "0 0"},
        {"F12", "0,0", "0 0"},      {"1", "1,6", "1 91"},           {"=", "2,3", "1 81"},
        {"Keypad+", "2,3", "1 81"}, {"-", "2,2", "1 85"},           {"Keypad-", "2,2", "1 85"},
        {"H", "6,6", "1 41"},       {"Ctrl+C", "0,0", "1 65"},
    };
    std::vector<std::string> args = {"grey", "draw", "1", "wait", "200"};
    std::string expected;
    for (const Case& c : cases) {
        for (const char* word :
             {"windown", c.key, "keys", c.position, "1", "read", "1", "winup", c.key}) {
            args.push_back(word);
        }
        std::string seen = c.seen;
        expected += std::string("keys ") + c.position + ": " + seen.substr(0, 1) + "\n";
        expected += "read: " + seen.substr(2) + "\n";
    }
    RunResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

// Reads the program's output until it holds `text` after `from`.
bool wait_for_output_after(Spawned& program, const std::string& text, size_t from, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        if (program.out.find(text, from) != std::string::npos) return true;
        wait_for_output(program, "\x01never\x01", 50);
    }
    return program.out.find(text, from) != std::string::npos;
}

// The help, opened and closed with real keys (it stops the program, which
// therefore cannot press them itself): while it is open the program stands
// still, so its `until` runs out only after the help has closed; the key
// pressed meanwhile never reaches it; the picture is left as it was.
TEST_F(WindowKeys, HelpOverlayStopsTheProgramAndTakesTheKeys) {
    if (!have_xdotool()) GTEST_SKIP() << "no xdotool";
    struct Round {
        const char* open;
        const char* close;
        int budget_ms;  // of the `until` that the help interrupts
    };
    const Round rounds[] = {
        {"F10", "Escape", 3000}, {"ctrl+h", "ctrl+h", 1500}, {"F10", "F10", 1500}};
    std::vector<std::string> argv = {"host_probe", "cd",   dir.path, "grey",   "draw",
                                     "2",          "wait", "100",    "winkey", "F12"};
    for (const Round& round : rounds) {
        for (const std::string& word :
             {std::string("console"), std::string("round"), std::string("until"),
              std::string("3,3"), std::to_string(round.budget_ms)}) {
            argv.push_back(word);
        }
    }
    for (const char* word : {"console", "after", "until", "3,3", "20000"}) argv.push_back(word);
    Spawned program = spawn_program(argv, env);
    std::string id = xdotool_vuk_window(server->display);
    ASSERT_FALSE(id.empty()) << "no window";
    size_t from = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.open);
        ASSERT_TRUE(wait_for_output_after(program, "round\n", from, 20000)) << program.err;
        from = program.out.find("round\n", from) + 6;
        ASSERT_TRUE(xdotool(server->display, {"key", round.open}));
        std::vector<std::string> keys = xdotool_taps("q", 1, 50, 50);
        if (&round == &rounds[0]) keys.insert(keys.end(), {"key", "F12"});
        ASSERT_TRUE(xdotool(server->display, keys));
        usleep(static_cast<useconds_t>(round.budget_ms + 1000) * 1000);
        EXPECT_FALSE(wait_for_output_after(program, "held", from, 10))
            << "the program ran on under the help";
        ASSERT_TRUE(xdotool(server->display, {"key", round.close}));
        ASSERT_TRUE(wait_for_output_after(program, "not held 3,3\n", from, 20000))
            << program.out.substr(from);
        from = program.out.find("not held 3,3\n", from);
    }
    ASSERT_TRUE(wait_for_output_after(program, "after\n", from, 20000));
    from = program.out.find("after\n", from);
    ASSERT_TRUE(xdotool(server->display, xdotool_taps("q", 1, 50, 50)));
    ASSERT_TRUE(wait_for_output_after(program, "\nheld 3,3\n", from, 20000))
        << program.out.substr(from);
    RunResult result = finish_program(program, 20000);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shots = saved_paths(result.err, "vuk: screenshot saved to ");
    ASSERT_EQ(shots.size(), 2u) << result.err;
    EXPECT_EQ(read_file(shots[0]), read_file(shots[1])) << "the help changed the picture";
    EXPECT_EQ(read_file(dir.file("screen.txt")), pattern_text(2));
}

// PageDown and PageUp reach the tick hook as the contrast keys, one step a
// press, and every step shows.
TEST_F(WindowKeys, ContrastKeysChangeTheShades) {
    RunResult result =
        run({"hook",    "grey",    "draw",     "0",      "wait",     "300",    "winkey",
             "F12",     "windown", "PageDown", "winup",  "PageDown", "winkey", "F12",
             "windown", "PageUp",  "winup",    "PageUp", "winkey",   "F12",    "windown",
             "PageUp",  "winup",   "PageUp",   "winkey", "F12"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> shots = saved_paths(result.err, "vuk: screenshot saved to ");
    ASSERT_EQ(shots.size(), 4u) << result.err;
    struct Shade {
        uint32_t white, black;
    };
    const Shade shades[] = {{0xFFFFFF, 0}, {0xEBEBEB, 0}, {0xFFFFFF, 0}, {0xFFFFFF, 0x141414}};
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        PngImage png = png_read_file(shots[i]);
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(shot_rgb(png, 6, 0, 0), shades[i].white);   // level 0
        EXPECT_EQ(shot_rgb(png, 6, 32, 0), shades[i].black);  // level 4
    }
}

TEST_F(WindowKeys, RecordingKeyWritesAGif) {
#ifndef VUK_HAVE_GIF
    GTEST_SKIP() << "built without giflib";
#endif
    RunResult result = run({"grey", "draw",   "1",      "wait", "300",  "winkey", "F9",
                            "draw", "2",      "wait",   "200",  "draw", "3",      "wait",
                            "200",  "winkey", "Ctrl+G", "draw", "4",    "wait",   "100"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> started = saved_paths(result.err, "vuk: recording to ");
    std::vector<std::string> saved = saved_paths(result.err, "vuk: recording saved to ");
    ASSERT_EQ(saved.size(), 1u) << result.err;
    ASSERT_EQ(started, saved);
    EXPECT_NE(result.err.find(" (3 frames)"), std::string::npos) << result.err;
    GifRead gif = gif_read_file(saved[0]);
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 3u);  // the picture at the start, then two frames
    EXPECT_EQ(gif.width, 768);
    const uint32_t grey[5] = {0xFFFFFF, 0xBFBFBF, 0x7F7F7F, 0x3F3F3F, 0x000000};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        int n = static_cast<int>(i) + 1;
        for (int x = 0; x < 128; x += 8) {
            ASSERT_EQ(gif.frames[i].rgb(x * 6 + 5, 5), grey[(x / 8 + n) % 5]) << x;
        }
        EXPECT_GE(gif.frames[i].delay_cs, 10);
    }
}

}  // namespace
