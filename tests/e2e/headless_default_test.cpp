// Headless by default: with no VUK_DISPLAY, no display and no terminal, a
// program says in one line that it runs headless and for how long at most;
// a wait for a key that no key script can give ends the run at once. Chosen
// by hand (VUK_DISPLAY=none), a headless run says nothing of the kind.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

std::string headless_line(const std::string& limit) {
    return "vuk: no display and no terminal: running headless, for at most " + limit +
           " of the program's time (VUK_TIMEOUT_MS; VUK_DISPLAY=none to choose headless)\n";
}

const std::string no_key_line =
    "vuk: the program waits for a key, and none can come: headless, with no key script "
    "(VUK_KEYS) left to play\n";

const char* const waits_for_exe =
    "VUK:\n#FNCT MAIN\n#CLRS\n#TEXT .4 .4 \"Hi\" .3\n#DRAW\n#PAUS\n#FEND\n";
const char* const waits_twice = "VUK:\n#FNCT MAIN\n#PAUS\n#WRTE .0 .1\n#PAUS\n#FEND\n";
const char* const waits_for_any_key = "VUK:\n#FNCT MAIN\n#WKEY %K\n#WRTE .0 %K\n#FEND\n";
// Busy, never waiting: it runs until the time limit.
const char* const busy = "VUK:\n#FNCT MAIN\n%I=.1\n#FGOB\n#FEND\n";
// A game's loop: it looks at a key each round but does not wait for one.
const char* const polls = "VUK:\n#FNCT MAIN\n#GKEY .11 %K\n#IIFF %K=.1\n#FEND\n#FGOB\n#FEND\n";

TEST(HeadlessByDefault, SaysSoAndEndsAWaitNoKeyCanEnd) {
    struct Case {
        const char* what;
        const char* program;
        std::map<std::string, std::string> env;
        const char* keys;  // nullptr: no key script
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"#PAUS, no key script",
         waits_for_exe,
         {{"VUK_DISPLAY", ""}},
         nullptr,
         3,
         headless_line("600 s") + no_key_line},
        {"WKEY, no key script",
         waits_for_any_key,
         {{"VUK_DISPLAY", ""}},
         nullptr,
         3,
         headless_line("600 s") + no_key_line},
        {"the script gives the key",
         waits_for_exe,
         {{"VUK_DISPLAY", ""}},
         "wait 500\ntap EXE\n",
         0,
         headless_line("600 s")},
        {"the script is played out, the next wait ends the run",
         waits_twice,
         {{"VUK_DISPLAY", ""}, {"VUK_TIMEOUT_MS", "1500"}},
         "wait 100\ntap EXE\n",
         3,
         headless_line("1500 ms") + no_key_line},
        // A tap waits for a test of its key, which may still come.
        {"a tap not yet taken",
         waits_for_exe,
         {{"VUK_DISPLAY", ""}, {"VUK_TIMEOUT_MS", "1500"}},
         "wait 100\ntap DOWN\n",
         3,
         headless_line("1500 ms") + "vuk: time limit reached\n"},
        {"busy to the time limit",
         busy,
         {{"VUK_DISPLAY", ""}, {"VUK_TIMEOUT_MS", "2000"}},
         nullptr,
         3,
         headless_line("2 s") + "vuk: time limit reached\n"},
        {"a loop that looks at a key runs to the limit",
         polls,
         {{"VUK_DISPLAY", ""}, {"VUK_TIMEOUT_MS", "2000"}},
         nullptr,
         3,
         headless_line("2 s") + "vuk: time limit reached\n"},
        // Chosen by hand: nothing said, the wait runs out the time limit.
        {"VUK_DISPLAY=none",
         waits_for_exe,
         {{"VUK_TIMEOUT_MS", "2000"}},
         nullptr,
         3,
         "vuk: time limit reached\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        std::string file = image.dir.file("prog.vuk");
        write_file(file, c.program);
        std::map<std::string, std::string> env = c.env;
        if (c.keys != nullptr) env["VUK_KEYS"] = image.keys(c.keys);
        RunResult result = run_program({"vuk", "run", file}, image.env(env));
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, c.err);
    }
}

// In a chain (the shell starting a program and the program the shell again)
// only the first program says it runs headless.
TEST(HeadlessByDefault, TheFirstProgramOfAChainSaysItOnce) {
    VukImage image;
    ASSERT_EQ(run_program({"vuk", "import-examples"}, image.env()).status, 0);
    std::string keys = image.keys(
        "wait 500\ntap DOWN\nwait 300\ntap EXE\nwait 1500\ntap EXE\nwait 1500\ntap ESC\n");
    RunResult result =
        run_program({"vukmenu"}, image.env({{"VUK_DISPLAY", ""}, {"VUK_KEYS", keys}}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, headless_line("600 s"));
    // COUNTER ran (its count is in its save zone) before the shell came back.
    EXPECT_NE(image.ls().find("~COUNTER"), std::string::npos) << image.ls();
}

}  // namespace
