// The programs with real keys, as a person uses them: the window under an
// Xvfb of its own with keys from xdotool (key down, a chosen hold, key up),
// and the terminal on a pseudo terminal that plays a plain terminal or one
// with the keyboard enhancement protocol. Every press is seen once: a short
// tap is not lost between two tests of its key and is not seen twice; the
// help stops the program. Skipped where there is no Xvfb, xdotool or SDL2.
//
// The fixtures in tests/host/programs:
//   count_held.vuk  70 passes of 75 ms (WAIT 150), counting the passes in
//                   which Down (34) is held; the count goes to save slot 0
//   frames.vuk      60 passes of 50 ms, each sets pixel (pass, 0) and shows
//                   the picture: frame k has k black pixels on row 0
//   wkey_loop.vuk   reads key codes with WKEY for ever
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/host/pty_program.h"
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

// A RAM image in a folder of its own, with zones stored by `vuk put`.
struct Store {
    TempDir dir;
    std::string ram = dir.file("ram.img");
    std::string screen = dir.file("screen.txt");
    std::string frames = dir.file("frames.txt");

    void put(const std::string& zone, const std::string& path) {
        RunResult result = run_program({"vuk", "put", zone, path}, {{"VUK_RAM", ram}});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // Eight programs P1 .. P8 for the menu: two pages.
    void put_menu_programs() {
        write_file(dir.file("empty.vuk"), "VUK:\n#FNCT MAIN\n#FEND\n");
        for (int i = 1; i <= 8; ++i) put("P" + std::to_string(i), dir.file("empty.vuk"));
    }
    // Save slot 0 of the program `zone`.
    int slot0(const std::string& zone) {
        RunResult result =
            run_program({"vuk", "get", "~" + zone, "-", "--raw"}, {{"VUK_RAM", ram}});
        if (result.status != 0 || result.out.size() < 3) return -1;
        int magnitude = static_cast<unsigned char>(result.out[1]) << 8 |
                        static_cast<unsigned char>(result.out[2]);
        return result.out[0] == 0 ? magnitude : -magnitude;
    }
    std::map<std::string, std::string> env() const {
        return {{"VUK_RAM", ram}, {"VUK_SCREEN_TEXT", screen}, {"VUK_FRAMES", frames}};
    }
};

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

// The sprite editor at 8 x 8: which preview pixels (70 + x, 5 + y) are black.
std::vector<std::pair<int, int>> black_preview(const std::string& screen) {
    std::vector<std::string> lines = text_lines(screen);
    std::vector<std::pair<int, int>> black;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            size_t row = static_cast<size_t>(5 + y), column = static_cast<size_t>(70 + x);
            if (row < lines.size() && column < lines[row].size() && lines[row][column] == '4') {
                black.push_back({x, y});
            }
        }
    }
    return black;
}

// The frames of a VUK_FRAMES file: for each, the black pixels of row 0.
std::vector<int> frame_row0_counts(const std::string& text) {
    std::vector<int> counts;
    std::vector<std::string> lines = text_lines(text);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("frame ", 0) != 0) continue;
        int black = 0;
        for (char c : lines[i + 1]) black += c == '4' ? 1 : 0;
        counts.push_back(black);
    }
    return counts;
}

size_t frame_count(const std::string& path) {
    return frame_row0_counts(read_file(path)).size();
}

// After the runner's banner (frames without a pixel on row 0) frame k of
// the program shows k pixels: it went on where it stood, nothing skipped,
// nothing done twice.
void expect_frames_in_order(const std::string& path) {
    std::vector<int> counts = frame_row0_counts(read_file(path));
    size_t banner = 0;
    while (banner < counts.size() && counts[banner] == 0) ++banner;
    counts.erase(counts.begin(), counts.begin() + static_cast<long>(banner));
    ASSERT_EQ(counts.size(), 60u);
    for (size_t k = 0; k < counts.size(); ++k) {
        ASSERT_EQ(counts[k], static_cast<int>(k) + 1) << "frame " << k + 1;
    }
}

// ---- the window ------------------------------------------------------------

class RealKeysWindow : public ::testing::Test {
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
        if (!have_xdotool()) GTEST_SKIP() << "no xdotool";
        ASSERT_FALSE(server->display.empty()) << "Xvfb did not start";
    }
    // Starts the program in a window and gives that window the focus.
    Spawned start(const std::vector<std::string>& argv) {
        std::map<std::string, std::string> env = store.env();
        env["VUK_DISPLAY"] = "window";
        env["DISPLAY"] = server->display;
        Spawned program = spawn_program(argv, env);
        window = xdotool_vuk_window(server->display);
        return program;
    }
    void keys(const std::vector<std::string>& words) {
        ASSERT_TRUE(xdotool(server->display, words));
    }
    Store store;
    std::string window;
};

Xvfb* RealKeysWindow::server = nullptr;

TEST_F(RealKeysWindow, EveryShortTapCountsOnce) {
    store.put("COUNT", fixture("count_held.vuk"));
    Spawned program = start({"vukrun", "COUNT"});
    ASSERT_FALSE(window.empty()) << "no window";
    keys(xdotool_taps("Down", 5, 20, 300));
    RunResult result = finish_program(program, 30000);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(store.slot0("COUNT"), 5);
}

// The frames of a VUK_FRAMES file, each its "frame N" line and picture.
std::vector<std::string> frame_blocks(const std::string& text) {
    std::vector<std::string> blocks;
    for (const std::string& line : text_lines(text)) {
        if (line.rfind("frame ", 0) == 0) blocks.emplace_back();
        if (!blocks.empty()) blocks.back() += line + "\n";
    }
    return blocks;
}

// F8 twice restarts the game recording; a person plays it with random holds
// while the timer runs; the run is ended from outside. Replayed headless
// under both interpreters the recording shows every frame the game showed
// after the restart.
// The recording the record key left in the shots folder, or "".
std::string shots_recording(const std::string& shots) {
    std::string recording;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
        if (entry.path().extension() == ".vukrec") recording = entry.path().string();
    }
    return recording;
}

// The frames of a VUK_FRAMES log from the program's last start (its last
// frame 1) on: what a recording begun by the record key holds; empty
// without a frame 1.
std::vector<std::string> frames_from_last_start(const std::string& log) {
    std::vector<std::string> frames = frame_blocks(log);
    size_t start = frames.size();
    while (start > 0 && frames[start - 1].rfind("frame 1\n", 0) != 0) --start;
    if (start == 0) return {};
    frames.erase(frames.begin(), frames.begin() + static_cast<long>(start - 1));
    return frames;
}

TEST_F(RealKeysWindow, RecordKeyRecordsAGamePlayedThatReplaysFrameForFrame) {
    store.put("GAME", std::string(VUK_SOURCE_DIR) + "/examples/game.vuk");
    std::string shots = store.dir.file("shots");
    ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
    std::map<std::string, std::string> env = store.env();
    env["VUK_DISPLAY"] = "window";
    env["DISPLAY"] = server->display;
    env["VUK_SHOTS"] = shots;
    Spawned program = spawn_program({"vukrun", "GAME"}, env);
    window = xdotool_vuk_window(server->display);
    ASSERT_FALSE(window.empty()) << "no window";
    usleep(500000);
    keys({"key", "F8", "sleep", "0.3", "key", "F8", "sleep", "0.5"});
    std::mt19937 random(8);
    std::vector<std::string> play;
    for (int i = 0; i < 30; ++i) {
        std::string key = random() % 2 == 0 ? "Left" : "Right";
        int hold = 15 + static_cast<int>(random() % 186);
        play.insert(play.end(), {"keydown", key, "sleep", std::to_string(hold / 1000.0), "keyup",
                                 key, "sleep", std::to_string((random() % 150) / 1000.0)});
    }
    keys(play);
    kill(program.pid, SIGTERM);
    RunResult result = finish_program(program, 30000);
    EXPECT_NE(result.err.find("recording the run to " + shots + "/vuk-"), std::string::npos)
        << result.err;
    std::string recording = shots_recording(shots);
    ASSERT_FALSE(recording.empty()) << result.err;
    // The recorded frames from the restart on: the last frame 1.
    std::vector<std::string> recorded = frames_from_last_start(read_file(store.frames));
    ASSERT_FALSE(recorded.empty()) << "no restart in the frames";
    ASSERT_GT(recorded.size(), 20u);
    for (const char* interp : {"decoded", "bytes"}) {
        SCOPED_TRACE(interp);
        std::string frames = store.dir.file(std::string("replay-") + interp + ".txt");
        // The recording holds its image: no RAM image is needed.
        RunResult replayed =
            run_program({"vuk", "replay", recording}, {{"VUK_RAM", store.dir.file("none.img")},
                                                       {"VUK_FRAMES", frames},
                                                       {"VUK_INTERP", interp}});
        EXPECT_EQ(replayed.status, 128 + SIGTERM) << replayed.err;
        std::vector<std::string> shown = frame_blocks(read_file(frames));
        ASSERT_EQ(shown.size(), recorded.size());
        for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], recorded[i]) << "frame " << i;
    }
}

// F8 a third time stops the recording while the run goes on: the replay
// ends there with status 0, its frames the recorded run's up to that point.
TEST_F(RealKeysWindow, RecordKeyAgainStopsTheRecordingAndTheReplayEndsThere) {
    store.put("GAME", std::string(VUK_SOURCE_DIR) + "/examples/game.vuk");
    std::string shots = store.dir.file("shots");
    ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
    std::map<std::string, std::string> env = store.env();
    env["VUK_DISPLAY"] = "window";
    env["DISPLAY"] = server->display;
    env["VUK_SHOTS"] = shots;
    Spawned program = spawn_program({"vukrun", "GAME"}, env);
    window = xdotool_vuk_window(server->display);
    ASSERT_FALSE(window.empty()) << "no window";
    usleep(500000);
    keys({"key", "F8", "sleep", "0.3", "key", "F8", "sleep", "0.5"});
    keys({"keydown", "Left", "sleep", "0.15",  "keyup", "Left",    "sleep",
          "0.3",     "key",  "F8",    "sleep", "0.3",   "keydown", "Right",
          "sleep",   "0.15", "keyup", "Right", "sleep", "0.5"});
    kill(program.pid, SIGTERM);
    RunResult result = finish_program(program, 30000);
    std::string recording = shots_recording(shots);
    ASSERT_FALSE(recording.empty()) << result.err;
    std::vector<std::string> recorded = frames_from_last_start(read_file(store.frames));
    ASSERT_FALSE(recorded.empty()) << "no restart in the frames";
    std::string frames = store.dir.file("replay.txt");
    RunResult replayed =
        run_program({"vuk", "replay", recording},
                    {{"VUK_RAM", store.dir.file("none.img")}, {"VUK_FRAMES", frames}});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    std::vector<std::string> shown = frame_blocks(read_file(frames));
    ASSERT_GT(shown.size(), 5u);
    ASSERT_LT(shown.size(), recorded.size()) << "the replay went on past the stop";
    for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], recorded[i]) << "frame " << i;
}

TEST_F(RealKeysWindow, OneTapMovesTheMenuOneRow) {
    store.put_menu_programs();
    Spawned program = start({"vukmenu"});
    ASSERT_FALSE(window.empty()) << "no window";
    std::vector<std::string> words = xdotool_taps("Down", 4, 20, 300);
    std::vector<std::string> up = xdotool_taps("Up", 1, 20, 300);
    std::vector<std::string> escape = xdotool_taps("Escape", 1, 30, 0);
    words.insert(words.end(), up.begin(), up.end());
    words.insert(words.end(), escape.begin(), escape.end());
    keys(words);
    RunResult result = finish_program(program, 30000);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(menu_selection(read_file(store.screen)), 3);
}

TEST_F(RealKeysWindow, OneTapMovesTheEditorsCursorOneCell) {
    Spawned program = start({"vukspred"});
    ASSERT_FALSE(window.empty()) << "no window";
    // 8 x 8, three cells right, two down, black, paint.
    std::vector<std::string> words;
    for (const auto& [key, count] : std::vector<std::pair<std::string, int>>{
             {"F1", 1}, {"Right", 3}, {"Down", 2}, {"F4", 1}, {"b", 1}}) {
        std::vector<std::string> taps = xdotool_taps(key, count, 20, 300);
        words.insert(words.end(), taps.begin(), taps.end());
    }
    keys(words);
    kill(program.pid, SIGTERM);
    RunResult result = finish_program(program, 30000);
    EXPECT_EQ(result.status, 143) << result.err;
    EXPECT_EQ(black_preview(read_file(store.screen)), (std::vector<std::pair<int, int>>{{3, 2}}));
}

// While the help is open no frame comes; afterwards the program goes on
// from the frame it stood at.
TEST_F(RealKeysWindow, HelpStopsTheProgram) {
    store.put("FRAMES", fixture("frames.vuk"));
    Spawned program = start({"vukrun", "FRAMES"});
    ASSERT_FALSE(window.empty()) << "no window";
    for (int waited = 0; frame_count(store.frames) < 10 && waited < 20000; waited += 20) {
        usleep(20000);
    }
    keys({"key", "F10"});
    // The help takes its key: the frames stop (a loaded machine may need a
    // while to get there; no frame for half a second counts as stopped).
    size_t shown = frame_count(store.frames);
    for (int still = 0, waited = 0; still < 500 && waited < 10000; waited += 50) {
        usleep(50000);
        const size_t now = frame_count(store.frames);
        still = now == shown ? still + 50 : 0;
        shown = now;
    }
    EXPECT_LT(shown, 60u);
    usleep(1500000);
    EXPECT_EQ(frame_count(store.frames), shown) << "frames came while the help was open";
    keys({"key", "Escape"});
    RunResult result = finish_program(program, 30000);
    ASSERT_EQ(result.status, 0) << result.err;
    expect_frames_in_order(store.frames);
}

// ---- the terminal ----------------------------------------------------------

// The keys of the tests in both forms: the plain terminal's bytes, and the
// protocol's press and release events.
struct TermKey {
    std::string plain;
    std::string press;
    std::string release;
};

TermKey term_key(const std::string& name) {
    if (name == "Down") return {"\x1b[B", "\x1b[B", protocol_legacy('B', 3)};
    if (name == "Up") return {"\x1b[A", "\x1b[A", protocol_legacy('A', 3)};
    if (name == "Right") return {"\x1b[C", "\x1b[C", protocol_legacy('C', 3)};
    if (name == "F1") return {"\x1bOP", "\x1b[P", protocol_legacy('P', 3)};
    if (name == "F4") return {"\x1bOS", "\x1b[S", protocol_legacy('S', 3)};
    if (name == "F10") return {"\x1b[21~", "\x1b[21~", protocol_tilde(21, 3)};
    if (name == "Escape") return {"\x1b", protocol_key(27, 1), protocol_key(27, 3)};
    if (name == "b") return {"b", protocol_key('b', 1), protocol_key('b', 3)};
    return {};
}

const char* kind_name(TermKind kind) {
    return kind == TermKind::plain ? "plain terminal" : "keyboard protocol";
}

void term_taps(PtyProgram& program, const std::string& name, int count, int hold_ms = 20,
               int gap_ms = 300) {
    TermKey key = term_key(name);
    program.taps(program.kind == TermKind::plain ? key.plain : key.press, key.release, count,
                 hold_ms, gap_ms);
}

// The protocol asked for, and given back before the alternate screen goes.
void expect_protocol_given_back(const PtyProgram& program) {
    if (program.kind == TermKind::plain) {
        EXPECT_EQ(program.out.find("\x1b[>"), std::string::npos) << "asked a plain terminal";
        return;
    }
    size_t push = program.out.find("\x1b[>15u");
    size_t pop = program.out.rfind("\x1b[<u");
    size_t leave = program.out.rfind("\x1b[?1049l");
    ASSERT_NE(push, std::string::npos);
    ASSERT_NE(pop, std::string::npos);
    EXPECT_LT(push, pop);
    EXPECT_LT(pop, leave);
}

const TermKind term_kinds[] = {TermKind::plain, TermKind::protocol};

TEST(RealKeysTerm, EveryPressCountsOnce) {
    for (TermKind kind : term_kinds) {
        SCOPED_TRACE(kind_name(kind));
        Store store;
        store.put("COUNT", fixture("count_held.vuk"));
        PtyProgram program({"vukrun", "COUNT"}, store.env(), kind);
        ASSERT_TRUE(program.wait_keyboard()) << program.out;
        term_taps(program, "Down", 5);
        EXPECT_EQ(program.finish(), 0);
        EXPECT_EQ(store.slot0("COUNT"), 5);
        expect_protocol_given_back(program);
    }
}

// A held key moves at the program's pace: one pass after another reads it
// held, however many repeats the terminal sends meanwhile (30 in a second,
// against about 13 passes).
TEST(RealKeysTerm, HeldKeyRepeatsAtTheProgramsPace) {
    for (TermKind kind : term_kinds) {
        SCOPED_TRACE(kind_name(kind));
        Store store;
        store.put("COUNT", fixture("count_held.vuk"));
        PtyProgram program({"vukrun", "COUNT"}, store.env(), kind);
        ASSERT_TRUE(program.wait_keyboard()) << program.out;
        TermKey down = term_key("Down");
        program.type(kind == TermKind::plain ? down.plain : down.press);
        for (int i = 0; i < 30; ++i) {
            program.read_for(33);
            program.type(kind == TermKind::plain ? down.plain : protocol_legacy('B', 2));
        }
        if (kind == TermKind::protocol) program.type(down.release);
        EXPECT_EQ(program.finish(), 0);
        int held = store.slot0("COUNT");
        EXPECT_GE(held, 6);
        EXPECT_LE(held, 20);
    }
}

TEST(RealKeysTerm, OnePressMovesTheMenuOneRow) {
    for (TermKind kind : term_kinds) {
        SCOPED_TRACE(kind_name(kind));
        Store store;
        store.put_menu_programs();
        PtyProgram program({"vukmenu"}, store.env(), kind);
        ASSERT_TRUE(program.wait_keyboard()) << program.out;
        term_taps(program, "Down", 4);
        term_taps(program, "Up", 1);
        term_taps(program, "Escape", 1);
        EXPECT_EQ(program.finish(), 0);
        EXPECT_EQ(menu_selection(read_file(store.screen)), 3);
        expect_protocol_given_back(program);
    }
}

// Ctrl+C ends a watched run that stands in its error report, and the next
// Ctrl+C the watch, though the report itself waits for F1 or F6.
TEST(RealKeysTerm, CtrlCEndsAWatchedRunInItsErrorReport) {
    Store store;
    std::string file = store.dir.file("bad.vuk");
    write_file(file, "#CLS\n");
    PtyProgram program({"vuk", "run", "--watch", file}, store.env(), TermKind::plain);
    ASSERT_TRUE(program.wait_keyboard()) << program.out;
    ASSERT_TRUE(program.read_for(20000, "error? Y(F1)/N(F6)")) << program.out;
    program.type("\x03");
    program.read_for(1000);
    program.type("\x03");
    EXPECT_EQ(program.finish(10000), 0) << program.out;
    EXPECT_NE(program.out.find("BAD ended; the next save of " + file + " runs it again"),
              std::string::npos)
        << program.out;
}

// The shell's help names the shell's own keys first, as the editor's does.
TEST(RealKeysTerm, ShellHelpNamesTheMenuKeys) {
    Store store;
    store.put_menu_programs();
    PtyProgram program({"vukmenu"}, store.env(), TermKind::plain);
    ASSERT_TRUE(program.wait_keyboard()) << program.out;
    size_t from = program.out.size();
    program.type("?");
    ASSERT_TRUE(program.read_for(20000, "Key names in programs", from)) << program.out;
    EXPECT_NE(program.out.find("Shell", from), std::string::npos);
    EXPECT_NE(program.out.find("Enter  start program", from), std::string::npos);
    EXPECT_NE(program.out.find("Escape  leave the menu", from), std::string::npos);
    program.type("?");
    term_taps(program, "Escape", 1);
    EXPECT_EQ(program.finish(), 0);
}

// A user program's help names the keys it reads: its GKEY literals and the
// wait of PAUS, under the program's name.
TEST(RealKeysTerm, ProgramHelpNamesTheKeysItReads) {
    Store store;
    write_file(store.dir.file("game.vuk"),
               "VUK:\n#FNCT MAIN\n#GKEY .24 %L\n#GKEY %L %R\n#PAUS\n#FEND\n");
    store.put("GAME", store.dir.file("game.vuk"));
    PtyProgram program({"vukrun", "GAME"}, store.env(), TermKind::plain);
    ASSERT_TRUE(program.wait_keyboard()) << program.out;
    size_t from = program.out.size();
    program.type("?");
    ASSERT_TRUE(program.read_for(20000, "Key names in programs", from)) << program.out;
    const std::string help = program.out.substr(from);
    EXPECT_NE(help.find("GAME: its keys"), std::string::npos) << help;
    EXPECT_NE(help.find("Left  GKEY 24"), std::string::npos) << help;
    EXPECT_NE(help.find("Enter  PAUS waits"), std::string::npos) << help;
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.finish(), 143);
}

TEST(RealKeysTerm, OnePressMovesTheEditorsCursorOneCell) {
    for (TermKind kind : term_kinds) {
        SCOPED_TRACE(kind_name(kind));
        Store store;
        PtyProgram program({"vukspred"}, store.env(), kind);
        ASSERT_TRUE(program.wait_keyboard()) << program.out;
        term_taps(program, "F1", 1);
        term_taps(program, "Right", 3);
        term_taps(program, "Down", 2);
        term_taps(program, "F4", 1);
        term_taps(program, "b", 1);
        kill(program.pid, SIGTERM);
        EXPECT_EQ(program.finish(), 143);
        EXPECT_EQ(black_preview(read_file(store.screen)),
                  (std::vector<std::pair<int, int>>{{3, 2}}));
        expect_protocol_given_back(program);
    }
}

TEST(RealKeysTerm, HelpStopsTheProgram) {
    for (TermKind kind : term_kinds) {
        SCOPED_TRACE(kind_name(kind));
        Store store;
        store.put("FRAMES", fixture("frames.vuk"));
        PtyProgram program({"vukrun", "FRAMES"}, store.env(), kind);
        ASSERT_TRUE(program.wait_keyboard()) << program.out;
        for (int waited = 0; frame_count(store.frames) < 10 && waited < 20000; waited += 20) {
            program.read_for(20);
        }
        term_taps(program, "F10", 1, 20, 300);
        size_t shown = frame_count(store.frames);
        EXPECT_LT(shown, 60u);
        program.read_for(1500);
        EXPECT_EQ(frame_count(store.frames), shown) << "frames came while the help was open";
        term_taps(program, "Escape", 1, 20, 0);
        EXPECT_EQ(program.finish(), 0);
        expect_frames_in_order(store.frames);
        expect_protocol_given_back(program);
    }
}

// No timer tick while the help is open: a wait of 1.5 s sees its 27 ticks
// or so, though the help stood 2 s in the middle of it (which would add 36).
TEST(RealKeysTerm, HelpStopsTheTick) {
    Store store;
    PtyProgram program({"host_probe", "console", "ready", "ticks", "1500"}, store.env(),
                       TermKind::plain);
    ASSERT_TRUE(program.wait_keyboard()) << program.out;
    ASSERT_TRUE(program.read_for(20000, "ready"));
    program.type("\x1b[21~");
    ASSERT_TRUE(program.read_for(20000, "VUK keys: PC key"));
    program.read_for(2000);
    EXPECT_EQ(program.out.find("ticks "), std::string::npos) << "the wait ran on";
    program.type("\x1b[21~");
    ASSERT_TRUE(program.read_for(20000, "ticks "));
    EXPECT_EQ(program.finish(), 0);
    size_t at = program.out.find("ticks ");
    int ticks = std::atoi(program.out.c_str() + at + 6);
    EXPECT_GE(ticks, 15);
    EXPECT_LE(ticks, 45);
}

// The program's key read and the tick's break key test each see a press:
// one quick Ctrl+C, which WKEY reads as code 65, still stops the program.
TEST(RealKeysTerm, QuickBreakKeyStopsAProgramThatReadsKeys) {
    for (TermKind kind : term_kinds) {
        SCOPED_TRACE(kind_name(kind));
        Store store;
        store.put("WKEYS", fixture("wkey_loop.vuk"));
        PtyProgram program({"vukrun", "WKEYS"}, store.env(), kind);
        ASSERT_TRUE(program.wait_keyboard()) << program.out;
        program.read_for(300);
        if (kind == TermKind::plain) {
            program.type("\x03");
        } else {
            program.taps("\x1b[99;5u", "\x1b[99;5:3u", 1, 20, 0);
        }
        EXPECT_EQ(program.finish(20000), 0) << "still running";
        expect_protocol_given_back(program);
    }
}

// The protocol's key events through the probe: Ctrl+C is the break key, a
// key with Shift is its key (the = key is +), keys without a character by
// their codes, a sequence split between two reads, Shift+/ (?) the help,
// Ctrl+\\ quits.
TEST(RealKeysTerm, KeyboardProtocolKeys) {
    Store store;
    PtyProgram program(
        {"host_probe", "console", "ready", "until", "0,0", "20000", "until", "7,4", "20000",
         "until", "1,2", "20000", "until", "2,3", "20000", "console", "keys done", "loop"},
        store.env(), TermKind::protocol);
    ASSERT_TRUE(program.wait_keyboard()) << program.out;
    struct Step {
        std::vector<std::string> bytes;  // written one after another
        const char* seen;
    };
    const Step steps[] = {
        {{"\x1b[99;5u", "\x1b[99;5:3u"}, "held 0,0"},
        {{protocol_key('c', 1), protocol_key('c', 3)}, "held 7,4"},
        {{"\x1b[57414u", "\x1b[57414;1:3u"}, "held 1,2"},
        {{"\x1b[6", "1:43;2u", "\x1b[61:43;2:3u"}, "held 2,3"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seen);
        size_t from = program.out.size();
        for (const std::string& bytes : step.bytes) {
            program.type(bytes);
            program.read_for(50);
        }
        EXPECT_TRUE(program.read_for(20000, step.seen, from)) << program.out.substr(from);
    }
    ASSERT_TRUE(program.read_for(20000, "keys done"));
    size_t from = program.out.size();
    program.type("\x1b[47:63;2u\x1b[47:63;2:3u");
    EXPECT_TRUE(program.read_for(20000, "VUK keys: PC key, matrix position, key code", from));
    program.type(protocol_key(27, 1) + protocol_key(27, 3));
    program.read_for(200);
    program.type("\x1b[92;5u");
    EXPECT_EQ(program.finish(), 143);
    expect_protocol_given_back(program);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Every way out gives the protocol back before the alternate screen goes,
// as often as it was asked for. A program that ends before the answer comes
// asks for nothing (and takes the answer with it).
TEST(RealKeysTerm, KeyboardProtocolGivenBackOnEveryWayOut) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int signal;  // sent once "looping" shows, 0 for none
        int status;
        size_t pushed;
    };
    // The programs that should push wait 1.5 s first, so that the answer
    // comes in time on a loaded machine too.
    const Case cases[] = {
        {"end", {"wait", "1500", "console", "bye"}, 0, 0, 1},
        {"end at once", {"console", "bye"}, 0, 0, 0},
        {"SIGTERM", {"loop"}, SIGTERM, 143, 1},
        {"crash", {"loop"}, SIGABRT, 128 + SIGABRT, 1},
        {"exec",
         {"wait", "1500", "exec", "X:\\HOST_PROBE.EXE", "wait", "1500", "console", "second"},
         0,
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store store;
        std::vector<std::string> argv = {"host_probe"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::map<std::string, std::string> env = store.env();
        env["VUK_DRIVE_X"] = VUK_BIN_DIR;
        PtyProgram program(argv, env, TermKind::protocol);
        if (c.pushed > 0) {
            ASSERT_TRUE(program.wait_keyboard()) << program.out;
        }
        if (c.signal != 0) {
            ASSERT_TRUE(program.read_for(20000, "looping"));
            kill(program.pid, c.signal);
        }
        EXPECT_EQ(program.finish(), c.status);
        program.read_for(200);
        EXPECT_EQ(occurrences(program.out, "\x1b[>15u"), c.pushed) << program.out;
        EXPECT_EQ(occurrences(program.out, "\x1b[<u"), c.pushed);
        if (c.pushed > 0) expect_protocol_given_back(program);
    }
}

}  // namespace
