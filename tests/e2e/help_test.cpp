// --help and --version of every program: on standard output, status 0,
// nothing else done (no image read, no window); and vukrun without a zone
// and with nobody to answer its report says how it is used.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace {

const char* const programs[] = {"vukrun", "vukmenu", "vukmenu1", "vukspred", "vuk"};

TEST(ProgramHelp, HelpAndVersionOnStandardOutput) {
    for (const char* name : programs) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")},
                                                  {"VUK_KEYS", dir.file("no-such-script")}};
        RunResult help = run_program({name, "--help"}, env);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("VUK_RAM"), std::string::npos) << "names the RAM image";
        RunResult version = run_program({name, "--version"}, env);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.err, "");
        EXPECT_EQ(version.out, std::string(name) + " " + VUK_VERSION_TEXT + "\n");
        EXPECT_FALSE(file_exists(dir.file("ram.img")));
        EXPECT_FALSE(file_exists(dir.file("ram.img.lock")));
    }
}

TEST(ProgramHelp, VukrunWithoutAZoneAndNobodyToAnswerSaysHowItIsUsed) {
    TempDir dir;
    RunResult run = run_program({"vukrun"}, {{"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vuk: usage: vukrun ZONE [RETURN-PROGRAM] (vukrun --help tells more)\n");
    EXPECT_FALSE(file_exists(dir.file("ram.img")));
}

}  // namespace
