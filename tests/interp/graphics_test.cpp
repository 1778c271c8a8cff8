// The drawing commands, checked on the display planes.
#include <gtest/gtest.h>

#include <string>

#include "interp/vars.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "tests/interp/interp_fixture.h"

namespace {

// DATA section with an 8 x 8 black bitmap [E8 and a 16 x 16 black [E16.
const std::string black_bitmaps =
    "#DATA\n"
    "#BITM [E8 8\n" +
    std::string(16, 'F') + "\n" + std::string(16, 'F') + "\n" + std::string(16, '0') +
    "\n"
    "#BITM [E16 6\n" +
    std::string(64, 'F') + "\n" + std::string(64, 'F') + "\n" + std::string(64, '0') +
    "\n"
    "#DEND\n";

// run_vuk resets the display, so the screens of two calls can be compared. A report fails the
// expectation, but the digits still come back.
std::string screen_after(const std::string& statements) {
    InterpResult run = run_vuk("#FNCT MAIN\n" + statements + "#FEND\n" + black_bitmaps);
    EXPECT_FALSE(run.reported) << run.error;
    return display_text();
}

int count_level(int level) {
    int n = 0;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) n += display_level(x, y) == level ? 1 : 0;
    }
    return n;
}

TEST(Rect, OrdersItsCornersAndTreats5AsNoColour) {
    const std::string grey = "#FRCT .0 .0 .127 .63 .1\n";
    std::string both = screen_after(grey + "#RECT .10 .10 .20 .20 .3 .0\n");
    // Ink 3 shows as level 4, ink 1 as level 2 and ink 0 as level 0, so the points tell border,
    // ground and inside apart.
    EXPECT_EQ(display_level(10, 10), 4);
    EXPECT_EQ(display_level(20, 15), 4);
    EXPECT_EQ(display_level(15, 20), 4);
    EXPECT_EQ(display_level(11, 11), 0);
    EXPECT_EQ(display_level(19, 19), 0);
    EXPECT_EQ(display_level(9, 9), 2);
    EXPECT_EQ(display_level(21, 15), 2);
    for (const char* corners : {".20 .20 .10 .10", ".10 .20 .20 .10", ".20 .10 .10 .20"}) {
        SCOPED_TRACE(corners);
        EXPECT_EQ(screen_after(grey + "#RECT " + corners + " .3 .0\n"), both);
    }

    screen_after(grey + "#RECT .10 .10 .20 .20 .5 .0\n");
    EXPECT_EQ(display_level(10, 10), 2);
    EXPECT_EQ(display_level(11, 11), 0);
    screen_after(grey + "#RECT .10 .10 .20 .20 .3 .5\n");
    EXPECT_EQ(display_level(10, 10), 4);
    EXPECT_EQ(display_level(11, 11), 2);
    EXPECT_EQ(screen_after(grey + "#RECT .10 .10 .20 .20 .5 .5\n"), screen_after(grey));
}

// One or two columns wide, the outline has no inside: the fill must neither
// cover the border nor reach the columns beside it.
TEST(Rect, NarrowRectanglesHaveNoInsideToFill) {
    const std::string grey = "#FRCT .0 .0 .127 .63 .1\n";
    for (const char* corners : {".10 .10 .10 .20", ".10 .10 .11 .20", ".11 .20 .10 .10"}) {
        SCOPED_TRACE(corners);
        // The outline without a fill is the reference. The last pair is also reversed, so the
        // width has to be judged after the corners are ordered.
        std::string outline = screen_after(grey + "#RECT " + corners + " .3 .5\n");
        EXPECT_EQ(display_level(10, 15), 4);
        EXPECT_EQ(screen_after(grey + "#RECT " + corners + " .3 .0\n"), outline);
        EXPECT_EQ(screen_after(grey + "#RECT " + corners + " .5 .0\n"), screen_after(grey));
    }
}

// With x and y swapped the rectangle would cover columns 2..4 and rows 1..3 and leave (1, 2)
// white.
TEST(Drawing, ArgumentsReachTheLibraryInOrder) {
    screen_after("#FRCT .1 .2 .3 .4 .3\n#PIXL .100 .50 .259\n#LINE .60 .0 .70 .5 .2\n");
    EXPECT_EQ(display_level(1, 2), 4);
    EXPECT_EQ(display_level(3, 4), 4);
    EXPECT_EQ(display_level(0, 2), 0);
    EXPECT_EQ(display_level(1, 5), 0);
    EXPECT_EQ(display_level(100, 50), 4);  // ink 259 is 3 in its low byte
    EXPECT_EQ(display_level(61, 0), 3);
    EXPECT_EQ(display_level(70, 5), 3);
    EXPECT_EQ(display_level(60, 0), 0);  // a line never draws its first column
}

TEST(Pixt, ReadsInkValuesAndZeroOffTheScreen) {
    // Variables take slots in the order the program first names them, so A to E are int_vars[0] to
    // int_vars[4]. PIXT gives the inks 1 and 3, not the levels 2 and 4; (7, 5) is on the screen
    // but never set.
    InterpResult run = run_vuk(
        "#FNCT MAIN\n#PIXL .5 .5 .1\n#PIXL .6 .5 .3\n"
        "#PIXT .5 .5 %A\n#PIXT .6 .5 %B\n#PIXT .7 .5 %C\n#PIXT .128 .5 %D\n#PIXT .6 .-1 %E\n"
        "#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(int_vars[0], 1);
    EXPECT_EQ(int_vars[1], 3);
    EXPECT_EQ(int_vars[2], 0);
    EXPECT_EQ(int_vars[3], 0);
    EXPECT_EQ(int_vars[4], 0);
}

TEST(PictureStore, StopAndRclp) {
    const std::string picture = "#FRCT .0 .0 .30 .30 .3\n";
    EXPECT_EQ(screen_after(picture + "#RCLP\n"), screen_after(""));  // white before any STOP
    // The pixel at (50, 50) is drawn after the clear, so an RCLP that merged the stored picture
    // with the screen instead of replacing it would leave that pixel behind.
    EXPECT_EQ(screen_after(picture + "#STOP\n#CLRS\n#PIXL .50 .50 .3\n#RCLP\n"),
              screen_after(picture));
}

// Levels of two visible pixels at the latest frame shown.
int shown_3_4 = -1;
int shown_5_5 = -1;

TEST(Draw, ShowsTheDisplayPlanes) {
    MachineStub stub;
    // -1 is no grey level, so a run that shows no frame fails. Each frame overwrites both values;
    // the pixel set after #DRAW has to stay unseen.
    machine.frame_shown = [] {
        shown_3_4 = visible_level(3, 4);
        shown_5_5 = visible_level(5, 5);
    };
    InterpResult run = run_vuk(stub, "#FNCT MAIN\n#PIXL .3 .4 .3\n#DRAW\n#PIXL .5 .5 .3\n#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(shown_3_4, 4);
    EXPECT_EQ(shown_5_5, 0);
}

TEST(Text, DrawsLiteralsVariablesAndModes) {
    std::string literal = screen_after("#TEXT .2 .3 \"-120\" .3\n");
    // Guards the comparisons below: two blank screens would be equal too.
    EXPECT_GT(count_level(4), 10);
    EXPECT_EQ(screen_after("%A=.-120\n#TEXT .2 .3 %A .3\n"), literal);
    EXPECT_EQ(screen_after("$S=\"-1\"+\"20\"\n#TEXT .2 .3 $S .3\n"), literal);
    // Mode 4 writes white glyph pixels.
    screen_after("#FRCT .0 .0 .127 .63 .3\n#TEXT .2 .3 \"A\" .4\n");
    EXPECT_GT(count_level(0), 5);
}

// A pixel in the last column comes back at x = 0 when the picture wraps and is lost when ink 0
// fills the gap. Cutting the ink to a byte would turn -256 into that 0.
TEST(Shft, PassesTheWholeInk) {
    screen_after("#PIXL .127 .0 .3\n#SHFT .1 .0 .-1\n");
    EXPECT_EQ(display_level(0, 0), 4);
    // -256 has a low byte of 0 but is negative: the picture wraps.
    screen_after("#PIXL .127 .0 .3\n#SHFT .1 .0 .-256\n");
    EXPECT_EQ(display_level(0, 0), 4);
    screen_after("#PIXL .127 .0 .3\n#SHFT .1 .0 .0\n");
    EXPECT_EQ(display_level(0, 0), 0);
    screen_after("#PIXL .0 .63 .3\n#SHFT .0 .1 .-1\n");
    EXPECT_EQ(display_level(0, 0), 4);
}

TEST(Dbmp, DrawsInsideTheVisibilityWindowOnly) {
    struct Case {
        const char* at;
        int black;
    };
    const Case cases[] = {
        {".0 .0", 256},  {".-15 .0", 16}, {".-16 .0", 0}, {".120 .0", 128}, {".143 .0", 0},
        {".0 .-15", 16}, {".0 .-16", 0},  {".0 .60", 64}, {".0 .80", 0},    {".0 .79", 0},
    };
    // The counts are the visible part of 16 x 16: at x = -15 one column of 16 is left, at x = 120
    // eight columns give 128, at y = 60 four rows give 64.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        screen_after(std::string("#DBMP [E16 ") + c.at + "\n");
        EXPECT_EQ(count_level(4), c.black);
    }
    screen_after("#DBMP [E8 .4 .4\n");
    EXPECT_EQ(count_level(4), 64);
    EXPECT_EQ(display_level(4, 4), 4);
    // A bitmap named but never defined draws nothing.
    screen_after("#DBMP [NONE .0 .0\n^S.BMP=[NONE\n#DISP ^S\n");
    EXPECT_EQ(count_level(4), 0);
}

TEST(Disp, DrawsThenMovesBySubPixelSpeed) {
    InterpResult run = run_vuk(
        "#FNCT MAIN\n"
        "#SPRT ^S [E8\n^S.Y=.20\n^S.VX=.250\n"
        "#DISP ^S\n#DISP ^S\n#CLRS\n#DISP ^S\n"
        "^T.Y=.10\n^T.VY=.-150\n#DISP ^T\n"
        "#FEND\n" +
        black_bitmaps);
    // Speeds are hundredths of a pixel and the remainder stays in DX. Over three moves X goes from
    // 0 to 2 rest 50, 5 rest 0, then 7 rest 50. For T, -150 gives a whole step of -1 and a rest of
    // -50, so the split rounds toward zero.
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(sprites[0].x, 7);
    EXPECT_EQ(sprites[0].dx, 50);
    EXPECT_EQ(sprites[0].y, 20);
    // The third DISP drew at x = 5, before its move.
    EXPECT_EQ(display_level(4, 20), 0);
    // Black covers x = 5..12 and y = 20..27, the 8 x 8 bitmap at its third position; #CLRS removed
    // the first two.
    EXPECT_EQ(display_level(5, 20), 4);
    EXPECT_EQ(display_level(12, 27), 4);
    EXPECT_EQ(display_level(13, 20), 0);
    EXPECT_EQ(sprites[1].y, 9);
    EXPECT_EQ(sprites[1].dy, -50);
    EXPECT_EQ(sprites[1].bmp, 0);  // T has no bitmap given: slot 0, E8
}

TEST(Clsn, ComparesPositionsWithinEightPixels) {
    struct Case {
        const char* positions;  // X and Y of A, then of B
        int16_t expected;
    };
    const Case cases[] = {
        {".0 .0 .7 .7", 1},          {".0 .0 .-7 .-7", 1},   {".0 .0 .8 .0", 0},
        {".0 .0 .0 .-8", 0},         {".50 .50 .43 .57", 1}, {".0 .0 .-32768 .0", 0},
        {".32767 .0 .-32767 .0", 1},  // 16-bit differences wrap
    };
    // Both distances must be below 8: 7 hits and 8 misses. 32767 - -32767 is 65534, which wraps to
    // -2 and hits. A distance of 32768 wraps to -32768, whose 16-bit absolute value is still
    // negative, and must not count as near.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions);
        std::string p = c.positions;
        // R is named first and gets slot 0, P slot 1. CLSN never gives 9, so a call that stored
        // nothing in R fails.
        std::string program = "#FNCT MAIN\n%R=.9\n%P=.0\n";
        // Positions as four literals: assign them to the fields.
        size_t a = 0;
        const char* fields[] = {"^A.X=", "^A.Y=", "^B.X=", "^B.Y="};
        for (const char* field : fields) {
            size_t b = p.find(' ', a);
            program += std::string(field) + p.substr(a, b - a) + "\n";
            // After the last number find returns npos; adding 1 would wrap a to 0, so npos is
            // kept.
            a = b == std::string::npos ? b : b + 1;
        }
        program += "#CLSN ^A ^B %R\n#CLSN ^A ^A %P\n#FEND\n";
        InterpResult clsn = run_vuk(program);
        ASSERT_FALSE(clsn.reported) << clsn.error;
        EXPECT_EQ(int_vars[0], c.expected);
        EXPECT_EQ(int_vars[1], 1);  // a sprite collides with itself
    }
}

}  // namespace
