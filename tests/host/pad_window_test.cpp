// Game pads in the window, as a player uses them: the window under an Xvfb
// of its own, with SDL's virtual game controller attached and played by the
// window itself from a test pad script (VUK_TEST_PAD), so its presses take
// the way of a real pad's: SDL's controller events, the mapping, the key
// latch. Skipped where there is no Xvfb or SDL2.
//
// The fixtures in tests/host/programs:
//   count_exe.vuk   40 passes of 75 ms, counting the passes in which EXE
//                   (95) is held; the count goes to save slot 0
//   key_frames.vuk  six times: waits for a key, draws a pixel for it and
//                   shows the picture, waits until it is let go
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/host/spawn.h"
#include "tests/host/xvfb.h"
#include "tests/support/run.h"

namespace {

#ifdef VUK_HAVE_SDL
constexpr bool have_window = true;
#else
constexpr bool have_window = false;
#endif

std::string fixture(const std::string& name) {
    return std::string(VUK_SOURCE_DIR) + "/tests/host/programs/" + name;
}

// Five short presses of `button`, 300 ms apart, after the window is up.
std::string five_presses(const std::string& button) {
    std::string script = "attach\nwait 800\n";
    for (int i = 0; i < 5; ++i) script += "press " + button + " 20\nwait 300\n";
    return script;
}

// The menu row under the selection bar (dark grey at x 1), -1 if not one.
int menu_selection(const std::string& screen) {
    std::vector<std::string> lines = text_lines(screen);
    int found = -1;
    for (int row = 0; row < 6; ++row) {
        size_t y = static_cast<size_t>(8 * row + 11);
        if (y >= lines.size() || lines[y].size() < 2) return -1;
        if (lines[y][1] == '3') {
            if (found >= 0) return -1;
            found = row;
        }
    }
    return found;
}

class PadWindow : public ::testing::Test {
  protected:
    static Xvfb* server;
    static void SetUpTestSuite() { server = have_window ? new Xvfb : nullptr; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!have_window) GTEST_SKIP() << "built without SDL2";
        if (server->pid <= 0) GTEST_SKIP() << "no " << xvfb_path;
        ASSERT_FALSE(server->display.empty()) << "Xvfb did not start";
    }
    void put(const std::string& zone, const std::string& path) {
        RunResult result = run_program({"vuk", "put", zone, path}, {{"VUK_RAM", ram}});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // Save slot 0 of the program `zone`, -1 when it has none.
    int slot0(const std::string& zone) {
        RunResult result =
            run_program({"vuk", "get", "~" + zone, "-", "--raw"}, {{"VUK_RAM", ram}});
        if (result.status != 0 || result.out.size() < 3) return -1;
        int magnitude = static_cast<unsigned char>(result.out[1]) << 8 |
                        static_cast<unsigned char>(result.out[2]);
        return result.out[0] == 0 ? magnitude : -magnitude;
    }
    // Runs the program in a window with the test pad playing `pad_script`
    // (none when empty) and `extra` settings, to its end.
    RunResult run(const std::vector<std::string>& argv, const std::string& pad_script,
                  std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> env = {{"VUK_RAM", ram},
                                                  {"VUK_SCREEN_TEXT", dir.file("screen.txt")},
                                                  {"VUK_DISPLAY", "window"},
                                                  {"DISPLAY", server->display}};
        if (!pad_script.empty()) {
            write_file(dir.file("pad.txt"), pad_script);
            env["VUK_TEST_PAD"] = dir.file("pad.txt");
        }
        for (const auto& [name, value] : extra) env[name] = value;
        Spawned program = spawn_program(argv, env);
        return finish_program(program, 30000);
    }
    TempDir dir;
    std::string ram = dir.file("ram.img");
};

Xvfb* PadWindow::server = nullptr;

TEST_F(PadWindow, FiveShortPressesOfACountFive) {
    put("COUNT", fixture("count_exe.vuk"));
    RunResult result = run({"vukrun", "COUNT"}, five_presses("a"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(slot0("COUNT"), 5);
    EXPECT_NE(result.err.find("vuk: pad connected: VUK test pad"), std::string::npos) << result.err;
}

TEST_F(PadWindow, TheDpadAndTheStickMoveTheShellsBar) {
    write_file(dir.file("empty.vuk"), "VUK:\n#FNCT MAIN\n#FEND\n");
    for (int i = 1; i <= 8; ++i) put("P" + std::to_string(i), dir.file("empty.vuk"));
    // Down three times on the d-pad, once on the stick, up once, B (ESC)
    // leaves the shell.
    std::string script = "attach\nwait 800\n";
    for (int i = 0; i < 3; ++i) script += "press dpdown 20\nwait 300\n";
    script += "stick 0.1 0.9\nwait 30\nstick 0 0.2\nwait 300\n";
    script += "press dpup 20\nwait 300\npress b 30\n";
    RunResult result = run({"vukmenu"}, script);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(menu_selection(read_file(dir.file("screen.txt"))), 3);
}

TEST_F(PadWindow, BackWithStartIsTheBreakKeyAndBackAloneIsNot) {
    put("COUNT", fixture("count_exe.vuk"));
    // Back alone, short and long: the program runs to its end.
    RunResult alone =
        run({"vukrun", "COUNT"}, "attach\nwait 600\npress back 30\nwait 300\npress back 600\n");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(slot0("COUNT"), 0);
    // Back held, then Start: the break key ends it before it saves.
    put("COUNT", fixture("count_exe.vuk"));
    RunResult chord =
        run({"vukrun", "COUNT"}, "attach\nwait 600\ndown back\nwait 50\npress start 60\nup back\n");
    ASSERT_EQ(chord.status, 0) << chord.err;
    EXPECT_EQ(slot0("COUNT2"), -1) << "the program ran to its end";
}

TEST_F(PadWindow, ABadMappingLineIsNamedAndTheDefaultStaysForIt) {
    put("COUNT", fixture("count_exe.vuk"));
    // The mapping file in its default place: x becomes EXE; the bad line
    // for a leaves a as EXE.
    std::string config = dir.file("config");
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((config + "/vuk").c_str(), 0700), 0);
    write_file(config + "/vuk/pad.conf", "# mine\na = SPLAT\nx = EXE\n");
    std::string script = "attach\nwait 800\n";
    for (const char* button : {"a", "x", "a", "x", "b"}) {
        script += std::string("press ") + button + " 20\nwait 300\n";
    }
    RunResult result = run({"vukrun", "COUNT"}, script, {{"XDG_CONFIG_HOME", config}});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(slot0("COUNT"), 4);
    EXPECT_NE(
        result.err.find("vuk: pad mapping: " + config + "/vuk/pad.conf:2: unknown key 'SPLAT'"),
        std::string::npos)
        << result.err;
    // VUK_PAD names a file that must be there.
    RunResult missing = run({"vukrun", "COUNT"}, "", {{"VUK_PAD", dir.file("nowhere.conf")}});
    ASSERT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.err.find("nowhere.conf: cannot read: No such file"), std::string::npos)
        << missing.err;
}

TEST_F(PadWindow, APadComesAndGoesWhileAProgramRuns) {
    put("COUNT", fixture("count_exe.vuk"));
    // Two presses, A held as the pad goes (one press, then let go), a press
    // while there is no pad (nothing), the pad again, two presses.
    std::string script = "attach\nwait 800\n";
    script += "press a 20\nwait 300\npress a 20\nwait 300\n";
    script += "down a\nwait 30\ndetach\nwait 400\n";
    script += "press a 20\nwait 300\n";
    script += "attach\nwait 300\npress a 20\nwait 300\npress a 20\n";
    RunResult result = run({"vukrun", "COUNT"}, script);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(slot0("COUNT"), 5);
    std::string said;
    for (const std::string& line : text_lines(result.err)) {
        if (line.find(" pad ") != std::string::npos) said += line + "\n";
    }
    EXPECT_EQ(said,
              "vuk: pad connected: VUK test pad\n"
              "vuk: pad disconnected: VUK test pad\n"
              "vuk: pad connected: VUK test pad\n");
}

TEST_F(PadWindow, APadsFramesAreTheFramesOfTheSameKeysFromAScript) {
    put("FRAMES", fixture("key_frames.vuk"));
    // Each button and the stick, and the key a script names for it.
    RunResult pad = run({"vukrun", "FRAMES"},
                        "attach\nwait 800\n"
                        "press a 40\nwait 200\npress dpdown 60\nwait 200\n"
                        "press lefttrigger 30\nwait 200\npress start 40\nwait 200\n"
                        "press rightshoulder 50\nwait 200\n"
                        "stick 0.9 0.1\nwait 40\nstick 0 0\n",
                        {{"VUK_FRAMES", dir.file("pad_frames.txt")}});
    ASSERT_EQ(pad.status, 0) << pad.err;
    write_file(dir.file("keys.txt"),
               "wait 800\ntap EXE\nwait 200\ntap DOWN\nwait 200\ntap F4\nwait 200\n"
               "tap F1\nwait 200\ntap F3\nwait 200\ntap RIGHT\n");
    RunResult keys =
        run({"vukrun", "FRAMES"}, "",
            {{"VUK_FRAMES", dir.file("key_frames.txt")}, {"VUK_KEYS", dir.file("keys.txt")}});
    ASSERT_EQ(keys.status, 0) << keys.err;
    std::string pad_frames = read_file(dir.file("pad_frames.txt"));
    EXPECT_NE(pad_frames.find("frame 6\n"), std::string::npos) << "too few frames";
    EXPECT_EQ(pad_frames, read_file(dir.file("key_frames.txt")));
}

TEST_F(PadWindow, ABadTestPadScriptIsNamed) {
    put("COUNT", fixture("count_exe.vuk"));
    RunResult result = run({"vukrun", "COUNT"}, "attach\npress q\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("VUK_TEST_PAD: " + dir.file("pad.txt") + ":2: unknown button 'q'"),
              std::string::npos)
        << result.err;
}

}  // namespace
