// A chain of programs, shell -> interpreter -> shell, run headless in one
// process gives exactly what the same chain gives when every start replaces
// the process: the same frames, the same last screen, the same RAM image,
// the same console text and the same clock (the time limit falls on the same
// frame). The exec'd chain goes through stand-in scripts on drive L, which
// are not the programs' own files and so are always started by exec.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

// GAME leaves as much behind as a run can: a save slot, an array, strings,
// a bitmap, the picture store, the random state; then it waits for EXE.
// OTHER shows what it finds of that (free memory, the picture store, names it
// never set) and waits too. Run after GAME in the same process, it must find
// what a fresh process finds.
const char* const game =
    "VUK:\n#FNCT MAIN\n#READ .0 %R\n%R=%R+.1\n#WRTE .0 %R\n#ARRY @A .100\n@A(.5)=.77\n"
    "$S=\"left over\"\n#RNDM .1 .6 %D\n#FRCT .0 .0 .127 .63 .3\n#STOP\n"
    "$T=\"Run \"+%R+\" rolled \"+%D\n#CLRS\n#TEXT .4 .4 $T .3\n#DBMP [DOT .60 .30\n"
    "#DRAW\n#PAUS\n#FEND\n"
    "#DATA\n#BITM [DOT 8\n183C3C7EFFDB8100\n183C247EFFDB8100\nE7C3C38100247EFF\n#DEND\n";
const char* const other =
    "VUK:\n#FNCT MAIN\n#FMEM %F\n#RCLP\n#RNDM .1 .6 %D\n"
    "$T=\"F\"+%F+\" D\"+%D+\" V\"+%V+$S\n#TEXT .4 .20 $T .3\n#DBMP [DOT .60 .40\n#DRAW\n#PAUS\n"
    "#FEND\n";

struct ChainRun {
    RunResult result;
    std::string frames;
    std::string screen;
    std::string image;
    std::string gif;
};

ChainRun run_chain(const char* shell, const std::string& keys, const char* timeout, bool by_exec) {
    VukImage image;
    ChainRun run;
    EXPECT_TRUE(image.put("GAME", game));
    EXPECT_TRUE(image.put("OTHER", other));
    std::map<std::string, std::string> env = {{"VUK_KEYS", image.keys(keys)},
                                              {"VUK_FRAMES", image.dir.file("frames.txt")},
                                              {"VUK_SCREEN_TEXT", image.dir.file("screen.txt")},
                                              {"VUK_TIMEOUT_MS", timeout},
                                              {"VUK_SEED", "1234"}};
#ifdef VUK_HAVE_GIF
    // The recording's colours follow the contrast each program sets.
    env["VUK_GIF"] = image.dir.file("run.gif");
#endif
    if (by_exec) {
        std::string drive = image.dir.file("drive");
        mkdir(drive.c_str(), 0755);
        for (const char* name : {"vukrun", "vukmenu", "vukmenu1"}) {
            std::string path = drive + "/" + name;
            write_file(path, "#!/bin/sh\nexec '" + program_path(name) + "' \"$@\"\n");
            chmod(path.c_str(), 0755);
        }
        env["VUK_DRIVE_L"] = drive;
    }
    run.result = run_program({shell}, image.env(env));
    run.frames = read_file(image.dir.file("frames.txt"));
    run.screen = read_file(image.dir.file("screen.txt"));
    run.image = read_file(image.ram);
    run.gif = read_file(image.dir.file("run.gif"));
    return run;
}

// Frame numbers start from 1 in each program.
int programs_in(const std::string& frames) {
    int count = 0;
    for (size_t at = frames.find("frame 1\n"); at != std::string::npos;
         at = frames.find("frame 1\n", at + 1)) {
        if (at == 0 || frames[at - 1] == '\n') ++count;
    }
    return count;
}

TEST(ProgramChain, InOneProcessAsByExec) {
    struct Case {
        const char* what;
        const char* shell;
        const char* keys;
        const char* timeout;
        int status;
        int programs;  // that showed frames
    } const cases[] = {
        {"two runs and back each time", "vukmenu",
         "tap EXE\nwait 300\ntap EXE\ntap DOWN\nwait 200\ntap EXE\nwait 300\ntap EXE\nwait 200\n"
         "tap ESC\n",
         "60000", 0, 5},
        {"the time limit runs on through the chain", "vukmenu", "tap EXE\nwait 500\ntap EXE\n",
         "3000", 3, 3},
        {"the second shell's contrast levels are its own", "vukmenu1",
         "tap EXE\nwait 300\ntap EXE\n", "60000", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainRun in_place = run_chain(c.shell, c.keys, c.timeout, false);
        ChainRun by_exec = run_chain(c.shell, c.keys, c.timeout, true);
        EXPECT_EQ(in_place.result.status, c.status) << in_place.result.err;
        EXPECT_EQ(by_exec.result.status, c.status) << by_exec.result.err;
        EXPECT_EQ(in_place.result.out, "") << "an error report";
        EXPECT_EQ(in_place.result.out, by_exec.result.out);
        EXPECT_EQ(in_place.result.err, by_exec.result.err);
        EXPECT_EQ(programs_in(in_place.frames), c.programs);
        EXPECT_TRUE(in_place.frames == by_exec.frames) << "the frames differ";
        EXPECT_EQ(in_place.screen, by_exec.screen);
        EXPECT_TRUE(in_place.image == by_exec.image) << "the RAM images differ";
        EXPECT_TRUE(in_place.gif == by_exec.gif) << "the recordings differ";
    }
}

}  // namespace
