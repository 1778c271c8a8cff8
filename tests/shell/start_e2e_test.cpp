// Starting a program from the shell, headless: a stand-in interpreter on the
// drives records what it was started with, and the real interpreter takes a
// program from the menu back to the menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/shell/shell_frames.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

const char* const program = "VUK:\n#FNCT MAIN\n#FEND\n";

void fill_seven(const VukImage& image) {
    for (const char* name : {"GAMMA", "ALPHA", "ZETA", "BETA", "DELTA", "EPS", "ETA"}) {
        ASSERT_TRUE(image.put(name, program)) << name;
    }
}

// A folder standing for a drive.
std::string make_drive(const VukImage& image, const std::string& name) {
    std::string path = image.dir.file(name);
    mkdir(path.c_str(), 0755);
    return path;
}

// A stand-in interpreter that writes its arguments, one a line, into
// `record`.
void put_stand_in(const std::string& path, const std::string& record, bool executable = true) {
    write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    chmod(path.c_str(), executable ? 0755 : 0644);
}

TEST(ShellLaunch, StartsTheSelectedProgramWithTheBuildsCommand) {
    struct Case {
        const char* program_name;
        const char* args;
    } const cases[] = {
        {"vukmenu", "ZETA\nVUKMENU.EXE\n"},
        {"vukmenu1", "ZETA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program_name);
        VukImage image;
        fill_seven(image);
        std::string drive = make_drive(image, "drive_l");
        std::string record = image.dir.file("args.txt");
        put_stand_in(drive + "/vukrun", record);
        // Down to page 1 (ZETA), then the start key.
        RunResult result = run_program(
            {c.program_name},
            image.env({{"VUK_KEYS", image.keys("tap DOWN 6\ntap EXE\n")}, {"VUK_DRIVE_L", drive}}));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(record), c.args);
    }
}

TEST(ShellLaunch, TriesTheDrivesInOrder) {
    struct Placed {
        char drive;
        const char* file;
        bool executable;
        bool starts;
    };
    struct Case {
        const char* what;
        std::vector<Placed> placed;
    } const cases[] = {
        {"only drive N holds it", {{'N', "vukrun", true, true}}},
        {"the exact name before the lower-case one",
         {{'M', "VUKRUN.EXE", true, true}, {'M', "vukrun", true, false}}},
        {"drive L's file cannot run", {{'L', "vukrun", false, false}, {'P', "vukrun", true, true}}},
        {"the first drive that holds it",
         {{'O', "vukrun", true, true}, {'Q', "vukrun", true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        ASSERT_TRUE(image.put("GAME", program));
        std::map<std::string, std::string> env = {{"VUK_KEYS", image.keys("tap EXE\ntap ESC\n")}};
        for (char letter = 'L'; letter <= 'Q'; ++letter) {
            std::string drive = make_drive(image, std::string("drive_") + letter);
            env[std::string("VUK_DRIVE_") + letter] = drive;
        }
        auto record = [&](const Placed& p) {
            return image.dir.file(std::string("args_") + p.drive + "_" + p.file);
        };
        for (const Placed& p : c.placed) {
            put_stand_in(env[std::string("VUK_DRIVE_") + p.drive] + "/" + p.file, record(p),
                         p.executable);
        }
        RunResult result = run_program({"vukmenu"}, image.env(env));
        EXPECT_EQ(result.status, 0) << result.err;
        for (const Placed& p : c.placed) {
            EXPECT_EQ(read_file(record(p)), p.starts ? "GAME\nVUKMENU.EXE\n" : "")
                << p.drive << ":" << p.file;
        }
    }
}

TEST(ShellLaunch, NoDriveHoldsTheInterpreterAndTheMenuGoesOn) {
    struct Case {
        const char* what;
        const char* after_start;
        int status;
    } const cases[] = {
        {"ESC still ends it", "tap DOWN 3\ntap ESC\n", 0},
        {"it runs on to the time limit", "tap DOWN 3\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        fill_seven(image);
        std::string empty = make_drive(image, "empty");
        std::string frames_path = image.dir.file("frames.txt");
        std::string screen_path = image.dir.file("screen.txt");
        RunResult result = run_program(
            {"vukmenu"}, image.env({{"VUK_KEYS", image.keys(std::string("tap DOWN 2\ntap EXE\n") +
                                                            c.after_start)},
                                    {"VUK_DRIVE_L", empty},
                                    {"VUK_FRAMES", frames_path},
                                    {"VUK_SCREEN_TEXT", screen_path},
                                    {"VUK_TIMEOUT_MS", "20000"}}));
        EXPECT_EQ(result.status, c.status) << result.err;
        // Frames are taken while grey mode is on: the failed start in pass 2
        // left it for good, so the frames end with the one of that pass.
        std::vector<Frame> frames = read_frames(frames_path);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(bar_row(frames[1]), 1);
        EXPECT_EQ(read_screen_text(screen_path), frames[1]);
    }
}

TEST(ShellLaunch, RoundTripThroughTheInterpreter) {
    VukImage image;
    ASSERT_TRUE(image.put("BETA", program));
    ASSERT_TRUE(image.put("GAME", program));
    std::string frames_path = image.dir.file("frames.txt");
    // Drive L is the folder of the shell itself, which holds the interpreter.
    RunResult result =
        run_program({"vukmenu"},
                    image.env({{"VUK_KEYS", image.keys("tap DOWN\ntap EXE\ntap DOWN 2\ntap ESC\n")},
                               {"VUK_FRAMES", frames_path},
                               {"VUK_TIMEOUT_MS", "120000"}}));
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<FrameRun> runs = read_frame_runs(frames_path);
    ASSERT_EQ(runs.size(), 3u) << "shell, interpreter, shell again";
    // The first shell: one pass, which moves to GAME and starts it.
    ASSERT_EQ(runs[0].frames.size(), 1u);
    EXPECT_EQ(bar_row(runs[0].frames[0]), 0);
    EXPECT_EQ(page_mismatch(runs[0].frames[0], {"BETA", "GAME"}), "");
    // The interpreter: no menu on its screens, and it ends on a blank one.
    ASSERT_FALSE(runs[1].frames.empty());
    for (const Frame& frame : runs[1].frames) EXPECT_EQ(bar_row(frame), -1);
    EXPECT_EQ(runs[1].frames.back(), Frame(64, std::string(128, '0')));
    // The shell again, from its first row, listing the same two programs
    // (the interpreter's save zone is not one).
    ASSERT_EQ(runs[2].frames.size(), 2u);
    EXPECT_EQ(bar_row(runs[2].frames[0]), 0);
    EXPECT_EQ(page_mismatch(runs[2].frames[0], {"BETA", "GAME"}), "");
    EXPECT_EQ(bar_row(runs[2].frames[1]), 1);
    EXPECT_TRUE(image.has("~GAME"));
    EXPECT_FALSE(image.has("~BETA"));
    EXPECT_FALSE(image.has("~VUKTMP~"));
}

// COUNT adds one to its slot and draws a bar as long as ten times the count.
const char* const count_program =
    "VUK:\n#FNCT MAIN\n#READ .0 %N\n%N=%N+.1\n#WRTE .0 %N\n%W=%N*.10\n"
    "#FRCT .0 .0 %W .5 .3\n#DRAW\n#FEND\n";

// The length of the bar COUNT drew on the last frame of a run.
int bar_length(const FrameRun& run) {
    if (run.frames.empty()) return -1;
    const std::string& row = run.frames.back()[2];
    size_t end = row.find('0');
    return static_cast<int>(end == std::string::npos ? row.size() : end);
}

// The shell and the interpreter under a file-size limit that the image does
// not fit (ulimit -f, or a full disk): no write-back succeeds.
RunResult run_unwritable(const VukImage& image, const std::map<std::string, std::string>& env) {
    return run_program(
        {"/bin/sh", "-c", "ulimit -f 1024; exec \"$@\"", "sh", program_path("vukmenu")},
        image.env(env));
}

// A write-back that fails inside a session is not forgotten: started in
// place, the next program goes on with the image in memory (not with the
// older file), and the session ends with status 1 when the image could not
// be written by its end either.
TEST(ShellLaunch, AnImageThatCannotBeWrittenBackGoesOnInMemoryAndTheSessionFails) {
    VukImage image;
    ASSERT_TRUE(image.put("COUNT", count_program));
    std::string before = read_file(image.ram);
    std::string frames_path = image.dir.file("frames.txt");
    RunResult result = run_unwritable(
        image, {{"VUK_KEYS", image.keys("tap EXE\nwait 200\ntap EXE\nwait 200\ntap ESC\n")},
                {"VUK_FRAMES", frames_path}});
    EXPECT_EQ(result.status, 1) << result.err;
    // Said when it first fails and again at the end, not at every try between.
    const std::string cannot = image.ram + ".tmp: cannot write: File too large";
    int said = 0;
    for (size_t at = result.err.find(cannot); at != std::string::npos;
         at = result.err.find(cannot, at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 2) << result.err;
    EXPECT_NE(
        result.err.find("not written back: the image stays in memory and is tried again later"),
        std::string::npos)
        << result.err;
    std::vector<FrameRun> runs = read_frame_runs(frames_path);
    ASSERT_EQ(runs.size(), 5u) << "shell, interpreter, shell, interpreter, shell";
    EXPECT_EQ(bar_length(runs[1]), 11);
    EXPECT_EQ(bar_length(runs[3]), 21) << "the second run found the first one's count";
    EXPECT_TRUE(read_file(image.ram) == before);
}

// Started by exec (another program file than the shell's own), the next
// program could only read the older file: it is not started, and the one
// that could not write ends with status 1.
TEST(ShellLaunch, NoProgramIsStartedByExecOnAnImageThatCannotBeWrittenBack) {
    VukImage image;
    ASSERT_TRUE(image.put("COUNT", count_program));
    std::string drive = make_drive(image, "drive_l");
    for (const char* name : {"vukrun", "vukmenu"}) {
        std::string path = drive + "/" + name;
        write_file(path, "#!/bin/sh\nexec '" + program_path(name) + "' \"$@\"\n");
        chmod(path.c_str(), 0755);
    }
    std::string frames_path = image.dir.file("frames.txt");
    RunResult result = run_unwritable(
        image, {{"VUK_KEYS", image.keys("tap EXE\nwait 200\ntap EXE\nwait 200\ntap ESC\n")},
                {"VUK_FRAMES", frames_path},
                {"VUK_DRIVE_L", drive}});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("L:\\VUKMENU.EXE: not started: the RAM image could not be written "
                              "back"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read_frame_runs(frames_path).size(), 2u) << "the shell, the interpreter, no more";
}

}  // namespace
