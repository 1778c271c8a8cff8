// Lines in hundredths: the exact pixels of the worked slopes, the column at
// x1 never drawn, runs that end short, and what a line ignores.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "platform/draw.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet drawn_pixels() {
    PixelSet out;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            if (bits_at(x, y) != 0) out.insert({x, y});
        }
    }
    return out;
}

// The column runs a line should draw: column x covers rows from..to.
PixelSet runs(std::initializer_list<std::array<int, 3>> columns) {
    PixelSet out;
    for (const auto& c : columns) {
        for (int y = std::min(c[1], c[2]); y <= std::max(c[1], c[2]); ++y) out.insert({c[0], y});
    }
    return out;
}

class DrawLine : public ::testing::Test {
  protected:
    void SetUp() override { clear_planes(); }
};

TEST_F(DrawLine, WorkedSlopes) {
    struct Case {
        int16_t x1, y1, x2, y2;
        PixelSet expected;
    };
    const Case cases[] = {
        {0,
         0,
         10,
         5,
         {{1, 0},
          {2, 0},
          {2, 1},
          {3, 1},
          {4, 1},
          {4, 2},
          {5, 2},
          {6, 2},
          {6, 3},
          {7, 3},
          {8, 3},
          {8, 4},
          {9, 4},
          {10, 4},
          {10, 5}}},
        // Drawn as from (0,0) to (5,10): g = 200, two rows per column.
        {5, 10, 0, 0, runs({{1, 0, 2}, {2, 2, 4}, {3, 4, 6}, {4, 6, 8}, {5, 8, 10}})},
        // Falling: g = -300, k = 9.
        {0, 9, 3, 0, runs({{1, 9, 6}, {2, 6, 3}, {3, 3, 0}})},
        // Straight lines go through vline and hline, both ends included.
        {5, 9, 5, 2, runs({{5, 2, 9}})},
        {9, 4, 2, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
        clear_planes();
        line(c.x1, c.y1, c.x2, c.y2, 3);
        EXPECT_EQ(drawn_pixels(), c.expected);
    }
}

TEST_F(DrawLine, TruncatedSlopesEndShort) {
    // (0,63)-(127,0): g = -49, k = 63. Column 127 covers rows 1 and 2 only.
    line(0, 63, 127, 0, 3);
    PixelSet got = drawn_pixels();
    EXPECT_EQ(got.count({127, 1}) + got.count({127, 2}), 2u);
    for (int x = 0; x < 128; ++x) EXPECT_EQ(got.count({x, 0}), 0u) << x;
    for (int y = 0; y < 64; ++y) EXPECT_EQ(got.count({0, y}), 0u) << y;
    EXPECT_EQ(got.count({1, 63}), 1u);

    // (1,1)-(114,10): g = 7, k = 0. Column 114 is row 7 alone, three short.
    clear_planes();
    line(1, 1, 114, 10, 3);
    got = drawn_pixels();
    EXPECT_EQ(got.count({114, 7}), 1u);
    for (const auto& p : got) EXPECT_LE(p.second, 7) << p.first;
    EXPECT_EQ(got.count({2, 0}), 1u);  // the first run starts a row above y1
    EXPECT_EQ(got.count({1, 1}), 0u);
}

TEST_F(DrawLine, DrawsNothingForPointsAndOffScreenEnds) {
    random_planes(5);
    const Planes before = snapshot();
    const int16_t cases[][4] = {{3, 3, 3, 3},   {0, 0, 128, 0}, {-1, 5, 5, 5},
                                {0, 0, 10, 64}, {0, -1, 10, 5}, {200, 300, -200, -300}};
    for (const auto& c : cases) line(c[0], c[1], c[2], c[3], 3);
    EXPECT_TRUE(planes_equal(before));
}

TEST_F(DrawLine, UsesTheColumnCheckerboardAndTheByteInk) {
    // A grey line is drawn through vline: every pixel has the reversed parity.
    line(0, 0, 10, 5, 1);
    for (const auto& p : drawn_pixels()) {
        EXPECT_EQ(bits_at(p.first, p.second), checker[2][((p.first + p.second) & 1) ^ 1])
            << p.first << "," << p.second;
    }
    // Ink 255 draws white, also on the horizontal path through hline.
    hspan_put(0, 127, 20, COLOUR_BLACK);
    line(0, 20, 9, 20, 255);
    EXPECT_EQ(pixel_level(9, 20), 0);
    EXPECT_EQ(pixel_level(10, 20), 4);
    line(0, 20, 9, 20, 5);
    EXPECT_EQ(pixel_level(0, 20), 0);
}

}  // namespace
