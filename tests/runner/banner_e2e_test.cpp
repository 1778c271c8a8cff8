// The banner as a user sees it: the first frame of a headless run is the
// banner screen, exactly as banner_draw puts it on the visible planes.
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "runner/banner.h"
#include "tests/support/machine_stub.h"
#include "tests/support/vuk_image.h"

namespace {

// The visible planes as a capture writes them: 64 lines of 128 levels.
std::string visible_as_text() {
    std::string text;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) text += static_cast<char>('0' + visible_level(x, y));
        text += '\n';
    }
    return text;
}

TEST(BannerRun, FirstFrameOfARunIsTheBanner) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", "VUK:\r#FNCT MAIN\r#FEND\r"));
    const std::string frames = image.dir.file("frames.txt");
    RunResult run = run_program({"vukrun", "HELLO"}, image.env({{"VUK_FRAMES", frames}}));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string captured = read_file(frames);
    ASSERT_EQ(captured.rfind("frame 1\n", 0), 0u) << captured.substr(0, 40);
    const std::string first = captured.substr(8, 64 * 129);

    MachineStub stub;
    banner_draw();
    EXPECT_EQ(first, visible_as_text());
    // Dark grey "tokenizing" line at rows 30..34 of the screen.
    EXPECT_NE(first.substr(30 * 129, 5 * 129).find('3'), std::string::npos);
}

}  // namespace
