// The programs on damaged images found in the field (tests/fixtures): a run
// or a change either keeps the store as it was or refuses the image before
// it touches it; an image that was accepted is never written back refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/vuk_image.h"

namespace {

// A leftover "~VUKTMP~" whose size word (8192) runs past the end of type 1
// into the type-2 zone OTHER: the store cannot delete it nor make a new
// one, and it must not be used for the token image.
TEST(DamagedImage, AStaleTemporaryZoneThatOverrunsItsTypeEndsInOutOfRamMemory) {
    VukImage image;
    ASSERT_TRUE(image.use_fixture("stale_tmp"));
    std::string before = read_file(image.ram);
    RunResult run =
        run_program({"vukrun", "COUNTER"}, image.env({{"VUK_KEYS", image.keys("tap ESC\n")}}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ERROR: Out of RAM memory \n[ESC]");
    EXPECT_TRUE(read_file(image.ram) == before) << "the store changed";
    // The zone is not listed either: the walk does not trust its size word.
    EXPECT_EQ(image.ls().find("~VUKTMP~"), std::string::npos) << image.ls();
}

// A directory that lies inside the zone area or its free room would be
// overwritten by the first change that moves zones: such an image is
// refused when read, by every program, and never written.
TEST(DamagedImage, ADirectoryInsideTheZoneAreaIsRefusedUntouched) {
    struct Case {
        const char* fixture;
        const char* where;
    } const cases[] = {
        {"dir_in_zone", "inside the zone area"},
        {"dir_in_free", "inside the zone area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        VukImage image;
        ASSERT_TRUE(image.use_fixture(c.fixture));
        std::string before = read_file(image.ram);
        for (const std::vector<std::string>& argv :
             std::vector<std::vector<std::string>>{{"vuk", "ls"},
                                                   {"vuk", "rm", "COUNTER"},
                                                   {"vuk", "get", "HELLO"},
                                                   {"vukrun", "HELLO"},
                                                   {"vukmenu"}}) {
            SCOPED_TRACE(argv[0] + " " + (argv.size() > 1 ? argv[1] : ""));
            RunResult run = run_program(argv, image.env());
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
            EXPECT_TRUE(read_file(image.ram) == before) << "the image changed";
        }
    }
}

}  // namespace
