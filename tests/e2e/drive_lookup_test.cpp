// A program the drive lookup finds starts in place only when it is this
// build's own program; any other file of that name is executed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace fs = std::filesystem;

namespace {

TEST(DriveLookup, AnotherProgramOfASystemNameIsExecuted) {
    VukImage image;
    ASSERT_TRUE(image.put("T", "VUK:\n#FNCT MAIN\n#FEND\n"));
    // vukrun alone in a folder, and a program of another build (here a
    // script) named vukmenu beside it.
    std::string folder = image.dir.file("alone");
    fs::create_directory(folder);
    fs::copy_file(program_path("vukrun"), folder + "/vukrun");
    std::string marker = image.dir.file("marker");
    std::string other = folder + "/vukmenu";
    write_file(other, "#!/bin/sh\necho \"$@\" > '" + marker + "'\n");
    chmod(other.c_str(), 0755);
    RunResult r = run_program({folder + "/vukrun", "T", "VUKMENU.EXE"},
                              image.env({{"VUK_TIMEOUT_MS", "5000"}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(marker), "\n") << r.err;

    // A copy of this build's own vukmenu there starts in place, as the file
    // beside the running program does.
    fs::remove(other);
    fs::copy_file(program_path("vukmenu"), other);
    r = run_program({folder + "/vukrun", "T", "VUKMENU.EXE"},
                    image.env({{"VUK_KEYS", image.keys("tap ESC\n")}, {"VUK_TIMEOUT_MS", "5000"}}));
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
