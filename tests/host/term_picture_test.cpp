// The terminal's pictures on a pseudo terminal that answers as a kitty
// graphics terminal, a sixel terminal or a plain one: the picture rebuilt
// from what the front end wrote, every pixel right in the pixel pictures,
// and in the block pictures no more wrong than two colours a cell must get
// wrong.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/term_screen.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

// The fewest pixels that two colours a cell of `width` x `height` must get
// wrong in noise pattern `n` (what the two commonest levels leave).
int fewest_wrong(int n, int width, int height) {
    int wrong = 0;
    for (int y0 = 0; y0 < 64; y0 += height) {
        for (int x0 = 0; x0 < 128; x0 += width) {
            int count[5] = {};
            int pixels = 0;
            for (int y = y0; y < std::min(64, y0 + height); ++y) {
                for (int x = x0; x < x0 + width; ++x, ++pixels) ++count[noise_level(x, y, n)];
            }
            std::sort(count, count + 5);
            wrong += pixels - count[4] - count[3];
        }
    }
    return wrong;
}

// The terminal given back: the main screen, no kitty image left.
void expect_clean(const PtyTerminal& terminal) {
    EXPECT_FALSE(terminal.screen.alternate);
    EXPECT_TRUE(terminal.screen.images.empty()) << "an image stays";
    EXPECT_NE(terminal.out.rfind("\x1b[?25h"), std::string::npos);
    EXPECT_EQ(terminal.screen.errors, "");
}

TEST(TermPicture, PixelTerminalsGetEveryPixelAtTheLargestWholeScale) {
    struct Case {
        const char* what;
        TermProfile profile;
        const char* sent;  // how the image goes out
        int top;           // its first row: a sixel image stays above the bottom row
    };
    const Case cases[] = {
        {"kitty", kitty_terminal(), "\x1b_Ga=T,f=24,o=z,s=1280,v=640,", 4},
        {"sixel", sixel_terminal(), "\x1bP0;1;0q\"1;1;1280;640", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // 140 x 40 cells of 10 x 20 pixels: scale 10.
        PtyTerminal terminal({"host_probe", "grey", "noise", "3", "wait", "1500", "noise", "3",
                              "wait", "500", "draw", "1", "wait", "1500"},
                             {{"VUK_RAM", dir.file("ram.img")}}, c.profile);
        ASSERT_TRUE(terminal.wait_picture(noise_picture(3))) << terminal.screen.errors;
        std::vector<Rgb> seen;
        std::string why;
        int scale = 0, top = 0, left = 0;
        ASSERT_TRUE(terminal.screen.picture(&seen, &why, &scale, &top, &left)) << why;
        EXPECT_EQ(scale, 10);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(left, 6);
        EXPECT_NE(terminal.out.find(c.sent), std::string::npos);
        ASSERT_TRUE(terminal.wait_picture(pattern_picture(1))) << terminal.screen.errors;
        EXPECT_EQ(terminal.finish(), 0);
        // The same picture shown again is not sent again.
        EXPECT_EQ(terminal.screen.kitty_images_sent + terminal.screen.sixel_images_sent, 2);
        expect_clean(terminal);
    }
}

TEST(TermPicture, BlockPicturesKeepTheMostPixelsRight) {
    TermProfile no_sextants = plain_terminal();
    no_sextants.sextant_width = 2;
    struct Case {
        const char* what;
        TermProfile profile;
        int rows, columns;
        int width, height;  // pixels a cell; 0: the picture is exact
    };
    const Case cases[] = {
        {"half blocks at 128 x 32 and more", plain_terminal(), 40, 140, 0, 0},
        {"quadrants below that", plain_terminal(), 35, 100, 2, 2},
        {"quadrants on a kitty terminal too small in pixels", kitty_terminal(), 33, 64, 2, 2},
        {"sextants below that", plain_terminal(), 24, 80, 2, 3},
        {"no sextants where a sextant is wide: quadrants", no_sextants, 32, 64, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TermProfile profile = c.profile;
        profile.cell_width = 1;  // 64 x 33 cells of 1 x 1: no room for pixels
        profile.cell_height = c.profile.kitty ? 1 : 20;
        PtyTerminal terminal(
            {"host_probe", "grey", "noise", "5", "wait", "1500", "draw", "2", "wait", "1500"},
            {{"VUK_RAM", dir.file("ram.img")}}, profile, c.rows, c.columns);
        std::vector<Rgb> expected = noise_picture(5);
        int fewest = c.width == 0 ? 0 : fewest_wrong(5, c.width, c.height);
        std::vector<Rgb> seen;
        std::string why;
        bool whole = false;
        for (int i = 0; i < 500 && !whole; ++i) {
            terminal.read_until("", 10);
            whole = terminal.screen.picture(&seen, &why) && wrong_pixels(seen, expected) == fewest;
        }
        EXPECT_TRUE(whole) << why << " " << wrong_pixels(seen, expected) << " wrong, not "
                           << fewest;
        EXPECT_GT(fewest, c.width == 0 ? -1 : 100) << "the noise has cells of three levels";
        EXPECT_TRUE(terminal.screen.images.empty());
        // The test pattern has two levels in each 2 x 2 cell, so quadrants
        // show it exactly too.
        if (c.height != 3) {
            EXPECT_TRUE(terminal.wait_picture(pattern_picture(2))) << terminal.screen.errors;
        }
        EXPECT_EQ(terminal.finish(), 0);
        expect_clean(terminal);
    }
}

// By hand: the picture named is used where it fits, whatever the terminal
// answers; where it does not the message names the size it needs.
TEST(TermPicture, ChosenByHand) {
    struct Case {
        const char* picture;
        TermProfile profile;
        int rows, columns;
        const char* seen;  // in the output
    };
    const Case cases[] = {
        {"quadrant", kitty_terminal(), 40, 140, "\x1b[5;39H"},
        {"sextant", plain_terminal(), 40, 140, "\x1b[10;39H"},
        {"sixel", plain_terminal(), 40, 140, "\x1bP0;1;0q"},
        {"half", kitty_terminal(), 24, 80, "VUK needs a terminal of 128 x 32; this one is 80 x 24"},
        {"kitty", plain_terminal(), 3, 60, "VUK needs a terminal of 13 x 4; this one is 60 x 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        TempDir dir;
        PtyTerminal terminal({"host_probe", "grey", "draw", "1", "wait", "1500"},
                             {{"VUK_RAM", dir.file("ram.img")}, {"VUK_TERM_PICTURE", c.picture}},
                             c.profile, c.rows, c.columns);
        EXPECT_TRUE(terminal.read_until(c.seen)) << terminal.out;
        EXPECT_EQ(terminal.finish(), 0);
        EXPECT_EQ(terminal.out.find("\x1b_Ga=T"), std::string::npos) << "a kitty image anyway";
        expect_clean(terminal);
    }
    TempDir dir;
    RunResult result = run_program(
        {"host_probe", "front"}, {{"VUK_RAM", dir.file("ram.img")}, {"VUK_TERM_PICTURE", "ascii"}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "vuk: VUK_TERM_PICTURE: unknown picture 'ascii' (kitty, sixel, half, quadrant or "
              "sextant)\n");
}

// The help takes the kitty picture's place and gives it back; a resize lays
// the picture out again from the pixel size the system gives; a signal
// leaves no image behind.
TEST(TermPicture, KittyPictureUnderTheHelpAResizeAndASignal) {
    TempDir dir;
    PtyTerminal terminal({"host_probe", "grey", "draw", "3", "loop"},
                         {{"VUK_RAM", dir.file("ram.img")}}, kitty_terminal());
    ASSERT_TRUE(terminal.wait_picture(pattern_picture(3))) << terminal.screen.errors;
    size_t from = terminal.out.size();
    terminal.type("?");
    ASSERT_TRUE(terminal.read_until("VUK keys: PC key, matrix position", 20000, from));
    EXPECT_TRUE(terminal.screen.images.empty()) << "the picture over the help";
    terminal.type("\x1b");
    ASSERT_TRUE(terminal.wait_picture(pattern_picture(3))) << terminal.screen.errors;
    // 100 x 30 cells in 1000 x 600 pixels: scale 7.
    terminal.resize(30, 100, 1000, 600);
    int scale = 0;
    for (int i = 0; i < 500 && scale != 7; ++i) {
        terminal.read_until("", 10);
        std::vector<Rgb> seen;
        std::string why;
        if (!terminal.screen.picture(&seen, &why, &scale) ||
            wrong_pixels(seen, pattern_picture(3)) != 0) {
            scale = 0;
        }
    }
    EXPECT_EQ(scale, 7);
    kill(terminal.pid, SIGTERM);
    EXPECT_EQ(terminal.finish(), 143);
    expect_clean(terminal);
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The shell starts a program that comes back to it, in each kind of
// terminal: set up once, the picture shown, given back once and clean.
TEST(TermPicture, ChainOfProgramsInEveryPicture) {
    struct Case {
        const char* what;
        TermProfile profile;
        int rows, columns;
        const char* drawn;
    };
    const Case cases[] = {
        {"kitty", kitty_terminal(), 40, 140, "\x1b_Ga=T"},
        {"sixel", sixel_terminal(), 40, 140, "\x1bP0;1;0q"},
        {"half", plain_terminal(), 40, 140, "\xe2\x96\x80"},
        {"sextant", plain_terminal(), 24, 80, "\xf0\x9f\xac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        ASSERT_TRUE(image.put("GAME",
                              "VUK:\n#FNCT MAIN\n#CLRS\n#TEXT .4 .4 \"Here\" .3\n#DRAW\n"
                              "#PAUS\n#FEND\n"));
        PtyTerminal terminal(
            {"vukmenu"},
            image.env({{"VUK_KEYS", image.keys("wait 700\ntap EXE\nwait 1000\ntap EXE\nwait "
                                               "700\ntap ESC\n")}}),
            c.profile, c.rows, c.columns);
        EXPECT_EQ(terminal.finish(), 0);
        EXPECT_TRUE(image.has("~GAME")) << "the program ran";
        EXPECT_EQ(count(terminal.out, "\x1b[?1049h"), 1);
        EXPECT_EQ(count(terminal.out, "\x1b[?1049l"), 1);
        EXPECT_GT(count(terminal.out, c.drawn), 1) << "the shell's picture and the program's";
        expect_clean(terminal);
    }
}

// A terminal that answers nothing costs the picture half a second: then
// half blocks.
TEST(TermPicture, SilentTerminalGetsHalfBlocks) {
    TempDir dir;
    TermProfile silent = plain_terminal();
    silent.answers = false;
    PtyTerminal terminal({"host_probe", "grey", "draw", "4", "wait", "3000"},
                         {{"VUK_RAM", dir.file("ram.img")}}, silent);
    EXPECT_TRUE(terminal.wait_picture(pattern_picture(4))) << terminal.screen.errors;
    EXPECT_EQ(terminal.finish(), 0);
    expect_clean(terminal);
}

}  // namespace
