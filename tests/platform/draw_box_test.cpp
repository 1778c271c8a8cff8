// Rectangles: the outline's drawing order at the corners and the fill's
// row order; both ignore rectangles that leave the screen.
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

class DrawBox : public ::testing::Test {
  protected:
    void SetUp() override { clear_planes(); }
};

TEST_F(DrawBox, SinglePointBox) {
    // Ink 3 leaves one black pixel; ink 4 inverts it four times.
    box(9, 9, 9, 9, 3);
    EXPECT_EQ(bits_at(9, 9), 7);
    EXPECT_EQ(bits_at(8, 9) + bits_at(10, 9) + bits_at(9, 8) + bits_at(9, 10), 0);
    random_planes(8);
    const Planes before = snapshot();
    box(9, 9, 9, 9, 4);
    EXPECT_TRUE(planes_equal(before));
}

TEST_F(DrawBox, CornersAreDrawnLastByTheRows) {
    // Inverting: sides and rows each flip the corners, which end unchanged.
    hspan_put(0, 127, 5, COLOUR_BLACK);
    for (int y = 6; y <= 12; ++y) hspan_put(0, 127, static_cast<int16_t>(y), COLOUR_BLACK);
    box(20, 5, 30, 12, 4);
    for (const auto& c : {std::pair{20, 5}, {30, 5}, {20, 12}, {30, 12}}) {
        EXPECT_EQ(bits_at(c.first, c.second), 7) << c.first << "," << c.second;
    }
    EXPECT_EQ(bits_at(25, 5) + bits_at(20, 8) + bits_at(30, 8) + bits_at(25, 12), 0);
    EXPECT_EQ(bits_at(25, 8), 7);
    // Grey: the corners carry the row checkerboard, the sides the column one.
    clear_planes();
    box(20, 5, 30, 12, 1);
    EXPECT_EQ(bits_at(20, 5), checker[2][1]);
    EXPECT_EQ(bits_at(30, 12), checker[2][0]);
    EXPECT_EQ(bits_at(20, 6), checker[2][1]);  // even parity, column pattern
}

TEST_F(DrawBox, FillGoesDownFromY1) {
    box_fill(10, 20, 0, 10, 3);
    EXPECT_TRUE(planes_equal(Planes{}));
    box_fill(10, 10, 0, 20, 3);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool in = x <= 10 && y >= 10 && y <= 20;
            ASSERT_EQ(bits_at(x, y), in ? 7 : 0) << x << "," << y;
        }
    }
}

TEST_F(DrawBox, OffScreenRectanglesAreIgnored) {
    random_planes(9);
    const Planes before = snapshot();
    const int16_t cases[][4] = {
        {-1, 0, 10, 10}, {0, 0, 128, 10}, {0, -1, 10, 10}, {0, 0, 10, 64}, {-500, -500, 500, 500}};
    for (const auto& c : cases) {
        box(c[0], c[1], c[2], c[3], 3);
        box_fill(c[0], c[1], c[2], c[3], 3);
    }
    EXPECT_TRUE(planes_equal(before));
}

}  // namespace
