// vukrun ended from outside (the time limit, a signal): the image is
// written back without the token image zone "~VUKTMP~", as after a normal
// end; the save zone and the source stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/host/spawn.h"
#include "tests/support/vuk_image.h"

namespace {

// Waits for a key for ever.
const std::string waits_for_a_key = "VUK:\r#FNCT MAIN\r#WKEY %A\r#FEND\r";

TEST(ForcedExit, TheTimeLimitLeavesNoTemporaryZone) {
    VukImage image;
    ASSERT_TRUE(image.put("WAITER", waits_for_a_key));
    RunResult run = run_program({"vukrun", "WAITER"}, image.env({{"VUK_TIMEOUT_MS", "300"}}));
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "vuk: time limit reached\n");
    EXPECT_FALSE(image.has("~VUKTMP~")) << image.ls();
    EXPECT_TRUE(image.has("~WAITER"));
    EXPECT_EQ(image.get("WAITER").substr(0, 4), "VUK:");
}

TEST(ForcedExit, ASignalLeavesNoTemporaryZone) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        VukImage image;
        ASSERT_TRUE(image.put("WAITER", waits_for_a_key));
        std::string frames = image.dir.file("frames.txt");
        Spawned program = spawn_program({"vukrun", "WAITER"}, image.env({{"VUK_FRAMES", frames}}));
        // The banner is the first frame: the run has made its zones.
        for (int i = 0; i < 2000 && read_file(frames).empty(); ++i) usleep(5000);
        ASSERT_FALSE(read_file(frames).empty());
        kill(program.pid, signal);
        RunResult run = finish_program(program, 20000);
        EXPECT_EQ(run.status, 128 + signal);
        EXPECT_FALSE(image.has("~VUKTMP~")) << image.ls();
        EXPECT_TRUE(image.has("~WAITER"));
    }
}

}  // namespace
