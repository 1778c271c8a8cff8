// Whole-screen operations on the display planes: fills and their
// checkerboards, invert, save/load, show.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display.h"
#include "tests/support/machine_stub.h"

namespace {

// Exercises the operations that work on the whole screen at once. Drawing goes to display_planes,
// and screen_show() copies it to visible_planes, which is what visible_level() reads, so a level
// is checked only after a show. Bits holds one pixel's three plane bits and is used both for
// expected patterns and for what display_bits() reads back. The fill pattern and screen_save()
// supply known pictures to compare byte for byte. The planes are global, so the fixture resets
// them before and after each test.
struct Bits {
    int p0, p1, p2;
};

// Reads the drawing, not the visible copy. Nothing here checks the range, so x and y must be on
// the screen.
Bits display_bits(int x, int y) {
    int index = plane_index(x, y);
    uint8_t bit = plane_bit(x);
    return {(display_planes[0][index] & bit) != 0, (display_planes[1][index] & bit) != 0,
            (display_planes[2][index] & bit) != 0};
}

// A picture with a different byte everywhere, so any misplaced copy shows.
void fill_pattern() {
    for (int p = 0; p < plane_count; ++p) {
        for (int i = 0; i < plane_bytes; ++i) {
            // 7 is odd, so 256 bytes in a row all differ; i >> 8 then shifts each further block.
            // Byte 0 of plane 0 is 0, while byte 256 is 1792 + 1, which is 1 in 8 bits.
            display_planes[p][i] = static_cast<uint8_t>(i * 7 + p * 31 + (i >> 8));
        }
    }
}

class DisplayScreen : public ::testing::Test {
  protected:
    MachineStub stub;
    void SetUp() override { display_reset(); }
    void TearDown() override { display_reset(); }
};

TEST_F(DisplayScreen, FillFollowsTheCheckerboardRuleAndReadsBackItsLevel) {
    // Plane bits of each colour at even and odd parity of (x + y).
    struct Case {
        uint8_t colour;
        Bits even, odd;
    };
    const Case cases[] = {
        {COLOUR_WHITE, {0, 0, 0}, {0, 0, 0}}, {COLOUR_LIGHT_GREY, {0, 0, 1}, {1, 0, 0}},
        {COLOUR_GREY, {0, 1, 0}, {1, 0, 1}},  {COLOUR_DARK_GREY, {0, 1, 1}, {1, 1, 0}},
        {COLOUR_BLACK, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << int(c.colour));
        // A mix of set and clear bits, so a fill that only sets or only clears bits leaves traces.
        std::memset(display_planes, 0x5A, sizeof display_planes);
        screen_fill(c.colour);
        screen_show();
        int wrong = 0;
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                Bits want = (x + y) % 2 == 0 ? c.even : c.odd;
                Bits got = display_bits(x, y);
                // The level is p0 + 2 * p1 + p2, so both parities of a colour agree: grey is
                // (0,1,0) or (1,0,1), each 2.
                if (got.p0 != want.p0 || got.p1 != want.p1 || got.p2 != want.p2 ||
                    visible_level(x, y) != c.colour) {
                    // Counts every bad pixel but reports only the first three, so a broken fill
                    // does not print thousands of lines.
                    if (++wrong <= 3) ADD_FAILURE() << "pixel (" << x << "," << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(DisplayScreen, ClearIsWhiteFill) {
    fill_pattern();
    screen_clear();
    for (int p = 0; p < plane_count; ++p) {
        for (int i = 0; i < plane_bytes; ++i) ASSERT_EQ(display_planes[p][i], 0) << p << ":" << i;
    }
}

TEST_F(DisplayScreen, InvertFlipsEveryBitAndTwiceRestores) {
    fill_pattern();
    std::vector<uint8_t> before(picture_bytes);
    screen_save(before.data());
    screen_fill(COLOUR_INVERT);
    for (int p = 0; p < plane_count; ++p) {
        for (int i = 0; i < plane_bytes; ++i) {
            // ~ works on int and gives a negative number, so the cast is needed before comparing
            // with a byte.
            ASSERT_EQ(display_planes[p][i], static_cast<uint8_t>(~before[p * plane_bytes + i]));
        }
    }
    screen_show();
    // Grey level g becomes 4 - g.
    screen_fill(COLOUR_GREY);
    screen_fill(COLOUR_INVERT);
    screen_show();
    EXPECT_EQ(visible_level(0, 0), 2);
    // Even pixels go from (0,0,1) to (1,1,0) and odd ones from (1,0,0) to (0,1,1), both level 3;
    // (5,8) is odd and (6,8) even.
    screen_fill(COLOUR_LIGHT_GREY);
    screen_fill(COLOUR_INVERT);
    screen_show();
    EXPECT_EQ(visible_level(5, 8), 3);
    EXPECT_EQ(visible_level(6, 8), 3);

    // The fills above replaced the pattern, so it is loaded again before the double invert.
    screen_load(before.data());
    screen_fill(COLOUR_INVERT);
    screen_fill(COLOUR_INVERT);
    std::vector<uint8_t> after(picture_bytes);
    screen_save(after.data());
    EXPECT_EQ(after, before);
}

TEST_F(DisplayScreen, ColoursAboveFiveDrawNothing) {
    // 6 is the first value past COLOUR_INVERT; 0x80 and 0xFF have the top bit set.
    for (int colour : {6, 7, 0x80, 0xFF}) {
        SCOPED_TRACE(colour);
        fill_pattern();
        std::vector<uint8_t> before(picture_bytes), after(picture_bytes);
        screen_save(before.data());
        screen_fill(static_cast<uint8_t>(colour));
        screen_save(after.data());
        EXPECT_EQ(after, before);
    }
}

TEST_F(DisplayScreen, PictureHoldsThePlanesBackToBackAndRoundTrips) {
    fill_pattern();
    std::vector<uint8_t> picture(picture_bytes);
    screen_save(picture.data());
    for (int p = 0; p < plane_count; ++p) {
        EXPECT_EQ(std::memcmp(&picture[p * plane_bytes], display_planes[p], plane_bytes), 0) << p;
    }
    // A separate copy, so a load that altered its source buffer would still be noticed.
    std::vector<uint8_t> kept = picture;
    screen_clear();
    screen_load(picture.data());
    std::vector<uint8_t> again(picture_bytes);
    screen_save(again.data());
    EXPECT_EQ(again, kept);
}

TEST_F(DisplayScreen, ShowCopiesToVisiblePlanesAndKeepsTheDrawing) {
    fill_pattern();
    screen_show();
    EXPECT_EQ(stub.frames_shown, 1);
    EXPECT_EQ(std::memcmp(visible_planes, display_planes, sizeof visible_planes), 0);
    // Drawing after the show does not reach the glass until the next show.
    uint8_t shown = visible_planes[1][100];
    // Flipping all eight bits makes the byte differ from the shown one whatever the pattern put
    // there.
    display_planes[1][100] ^= 0xFF;
    EXPECT_EQ(visible_planes[1][100], shown);
    screen_show();
    EXPECT_EQ(stub.frames_shown, 2);
    EXPECT_EQ(visible_planes[1][100], static_cast<uint8_t>(~shown));
}

TEST_F(DisplayScreen, VisibleLevelCountsPlaneOneTwice) {
    // Pixel (9, 2): byte 1023 - 32 - 1 = 990, bit 0x40.
    struct Case {
        Bits bits;
        uint8_t level;
    };
    const Case cases[] = {{{1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{0, 0, 1}, 1}, {{1, 1, 0}, 3},
                          {{0, 1, 1}, 3}, {{1, 0, 1}, 2}, {{1, 1, 1}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits.p0 << c.bits.p1 << c.bits.p2);
        std::memset(visible_planes, 0, sizeof visible_planes);
        // Written straight to the visible planes, so no show is needed and bit mixes no fill
        // produces can be tried.
        visible_planes[0][990] = c.bits.p0 ? 0x40 : 0;
        visible_planes[1][990] = c.bits.p1 ? 0x40 : 0;
        visible_planes[2][990] = c.bits.p2 ? 0x40 : 0;
        EXPECT_EQ(visible_level(9, 2), c.level);
        // (8,2) is the next bit in the same byte, and (9,1) the same bit one row away, in byte
        // 1006.
        EXPECT_EQ(visible_level(8, 2), 0);
        EXPECT_EQ(visible_level(9, 1), 0);
    }
    // With every bit set, a pixel on the screen would read 4, so a 0 can only come from the range
    // check.
    std::memset(visible_planes, 0xFF, sizeof visible_planes);
    EXPECT_EQ(visible_level(-1, 0), 0);
    EXPECT_EQ(visible_level(128, 0), 0);
    EXPECT_EQ(visible_level(0, 64), 0);
}

}  // namespace
