// Scrolling by whole pixels: wrap-around with a negative ink, fills with an
// ink of 0 or more, and round trips.
#include <gtest/gtest.h>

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

TEST_F(DrawScroll, LongScrollsEqualSingleSteps) {
    // Many steps at once against as many single steps, for wrapping, a plain fill, a grey
    // fill (its checkerboard moves with the picture), an inverting fill and
    // inks that fill with nothing (5) or with light grey through hline (256).
    const int16_t inks[] = {-1, 0, 1, 3, 4, 5, 256, 255};
    const int16_t moves[][2] = {{200, 0}, {-300, 0}, {0, 100}, {0, -300}, {129, 65}};
    for (const int16_t ink : inks) {
        for (const auto& m : moves) {
            SCOPED_TRACE(testing::Message() << "ink " << ink << " by " << m[0] << "," << m[1]);
            random_planes(static_cast<uint32_t>(ink + 77));
            screen_scroll(m[0], m[1], ink);
            const Planes once = snapshot();
            random_planes(static_cast<uint32_t>(ink + 77));
            const int16_t sx = m[0] > 0 ? 1 : -1, sy = m[1] > 0 ? 1 : -1;
            for (int i = 0; i < std::abs(m[0]); ++i) screen_scroll(sx, 0, ink);
            for (int i = 0; i < std::abs(m[1]); ++i) screen_scroll(0, sy, ink);
            EXPECT_TRUE(planes_equal(once));
        }
    }
}

TEST_F(DrawScroll, PlaneMovesWorkOnAnyPlaneBuffer) {
    // Row 0 pixel 127 rotates into column 0; row 63 shifts down into row 0.
    uint8_t plane[plane_bytes] = {};
    plane[1008] = 0x01;  // (127, 0)
    plane_rotate_right(plane);
    EXPECT_EQ(plane[1023], 0x80);
    EXPECT_EQ(plane[1008], 0x00);
    plane_rotate_left(plane);
    EXPECT_EQ(plane[1008], 0x01);
    plane[3] = 0x5A;  // row 63
    plane_shift_down(plane);
    EXPECT_EQ(plane[1011], 0x5A);
    EXPECT_EQ(plane[992], 0x01);  // row 0 moved to row 1
    plane_shift_up(plane);
    EXPECT_EQ(plane[3], 0x5A);
    EXPECT_EQ(plane[1008], 0x01);
}

}  // namespace
