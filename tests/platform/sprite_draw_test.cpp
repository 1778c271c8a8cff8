// Sprite drawing: the image's own grey pattern, cover and merge, clipping at
// every edge, strips of both widths, hot spots, and the unclipped modes.
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

class SpriteDraw : public ::testing::Test {
  protected:
    void SetUp() override { clear_planes(); }
};

// Pixel values that differ from column to column and row to row, so any
// misplaced column or row shows: value (c + 2r) mod 5, with 4 as light grey.
PixelImage striped_image(int width, int height) {
    PixelImage img{width, height, {}};
    const int values[5] = {0, 1, 2, 3, 99};
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) img.values.push_back(values[(c + 2 * r) % 5]);
    }
    return img;
}

// Draws with the library and with the pixel-at-a-time reference over the
// same background and reports the first pixel that differs.
void expect_like_reference(int16_t x, uint8_t y, const std::vector<uint8_t>& image, uint8_t mode,
                           uint32_t seed) {
    random_planes(seed);
    reference_sprite(x, y, image, mode);
    const Planes expected = snapshot();
    random_planes(seed);
    sprite_draw(x, y, image.data(), mode);
    if (planes_equal(expected)) return;
    for (int p = 0; p < plane_count; ++p) {
        for (int i = 0; i < plane_bytes; ++i) {
            if (display_planes[p][i] != expected.bytes[p][i]) {
                ADD_FAILURE() << "plane " << p << " byte " << i << " is "
                              << int{display_planes[p][i]} << ", expected "
                              << int{expected.bytes[p][i]};
                return;
            }
        }
    }
}

TEST_F(SpriteDraw, SixteenSquareClipsAtEachEdge) {
    // A black 16 x 16 image in mode 0: the black rectangle that shows.
    const auto image = encode_image(solid_image(16, 16, 3));
    struct Case {
        int16_t x;
        int y;
        int x0, x1, y0, y1;  // x0 > x1: nothing
    };
    const Case cases[] = {
        {-15, 0, 0, 0, 0, 15},      // only the rightmost column, at column 0
        {-16, 0, 1, 0, 0, 0},       // nothing
        {120, 0, 120, 127, 0, 15},  // the left 8 columns
        {128, 0, 1, 0, 0, 0},       // nothing
        {10, -3, 10, 25, 0, 12},    // top three rows missing
        {10, 60, 10, 25, 60, 63},   // top four rows only
        {-8, -15, 0, 7, 0, 0},      // one corner row
        {10, 64, 1, 0, 0, 0},      {10, -16, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        clear_planes();
        sprite_draw(c.x, static_cast<uint8_t>(c.y), image.data(), SPRITE_COVER);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                const bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(bits_at(x, y), in ? 7 : 0) << x << "," << y;
            }
        }
    }
}

TEST_F(SpriteDraw, ClippedModesMatchThePixelReference) {
    const PixelImage images[] = {striped_image(8, 8),  striped_image(16, 16), striped_image(5, 3),
                                 striped_image(24, 5), striped_image(40, 7),  striped_image(32, 2)};
    const int16_t xs[] = {-40, -33, -16, -15, -9,  -8,  -7,  -1,  0,   1,   3,
                          7,   8,   63,  104, 112, 113, 119, 120, 121, 127, 128};
    const int ys[] = {-20, -3, -1, 0, 5, 57, 60, 63, 64};
    uint32_t seed = 1;
    for (const auto& img : images) {
        const auto image = encode_image(img);
        for (const int16_t x : xs) {
            for (const int y : ys) {
                for (uint8_t mode : {SPRITE_COVER, SPRITE_MERGE}) {
                    SCOPED_TRACE(testing::Message() << img.width << "x" << img.height << " at " << x
                                                    << "," << y << " mode " << int{mode});
                    expect_like_reference(x, static_cast<uint8_t>(y), image, mode, ++seed);
                }
            }
        }
    }
}

TEST_F(SpriteDraw, ImageCarriesItsOwnCheckerboard) {
    // Dark grey at image (0, 0) is (1,1,1) in the image and (0,1,1) on the
    // screen wherever the image lies; the screen's own rule at (1, 0) would
    // be (1,1,0).
    PixelImage img = solid_image(8, 1, 4);
    img.values[0] = 2;
    const auto image = encode_image(img);
    sprite_draw(0, 0, image.data(), SPRITE_COVER);
    EXPECT_EQ(bits_at(0, 0), bits(0, 1, 1));
    clear_planes();
    sprite_draw(1, 0, image.data(), SPRITE_COVER);
    EXPECT_EQ(bits_at(1, 0), bits(0, 1, 1));
    EXPECT_EQ(bits_at(0, 0), 0);
    EXPECT_EQ(bits_at(2, 0), 0);
}

TEST_F(SpriteDraw, CoverReplacesMergeAddsTransparentKeeps) {
    // Column 0 white, 1 transparent, 2 light grey (plane 2 only), over a
    // dark grey background of bits (1,1,0) at (x + y) odd.
    PixelImage img = solid_image(3, 1, 4);
    img.values[0] = 0;
    img.values[2] = 99;
    const auto image = encode_image(img);
    for (uint8_t mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << int{mode});
        for (int x = 0; x < 3; ++x) set_bits_at(10 + x, 5, bits(1, 1, 0));
        sprite_draw(10, 5, image.data(), mode);
        const bool cover = mode == SPRITE_COVER || mode == SPRITE_COVER_UNCLIPPED;
        EXPECT_EQ(bits_at(10, 5), cover ? 0 : bits(1, 1, 0));
        EXPECT_EQ(bits_at(11, 5), bits(1, 1, 0));
        EXPECT_EQ(bits_at(12, 5), cover ? bits(0, 0, 1) : bits(1, 1, 1));
    }
}

TEST_F(SpriteDraw, ModesAboveThreeDrawNothing) {
    const auto image = encode_image(solid_image(16, 16, 3));
    for (int mode : {4, 5, 128, 255}) sprite_draw(10, 10, image.data(), static_cast<uint8_t>(mode));
    EXPECT_TRUE(planes_equal(Planes{}));
}

TEST_F(SpriteDraw, HotSpotAndStripRules) {
    // Hot spot (-2, 3): the image's top-left lands at (x + 2, y - 3).
    auto image = encode_image(solid_image(8, 2, 3));
    image[0] = static_cast<uint8_t>(-2);
    image[1] = 3;
    sprite_draw(20, 10, image.data(), SPRITE_COVER);
    EXPECT_EQ(bits_at(22, 7), 7);
    EXPECT_EQ(bits_at(29, 8), 7);
    EXPECT_EQ(bits_at(21, 7) + bits_at(30, 7) + bits_at(22, 6) + bits_at(22, 9), 0);

    // y = 1 gives top 254 in 8 bits: -2 in the clipped modes, where a third
    // row reaches screen row 0, and 254 in the unclipped ones (nothing).
    clear_planes();
    image[2] = 3;
    image.insert(image.begin() + 3 + 1 + 2 * 3, {0xFF, 0xFF, 0x00});
    sprite_draw(20, 1, image.data(), SPRITE_COVER);
    EXPECT_EQ(bits_at(22, 0), 7);
    EXPECT_EQ(bits_at(22, 1), 0);
    clear_planes();
    sprite_draw(20, 1, image.data(), SPRITE_COVER_UNCLIPPED);
    EXPECT_TRUE(planes_equal(Planes{}));

    // A narrow strip ends the image: the wide strip after it is not drawn.
    // Width byte 200 reads as narrow.
    const std::vector<uint8_t> narrow_first = {0, 0, 1,    200,  0xFF, 0xFF, 0x00, 127,
                                               0, 0, 0xFF, 0xFF, 0,    0,    0};
    clear_planes();
    sprite_draw(0, 0, narrow_first.data(), SPRITE_COVER);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bits_at(x, 0), 7) << x;
    for (int x = 8; x < 40; ++x) EXPECT_EQ(bits_at(x, 0), 0) << x;

    // Width byte 127 reads as wide; the next wide strip starts 16 columns on.
    // (M, A, B) = (0, 1, 1) is black, (0, 1, 0) dark grey (1,1,0).
    const std::vector<uint8_t> two_wide = {0,    0,  1, 127, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                           0xFF, 16, 0, 0,   0xFF, 0xFF, 0,    0,    0};
    clear_planes();
    sprite_draw(0, 0, two_wide.data(), SPRITE_COVER);
    EXPECT_EQ(bits_at(0, 0), 7);
    EXPECT_EQ(bits_at(15, 0), 7);
    EXPECT_EQ(bits_at(16, 0), bits(1, 1, 0));
    EXPECT_EQ(bits_at(31, 0), bits(1, 1, 0));
    EXPECT_EQ(bits_at(32, 0), 0);
}

TEST_F(SpriteDraw, UnclippedModesFollowTheByteLayout) {
    // Past column 127 a row continues at the left of the next row down,
    // as the plane layout has it; nothing lands outside the plane.
    const auto image = encode_image(solid_image(16, 2, 3));
    sprite_draw(120, 10, image.data(), SPRITE_COVER_UNCLIPPED);
    for (int x = 120; x < 128; ++x) EXPECT_EQ(bits_at(x, 10), 7) << x;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bits_at(x, 11), 7) << x;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bits_at(x, 12), 7) << x;
    EXPECT_EQ(bits_at(8, 11), 0);

    const PixelImage img = striped_image(24, 9);
    const auto striped = encode_image(img);
    const int16_t xs[] = {-32768, -200, -20, -9, 0, 5, 110, 120, 127, 300, 32767};
    const int ys[] = {0, 1, 58, 62, 63, 64, 100, 200, 250, 255};
    uint32_t seed = 50;
    for (const int16_t x : xs) {
        for (const int y : ys) {
            for (uint8_t mode : {SPRITE_COVER_UNCLIPPED, SPRITE_MERGE_UNCLIPPED}) {
                SCOPED_TRACE(testing::Message() << "at " << x << "," << y << " mode " << int{mode});
                expect_like_reference(x, static_cast<uint8_t>(y), striped, mode, ++seed);
            }
        }
    }
}

}  // namespace
