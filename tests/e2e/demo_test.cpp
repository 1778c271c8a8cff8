// `make run`'s script, scripts/demo.sh, run headless on a build folder of
// its own: it makes the demo image once, never again, and leaves the user's
// own image alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run.h"

namespace {

const std::string demo_script = VUK_SOURCE_DIR "/scripts/demo.sh";

// A build folder whose bin/ is the real one, so that the demo image is made
// in a temporary place.
struct DemoBuild {
    TempDir dir;
    std::string image = dir.file("demo.img");
    std::string user_image = dir.file("user.img");
    DemoBuild() { std::filesystem::create_directory_symlink(VUK_BIN_DIR, dir.file("bin")); }

    // VUK_DISPLAY empty: the script judges the front end itself, and with no
    // display and no terminal it runs the shell headless for a moment.
    RunResult demo() const {
        return run_program({demo_script, dir.path}, {{"VUK_DISPLAY", ""}, {"VUK_RAM", user_image}});
    }
    RunResult vuk(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"vuk"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, {{"VUK_RAM", image}});
    }
};

TEST(Demo, MakesTheImageOnceAndRunsTheShellHeadless) {
    DemoBuild build;
    RunResult first = build.demo();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("made " + build.image), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("headless"), std::string::npos) << first.out;
    std::string zones = build.vuk({"ls"}).out;
    for (const char* program : {"HELLO", "DRAW", "KEYTEST", "GAME", "SCROLLER", "LIFE"}) {
        EXPECT_NE(zones.find(program), std::string::npos) << program << "\n" << zones;
    }
    // VUK_RAM was the user's image; the demo never went near it.
    EXPECT_FALSE(file_exists(build.user_image));

    // What the user changed in the demo image stays: the image is not made again.
    ASSERT_EQ(build.vuk({"rm", "HELLO"}).status, 0);
    ASSERT_EQ(run_program({"vuk", "put", "MINE", "-"}, {{"VUK_RAM", build.image}},
                          "VUK:\n#FNCT MAIN\n#FEND\n")
                  .status,
              0);
    RunResult second = build.demo();
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("made"), std::string::npos) << second.out;
    zones = build.vuk({"ls"}).out;
    EXPECT_EQ(zones.find("HELLO"), std::string::npos) << zones;
    EXPECT_NE(zones.find("MINE"), std::string::npos) << zones;
    EXPECT_FALSE(file_exists(build.user_image));
}

TEST(Demo, RefusesABuildWithoutItsPrograms) {
    TempDir empty;
    RunResult run = run_program({demo_script, empty.path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing"), std::string::npos) << run.err;
    EXPECT_FALSE(file_exists(empty.file("demo.img")));
}

}  // namespace
