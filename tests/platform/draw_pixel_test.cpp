// Single pixels: the checkerboard rule, the single-pixel invert table, the
// ink mapping of plot and the read-back of point.
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

// Draws single pixels with pixel_put() and plot(), then reads them back as raw plane bits, as a
// level and as an ink value. pixel_put() takes a colour and plot() an ink byte that is first
// mapped to a colour; pixel_level() and point() are the matching readers. All of them work on the
// global display_planes, which the fixture clears before each test.
class DrawPixel : public ::testing::Test {
  protected:
    void SetUp() override { clear_planes(); }
};

TEST_F(DrawPixel, ColoursFollowTheCheckerboardAtBothParities) {
    // Both parities, both sides of a byte boundary (x = 7 and 8) and the edges of the screen.
    const int points[][2] = {{0, 0}, {1, 0}, {0, 1}, {7, 3}, {8, 63}, {127, 63}, {126, 0}};
    for (uint8_t colour = 0; colour <= COLOUR_BLACK; ++colour) {
        for (const auto& pt : points) {
            SCOPED_TRACE(testing::Message()
                         << "colour " << int{colour} << " at " << pt[0] << "," << pt[1]);
            clear_planes();
            pixel_put(static_cast<int16_t>(pt[0]), static_cast<int16_t>(pt[1]), colour);
            EXPECT_EQ(bits_at(pt[0], pt[1]), checker[colour][(pt[0] + pt[1]) & 1]);
            EXPECT_EQ(pixel_level(static_cast<int16_t>(pt[0]), static_cast<int16_t>(pt[1])),
                      colour);
        }
    }
}

TEST_F(DrawPixel, InvertAppliesTheSinglePixelTable) {
    // Not a plain complement: (0,0,1) becomes (1,1,1), where a whole-screen invert gives (1,1,0).
    const int table[8][2] = {
        {bits(0, 0, 0), bits(1, 1, 1)}, {bits(0, 0, 1), bits(1, 1, 1)},
        {bits(0, 1, 0), bits(1, 1, 0)}, {bits(0, 1, 1), bits(1, 0, 1)},
        {bits(1, 0, 0), bits(0, 1, 1)}, {bits(1, 0, 1), bits(0, 1, 1)},
        {bits(1, 1, 0), bits(0, 1, 0)}, {bits(1, 1, 1), bits(0, 0, 0)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "before " << row[0]);
        // Sets the bits directly because (13,9) has even parity, where no colour produces (1,0,0),
        // (1,0,1) or (1,1,0).
        set_bits_at(13, 9, row[0]);
        pixel_put(13, 9, COLOUR_INVERT);
        EXPECT_EQ(bits_at(13, 9), row[1]);
    }
    // Twice: a light grey pixel of even parity goes black then white, one of
    // odd parity dark grey then grey.
    clear_planes();
    pixel_put(2, 2, COLOUR_LIGHT_GREY);
    pixel_put(3, 2, COLOUR_LIGHT_GREY);
    // Even: (0,0,1), (1,1,1), (0,0,0). Odd: (1,0,0), (0,1,1), (1,0,1), which is level 2.
    for (int i = 0; i < 2; ++i) {
        pixel_put(2, 2, COLOUR_INVERT);
        pixel_put(3, 2, COLOUR_INVERT);
    }
    EXPECT_EQ(pixel_level(2, 2), 0);
    EXPECT_EQ(pixel_level(3, 2), 2);
}

TEST_F(DrawPixel, TouchesOnlyItsOwnBit) {
    random_planes(7);
    Planes before = snapshot();
    pixel_put(21, 40, COLOUR_GREY);
    // Clears the drawn pixel here and in the snapshot below, so the comparison covers all the
    // other bits.
    set_bits_at(21, 40, bits(0, 0, 0));
    for (int p = 0; p < plane_count; ++p) {
        before.bytes[p][plane_index(21, 40)] &= static_cast<uint8_t>(~plane_bit(21));
    }
    EXPECT_TRUE(planes_equal(before));
}

TEST_F(DrawPixel, OffScreenAndUnknownColoursChangeNothing) {
    random_planes(3);
    const Planes before = snapshot();
    const int16_t points[][2] = {{128, 0}, {-1, 0}, {0, 64}, {0, -1}, {-32768, 32767}, {200, 5}};
    for (const auto& pt : points) {
        pixel_put(pt[0], pt[1], COLOUR_BLACK);
        plot(pt[0], pt[1], 3);
        // The background is random, so 0 here is the off-screen answer and not a pixel that
        // happened to be white.
        EXPECT_EQ(pixel_level(pt[0], pt[1]), 0);
        EXPECT_EQ(point(pt[0], pt[1]), 0);
    }
    pixel_put(5, 5, 6);
    // As a colour 255 draws nothing; only as an ink does it wrap to white.
    pixel_put(5, 5, 255);
    EXPECT_TRUE(planes_equal(before));
}

TEST_F(DrawPixel, PlotMapsTheInkByte) {
    // Over light grey (0,0,1): ink 4 inverts it to black, inks 5..254 draw
    // nothing, ink 255 wraps to white.
    struct Case {
        uint8_t ink;
        int level;
    };
    // Ink 0 is white; any other ink n is colour n + 1 in 8 bits, so 3 gives black, 4 gives invert,
    // 5 gives the unknown colour 6 and 255 gives 0.
    const Case cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 1}, {254, 1}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ink " << int{c.ink});
        clear_planes();
        // No ink yields level 1, so reading 1 afterwards proves the pixel was left alone.
        pixel_put(10, 10, COLOUR_LIGHT_GREY);
        plot(10, 10, c.ink);
        EXPECT_EQ(pixel_level(10, 10), c.level);
    }
}

TEST_F(DrawPixel, PointReadsInkValues) {
    // Levels 0..4 read back as 0, 0, 1, 2, 3: light grey reads as white.
    const int expected[5] = {0, 0, 1, 2, 3};
    for (uint8_t colour = 0; colour <= COLOUR_BLACK; ++colour) {
        SCOPED_TRACE(testing::Message() << "colour " << int{colour});
        pixel_put(4, 4, colour);
        // The neighbour has the other parity, so both bit patterns of a colour must read as the
        // same ink.
        pixel_put(5, 4, colour);
        EXPECT_EQ(point(4, 4), expected[colour]);
        EXPECT_EQ(point(5, 4), expected[colour]);
    }
}

}  // namespace
