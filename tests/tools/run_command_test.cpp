/*
 * Checks how `vuk run` gets from a file name and source text to a stored, executed zone, and that
 * `vuk keys` prints its map. The name and header rules are tested as plain function calls. The
 * other tests start the real program on a RAM image of their own and look at what it left behind.
 */
#include "tools/run_command.h"

#include <gtest/gtest.h>

#include "tests/support/vuk_image.h"

namespace {

TEST(VukRun, ZoneNameFromTheFileName) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The folder and a final .vuk go, letters become capitals and the rest is cut to 8 characters:
    // Space-Race gives SPACE-RA. Only the last .vuk counts as an extension, so two.dots keeps its
    // inner point. An empty result means no usable name.
    const Case cases[] = {
        {"game.vuk", "GAME"},
        {"/some/dir/Space-Race.vuk", "SPACE-RA"},
        {"examples/hello", "HELLO"},
        {"two.dots.vuk", "TWO.DOTS"},
        {".vuk", ""},
        {"dir/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(run_zone_name(c.path), c.name);
    }
}

TEST(VukRun, SourceGetsItsHeaderOnce) {
    EXPECT_EQ(run_source_text("#FNCT MAIN\r\n#FEND\r\n"), "VUK:\n#FNCT MAIN\n#FEND\n");
    EXPECT_EQ(run_source_text("VUK:\n#FNCT MAIN\n#FEND\n"), "VUK:\n#FNCT MAIN\n#FEND\n");
}

TEST(VukRun, StoresTheFileAndRunsIt) {
    VukImage image;
    std::string file = image.dir.file("hello-world.vuk");
    write_file(file, "#FNCT MAIN\n#PIXL .3 .2 .3\n#DRAW\n#FEND\n");
    std::string screen = image.dir.file("screen.txt");
    RunResult run = run_program({"vuk", "run", file}, image.env({{"VUK_SCREEN_TEXT", screen}}));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The run turned the line ends into the calculator's CR.
    EXPECT_EQ(image.get("HELLO-WO"), "VUK:\r#FNCT MAIN\r#PIXL .3 .2 .3\r#DRAW\r#FEND\r");
    std::string text = read_file(screen);
    // The dump is 64 lines of 128 pixels plus a line feed, so 2 * 129 + 3 is column 3 of row 2,
    // the pixel set by `#PIXL .3 .2`.
    ASSERT_EQ(text.size(), 64u * 129u);
    EXPECT_EQ(text[2 * 129 + 3], '4');
    // The ~ takes one of the 8 characters, so HELLO-WO loses its last letter here.
    EXPECT_TRUE(image.has("~HELLO-W"));
}

TEST(VukRun, RefusesWhatItCannotName) {
    VukImage image;
    std::string file = image.dir.file(".vuk");
    write_file(file, "#FNCT MAIN\n#FEND\n");
    RunResult run = run_program({"vuk", "run", file}, image.env());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(file + " gives no zone name"), std::string::npos) << run.err;
    RunResult watch = run_program({"vuk", "run", "--watch", file}, image.env());
    EXPECT_EQ(watch.status, 1);
    EXPECT_NE(watch.err.find(file + " gives no zone name"), std::string::npos) << watch.err;
    EXPECT_EQ(run_program({"vuk", "run"}, image.env()).status, 1);
}

TEST(VukKeys, PrintsTheKeyMap) {
    RunResult run = run_program({"vuk", "keys"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("F1"), std::string::npos);
    EXPECT_NE(run.out.find("10,6"), std::string::npos);
}

}  // namespace
