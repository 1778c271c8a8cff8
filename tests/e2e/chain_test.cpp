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

// Draws, keeps a count in a save slot, rolls dice and waits for EXE.
const char* const game =
    "VUK:\n#FNCT MAIN\n#READ .0 %R\n%R=%R+.1\n#WRTE .0 %R\n#RNDM .1 .6 %D\n"
    "$T=\"Run \"+%R+\" rolled \"+%D\n#CLRS\n#TEXT .4 .4 $T .3\n#DRAW\n#PAUS\n#FEND\n";

struct ChainRun {
    RunResult result;
    std::string frames;
    std::string screen;
    std::string image;
};

ChainRun run_chain(const std::string& keys, const char* timeout, bool by_exec) {
    VukImage image;
    ChainRun run;
    EXPECT_TRUE(image.put("GAME", game));
    EXPECT_TRUE(image.put("OTHER", game));
    std::map<std::string, std::string> env = {{"VUK_KEYS", image.keys(keys)},
                                              {"VUK_FRAMES", image.dir.file("frames.txt")},
                                              {"VUK_SCREEN_TEXT", image.dir.file("screen.txt")},
                                              {"VUK_TIMEOUT_MS", timeout},
                                              {"VUK_SEED", "1234"}};
    if (by_exec) {
        std::string drive = image.dir.file("drive");
        mkdir(drive.c_str(), 0755);
        for (const char* name : {"vukrun", "vukmenu"}) {
            std::string path = drive + "/" + name;
            write_file(path, "#!/bin/sh\nexec '" + program_path(name) + "' \"$@\"\n");
            chmod(path.c_str(), 0755);
        }
        env["VUK_DRIVE_L"] = drive;
    }
    run.result = run_program({"vukmenu"}, image.env(env));
    run.frames = read_file(image.dir.file("frames.txt"));
    run.screen = read_file(image.dir.file("screen.txt"));
    run.image = read_file(image.ram);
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
        const char* keys;
        const char* timeout;
        int status;
        int programs;  // that showed frames
    } const cases[] = {
        {"two runs and back each time",
         "tap EXE\nwait 300\ntap EXE\ntap DOWN\nwait 200\ntap EXE\nwait 300\ntap EXE\nwait 200\n"
         "tap ESC\n",
         "60000", 0, 5},
        {"the time limit runs on through the chain", "tap EXE\nwait 500\ntap EXE\n", "3000", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainRun in_place = run_chain(c.keys, c.timeout, false);
        ChainRun by_exec = run_chain(c.keys, c.timeout, true);
        EXPECT_EQ(in_place.result.status, c.status) << in_place.result.err;
        EXPECT_EQ(by_exec.result.status, c.status) << by_exec.result.err;
        EXPECT_EQ(in_place.result.out, by_exec.result.out);
        EXPECT_EQ(in_place.result.err, by_exec.result.err);
        EXPECT_EQ(programs_in(in_place.frames), c.programs);
        EXPECT_TRUE(in_place.frames == by_exec.frames) << "the frames differ";
        EXPECT_EQ(in_place.screen, by_exec.screen);
        EXPECT_TRUE(in_place.image == by_exec.image) << "the RAM images differ";
    }
}

}  // namespace
