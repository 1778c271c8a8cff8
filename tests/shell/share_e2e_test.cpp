// The shell in its menu, shown in a terminal, while the vuk tool changes
// the image: the change goes through at once and the menu lists it when it
// comes back after a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/shell_frames.h"
#include "tests/support/background.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

const char* const quick_program = "VUK:\n#FNCT MAIN\n#FEND\n";

// Waits until the capture holds at least `runs` programs' frames and the
// last frame of the last one satisfies `names` (the list it shows).
bool frames_show(Background& menu, const std::string& path, size_t runs,
                 const std::vector<std::string>& names) {
    long end = monotonic_ms() + 20000;
    while (monotonic_ms() < end) {
        std::vector<FrameRun> all = read_frame_runs(path);
        if (all.size() >= runs && !all.back().frames.empty() &&
            page_mismatch(all.back().frames.back(), names).empty()) {
            return true;
        }
        menu.drain(20);
    }
    return false;
}

TEST(ShellSharing, AProgramPutWhileTheMenuWaitsIsListedWhenTheMenuComesBack) {
    VukImage image;
    ASSERT_TRUE(image.put("GAME", quick_program));
    std::string frames = image.dir.file("frames.txt");
    Background menu({"vukmenu"}, image.env({{"VUK_DISPLAY", "term"}, {"VUK_FRAMES", frames}}),
                    true);
    ASSERT_TRUE(frames_show(menu, frames, 1, {"GAME"}));

    RunResult put =
        run_program({"vuk", "put", "--no-wait", "NEW", "-", "--raw"}, image.env(), quick_program);
    EXPECT_EQ(put.status, 0) << put.err << " (the menu must not hold the image)";
    EXPECT_TRUE(frames_show(menu, frames, 1, {"GAME"})) << "the list is built once, at the start";

    // Enter starts GAME, which ends at once; vukrun starts the menu again.
    menu.type("\r");
    EXPECT_TRUE(frames_show(menu, frames, 3, {"GAME", "NEW"}));
    menu.type("\x1b");
    EXPECT_EQ(menu.finish(), 0) << menu.out;
    EXPECT_EQ(image.get("NEW"), quick_program);
}

}  // namespace
