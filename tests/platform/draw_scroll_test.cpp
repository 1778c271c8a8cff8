// Scrolling by whole pixels: wrap-around with a negative ink, fills with an
// ink of 0 or more, and round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/draw.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

class DrawScroll : public ::testing::Test {
  protected:
    void SetUp() override { random_planes(11); }
};

int bits_in(const Planes& p, int x, int y) {
    const int i = plane_index(x, y);
    const uint8_t bit = plane_bit(x);
    return ((p.bytes[0][i] & bit) ? 1 : 0) | ((p.bytes[1][i] & bit) ? 2 : 0) |
           ((p.bytes[2][i] & bit) ? 4 : 0);
}

TEST_F(DrawScroll, NegativeInkWrapsThePicture) {
    const int16_t moves[][2] = {{1, 0},     {-1, 0},   {0, 1},          {0, -1}, {17, -5},
                                {-100, 63}, {129, 65}, {-32768, 32767}, {0, 0}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "by " << m[0] << "," << m[1]);
        random_planes(static_cast<uint32_t>(m[0] + 1000));
        const Planes before = snapshot();
        screen_scroll(m[0], m[1], -1);
        bool same = true;
        for (int y = 0; y < 64 && same; ++y) {
            for (int x = 0; x < 128 && same; ++x) {
                const int from_x = ((x - m[0]) % 128 + 128) % 128;
                const int from_y = ((y - m[1]) % 64 + 64) % 64;
                same = bits_at(x, y) == bits_in(before, from_x, from_y);
                if (!same) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawScroll, RoundTripsRestoreThePicture) {
    const Planes before = snapshot();
    screen_scroll(1, 0, -1);
    screen_scroll(-1, 0, -1);
    EXPECT_TRUE(planes_equal(before));
    screen_scroll(0, 1, -1);
    screen_scroll(0, -1, -1);
    EXPECT_TRUE(planes_equal(before));
    screen_scroll(37, -20, -7);
    screen_scroll(-37, 20, -7);
    EXPECT_TRUE(planes_equal(before));
}

TEST_F(DrawScroll, FillsWhatScrolledIn) {
    const Planes before = snapshot();
    screen_scroll(0, 2, 0);  // two rows down, rows 0 and 1 white
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int expected = y < 2 ? 0 : bits_in(before, x, y - 2);
            ASSERT_EQ(bits_at(x, y), expected) << x << "," << y;
        }
    }
    random_planes(12);
    const Planes before_left = snapshot();
    screen_scroll(-3, 0, 3);  // three columns left, columns 125..127 black
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int expected = x >= 125 ? 7 : bits_in(before_left, x + 3, y);
            ASSERT_EQ(bits_at(x, y), expected) << x << "," << y;
        }
    }
}

// One step as the plain algorithm takes it, written out here so that the
// library's moves of any distance are checked against it: every plane moved
// by one pixel (bytes of a row from column 127 to column 0, rows from 63 to
// 0), then the edge line that came in drawn with the ink.
void reference_step(int sx, int sy, int16_t ink) {
    for (auto& plane : display_planes) {
        uint8_t moved[plane_bytes];
        for (int i = 0; i < plane_bytes; ++i) {
            const int row = i / 16 * 16, at = i % 16;
            if (sx > 0) {  // each bit one column right: towards the row's first byte
                const int higher = at == 15 ? row : i + 1;
                moved[i] = static_cast<uint8_t>(plane[i] >> 1 | (plane[higher] & 1) << 7);
            } else if (sx < 0) {
                const int lower = at == 0 ? row + 15 : i - 1;
                moved[i] = static_cast<uint8_t>(plane[i] << 1 | plane[lower] >> 7);
            } else if (sy > 0) {  // row y + 1 lies 16 bytes lower
                moved[i] = plane[(i + 16) % plane_bytes];
            } else {
                moved[i] = plane[(i + plane_bytes - 16) % plane_bytes];
            }
        }
        std::memcpy(plane, moved, plane_bytes);
    }
    if (ink < 0) return;
    if (sx != 0) vline(static_cast<int16_t>(sx > 0 ? 0 : 127), 0, 63, static_cast<uint8_t>(ink));
    if (sy != 0) hline(0, static_cast<int16_t>(sy > 0 ? 0 : 63), 127, ink);
}

TEST_F(DrawScroll, ReferenceStepMovesOnePixel) {
    // The reference itself: one wrapped step each way moves every pixel by one.
    const int steps[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : steps) {
        random_planes(5);
        const Planes before = snapshot();
        reference_step(s[0], s[1], -1);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                ASSERT_EQ(bits_at(x, y),
                          bits_in(before, (x - s[0] + 128) % 128, (y - s[1] + 64) % 64))
                    << s[0] << "," << s[1] << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawScroll, LongScrollsEqualSingleSteps) {
    // Many steps at once against as many reference steps, for wrapping, a
    // plain fill, a grey fill (the edge's checkerboard, the same for every
    // line that comes in), an inverting fill and inks that fill with nothing
    // (5) or with light grey through hline (256). The distances lie on both
    // sides of a turn and of two turns (inverting repeats after two), up to
    // the largest a program can give.
    const int16_t inks[] = {-1, 0, 1, 2, 3, 4, 5, 256, 255};
    const int16_t moves[][2] = {
        {1, 0},    {-1, 0},  {63, 0},   {127, 0},  {128, 0}, {129, 0},  {-200, 0},     {255, 0},
        {-256, 0}, {257, 0}, {-300, 0}, {1000, 0}, {0, 1},   {0, -63},  {0, 64},       {0, 65},
        {0, -100}, {0, 127}, {0, 128},  {0, -129}, {0, 300}, {129, 65}, {-1000, -1000}};
    for (const int16_t ink : inks) {
        for (const auto& m : moves) {
            SCOPED_TRACE(testing::Message() << "ink " << ink << " by " << m[0] << "," << m[1]);
            random_planes(static_cast<uint32_t>(ink + 77));
            screen_scroll(m[0], m[1], ink);
            const Planes once = snapshot();
            random_planes(static_cast<uint32_t>(ink + 77));
            const int sx = m[0] > 0 ? 1 : -1, sy = m[1] > 0 ? 1 : -1;
            for (int i = 0; i < std::abs(m[0]); ++i) reference_step(sx, 0, ink);
            for (int i = 0; i < std::abs(m[1]); ++i) reference_step(0, sy, ink);
            EXPECT_TRUE(planes_equal(once));
        }
    }
}

TEST_F(DrawScroll, LargestDistancesEqualSingleSteps) {
    // The ends of the argument's range, each way, for wrapping, a fill and
    // an inverting fill.
    const int16_t inks[] = {-1, 2, 4};
    const int16_t moves[][2] = {{32767, 0}, {-32768, 0}, {0, 32767}, {0, -32768}};
    for (const int16_t ink : inks) {
        for (const auto& m : moves) {
            SCOPED_TRACE(testing::Message() << "ink " << ink << " by " << m[0] << "," << m[1]);
            random_planes(static_cast<uint32_t>(ink + 91));
            screen_scroll(m[0], m[1], ink);
            const Planes once = snapshot();
            random_planes(static_cast<uint32_t>(ink + 91));
            const int sx = m[0] > 0 ? 1 : -1, sy = m[1] > 0 ? 1 : -1;
            for (int i = 0; i < std::abs(m[0]); ++i) reference_step(sx, 0, ink);
            for (int i = 0; i < std::abs(m[1]); ++i) reference_step(0, sy, ink);
            EXPECT_TRUE(planes_equal(once));
        }
    }
}

}  // namespace
