// The shell run headless on RAM images filled with the vuk tool: the list,
// its pages and moves, the credits, ESC and the no-program screen, seen in
// the frames it shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/shell/shell_frames.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

const char* const program = "VUK:\n#FNCT MAIN\n#FEND\n";

// Seven programs put in no order, and zones that are not programs.
void fill_seven(const VukImage& image) {
    for (const char* name : {"GAMMA", "ALPHA", "ZETA", "BETA", "DELTA", "EPS", "ETA"}) {
        ASSERT_TRUE(image.put(name, program)) << name;
    }
    ASSERT_TRUE(image.put("AAA", "VU"));              // fewer than 4 data bytes
    ASSERT_TRUE(image.put("CAT", "VUK!#FNCT MAIN"));  // "VUK" and another byte
    ASSERT_TRUE(image.put("DOG", "vuk:#FNCT MAIN"));
}

const std::vector<std::string> page0 = {"ALPHA", "BETA", "DELTA", "EPS", "ETA", "GAMMA"};
const std::vector<std::string> page1 = {"ZETA"};

RunResult run_menu(const VukImage& image, const std::string& script,
                   const std::string& program_name = "vukmenu") {
    return run_program({program_name}, image.env({{"VUK_KEYS", image.keys(script)},
                                                  {"VUK_FRAMES", image.dir.file("frames.txt")},
                                                  {"VUK_TIMEOUT_MS", "120000"}}));
}

TEST(ShellMenuRun, PagesOfSixInNameOrderAndTheMovesAtTheirEdges) {
    VukImage image;
    fill_seven(image);
    RunResult result = run_menu(image,
                                "tap DOWN 6\n"  // passes 1-6: to page 1, row 0
                                "tap DOWN\n"    // pass 7: page 1 holds one name
                                "tap UP\n"      // pass 8: row 5 of page 0
                                "tap UP 5\n"    // passes 9-13: row 0
                                "tap UP 2\n"    // passes 14-15: stays
                                "tap ESC\n");   // pass 15
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<Frame> frames = read_frames(image.dir.file("frames.txt"));
    ASSERT_EQ(frames.size(), 15u);
    struct Expect {
        int frame;  // from 1: shows the state after frame - 1 passes
        int bar;
        const std::vector<std::string>* names;
    } const expects[] = {
        {1, 0, &page0}, {2, 1, &page0},  {6, 5, &page0},  {7, 0, &page1},  {8, 0, &page1},
        {9, 5, &page0}, {10, 4, &page0}, {14, 0, &page0}, {15, 0, &page0},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE("frame " + std::to_string(e.frame));
        const Frame& frame = frames[e.frame - 1];
        EXPECT_EQ(bar_row(frame), e.bar);
        EXPECT_EQ(page_mismatch(frame, *e.names), "");
        EXPECT_FALSE(credits_shown(frame));
    }
}

TEST(ShellMenuRun, F1HeldOverManyPassesTogglesTheCreditsOnce) {
    VukImage image;
    fill_seven(image);
    RunResult result = run_menu(image,
                                "tap F1 30\n"  // passes 1-30
                                "tap UP 2\n"   // passes 30-31: F1 released in 31
                                "tap F1\n"     // pass 32: toggles back
                                "tap UP 2\n"
                                "tap ESC\n");  // pass 33
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<Frame> frames = read_frames(image.dir.file("frames.txt"));
    ASSERT_EQ(frames.size(), 33u);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        bool credits = i >= 1 && i <= 31;
        EXPECT_EQ(credits_shown(frames[i]), credits);
        EXPECT_EQ(page_mismatch(frames[i], page0), "");
    }
}

TEST(ShellMenuRun, CreditsComeRoundAgainAfter387Passes) {
    VukImage image;
    ASSERT_TRUE(image.put("GAME", program));
    RunResult result = run_menu(image, "tap F1\ntap UP 400\ntap ESC\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<Frame> frames = read_frames(image.dir.file("frames.txt"));
    ASSERT_EQ(frames.size(), 400u);
    // Frame 2 is the first with the credits, at position 20.
    const std::string first = right_side(frames[1]);
    EXPECT_TRUE(credits_shown(frames[1]));
    EXPECT_EQ(right_side(frames[2 + 387 - 1]), first);
    EXPECT_NE(right_side(frames[2 + 386 - 1]), first);
    EXPECT_NE(right_side(frames[2 + 388 - 1]), first);
    // The text moves up one pixel per pass: frame 3 is frame 2 one row up.
    EXPECT_EQ(right_side(frames[2]).substr(0, 53 * 80), first.substr(80));
    // Line 0 starts at y 20 and nothing lies above it.
    const Frame& f = frames[1];
    EXPECT_EQ(f[19].substr(47, 80), std::string(80, '0'));
    EXPECT_NE(f[20].substr(50, 70).find('4'), std::string::npos);
}

ino_t inode_of(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(ShellMenuRun, EscEndsWithStatusZeroAndLeavesAnUnchangedImageAlone) {
    for (const char* name : {"vukmenu", "vukmenu1"}) {
        SCOPED_TRACE(name);
        VukImage image;
        ASSERT_TRUE(image.put("GAME", program));
        std::string before = read_file(image.ram);
        ino_t inode = inode_of(image.ram);
        RunResult result = run_menu(image, "tap DOWN 3\ntap ESC\n", name);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_frames(image.dir.file("frames.txt")).size(), 3u);
        // The shell changed nothing in the image, so nothing was written back:
        // the same file, the same bytes.
        EXPECT_EQ(inode_of(image.ram), inode);
        EXPECT_EQ(read_file(image.ram), before);
        EXPECT_EQ(image.get("GAME"), program);
    }
}

TEST(ShellMenuRun, NoProgramScreen) {
    struct Case {
        const char* what;
        bool with_text_zone;
        const char* script;
        int status;
    } const cases[] = {
        {"fresh image, F1", false, "tap F1\n", 0},
        {"only a text zone, F1 after other keys", true, "tap ESC\ntap EXE\ntap F1\n", 0},
        {"other keys only", true, "tap ESC\ntap DOWN\ntap F2\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        if (c.with_text_zone) {
            ASSERT_TRUE(image.put("NOTES", "just some text"));
        }
        for (const char* name : {"vukmenu", "vukmenu1"}) {
            SCOPED_TRACE(name);
            std::string frames = image.dir.file(std::string(name) + ".frames");
            RunResult result = run_program({name}, image.env({{"VUK_KEYS", image.keys(c.script)},
                                                              {"VUK_FRAMES", frames},
                                                              {"VUK_TIMEOUT_MS", "5000"}}));
            EXPECT_EQ(result.status, c.status) << result.err;
            EXPECT_EQ(result.out, "ERROR\n\nThere isn't any VUK\nfile!\n\nPress F1 to exit");
            EXPECT_EQ(read_file(frames), "");
            if (c.status == 3) {
                EXPECT_NE(result.err.find("vuk: time limit reached"), std::string::npos);
            }
        }
    }
}

}  // namespace
