// The single-glyph writer: text modes, the '?' stand-in, byte and shift
// placement, the background block of glyph_draw_on, and random placements
// far off the screen against a pixel-at-a-time model.
#include <gtest/gtest.h>

#include <random>

#include "platform/text.h"
#include "tests/platform/text_fixture.h"

using namespace text_test;

namespace {

Planes random_planes(uint32_t seed) {
    std::mt19937 rng(seed);
    Planes p;
    for (auto& plane : p.bytes) {
        for (auto& byte : plane) byte = static_cast<uint8_t>(rng());
    }
    return p;
}

int bits_at(int x, int y) {
    const int i = plane_index(x, y);
    const uint8_t bit = plane_bit(x);
    return ((display_planes[0][i] & bit) ? 1 : 0) | ((display_planes[1][i] & bit) ? 2 : 0) |
           ((display_planes[2][i] & bit) ? 4 : 0);
}

bool glyph_pixel(const uint8_t* font, uint8_t ch, int column, int row) {
    return font[2 + (ch - 32) * font[1] + row] & (0x80 >> column);
}

TEST(TextGlyph, ModesWriteTheirPlanesOnGlyphPixelsOnly) {
    struct Case {
        uint8_t mode;
        int bits;  // p0 | p1 << 1 | p2 << 2 on glyph pixels; -1: unchanged
    };
    const Case cases[] = {{0, 0}, {1, 1 | 4}, {2, 2 | 4}, {3, 7}, {4, -1}, {9, -1}, {255, -1}};
    for (const uint8_t* font : {font_small, font_shell}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << int{c.mode} << " height " << int{font[1]});
            const Planes before = random_planes(c.mode);
            planes_set(before);
            glyph_draw(21, 17, 'A', c.mode, font);
            const Planes after = planes_now();
            for (int y = 0; y < screen_height; ++y) {
                for (int x = 0; x < screen_width; ++x) {
                    const bool in_glyph = x >= 21 && x < 29 && y >= 17 && y < 17 + font[1] &&
                                          glyph_pixel(font, 'A', x - 21, y - 17);
                    planes_set(before);
                    const int old = bits_at(x, y);
                    planes_set(after);
                    const int want = in_glyph && c.bits >= 0 ? c.bits : old;
                    ASSERT_EQ(bits_at(x, y), want) << "pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(TextGlyph, CharactersWithoutAGlyphDrawTheQuestionMark) {
    for (const uint8_t* font : {font_small, font_shell}) {
        planes_set(Planes{});
        glyph_draw(40, 30, '?', 3, font);
        const Planes question = planes_now();
        for (const int ch : {int{'{'}, int{'|'}, int{'~'}, 127, 128, 200, 255, 0, 10, 31}) {
            SCOPED_TRACE(testing::Message() << "character " << ch);
            planes_set(Planes{});
            glyph_draw(40, 30, static_cast<uint8_t>(ch), 3, font);
            EXPECT_EQ(planes_diff(question), "");
        }
    }
}

// A glyph straddling a byte boundary: the row byte is split over the target
// byte and the one to its right, and no other bit of either byte changes.
TEST(TextGlyph, GlyphAtColumnFiveSpansTwoBytes) {
    struct Case {
        const uint8_t* font;
        uint8_t ch;
        uint8_t left[7], right[7];  // bits added to bytes 1023-16r and 1022-16r
    };
    const Case cases[] = {
        {font_small, 'm', {0x00, 0x06, 0x05, 0x05, 0x05}, {0x00, 0x80, 0x40, 0x40, 0x40}},
        {font_shell,
         'A',
         {0x03, 0x04, 0x04, 0x04, 0x07, 0x04, 0x04},
         {0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.ch);
        Planes want = random_planes(c.ch);
        planes_set(want);
        glyph_draw(5, 0, c.ch, 3, c.font);
        for (int r = 0; r < c.font[1]; ++r) {
            for (int p = 0; p < plane_count; ++p) {
                want.bytes[p][1023 - 16 * r] |= c.left[r];
                want.bytes[p][1022 - 16 * r] |= c.right[r];
            }
        }
        EXPECT_EQ(planes_diff(want), "");
    }
}

TEST(TextGlyph, DrawOnPutsTheHashGlyphBehindTheCharacter) {
    // Shell font: white 'A' on a black 4 x 7 block; the rest stays.
    const Planes before = random_planes(7);
    planes_set(before);
    glyph_draw_on(61, 40, 'A', 0, 3, font_shell);
    Planes want = before;
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 4; ++c) {
            const bool ink = glyph_pixel(font_shell, 'A', c, r);
            int index;
            uint8_t bit;
            ASSERT_TRUE(layout_place(61 + c, 40 + r, index, bit));
            for (auto& plane : want.bytes) {
                plane[index] = static_cast<uint8_t>(ink ? plane[index] & ~bit : plane[index] | bit);
            }
        }
    }
    EXPECT_EQ(planes_diff(want), "");

    // Small font: its '#' glyph is empty, so only the character is drawn.
    planes_set(before);
    glyph_draw_on(61, 40, 'A', 2, 3, font_small);
    want = before;
    reference_glyph(want, 61, 40, 'A', 2, font_small);
    EXPECT_EQ(planes_diff(want), "");
}

// Random places, many of them far off the screen, against the model: every
// pixel lands where the byte layout puts it, bytes outside the planes are
// skipped, and nothing beside the display planes changes (the sanitizer
// build also watches the plane arrays' edges).
TEST(TextGlyph, RandomPlacementsFollowTheByteLayoutAndStayInThePlanes) {
    std::mt19937 rng(2024);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto coordinate = [&](int near_lo, int near_hi) {
        switch (pick(0, 3)) {
            case 0:
                return pick(-32768, 32767);
            case 1:
                return pick(-400, 400);
            default:
                return pick(near_lo, near_hi);
        }
    };
    static uint8_t visible_before[plane_count][plane_bytes];
    std::memcpy(visible_before, visible_planes, sizeof visible_before);
    Planes want = random_planes(1);
    planes_set(want);
    for (int n = 0; n < 30000; ++n) {
        const int x = coordinate(-12, 140), y = coordinate(-10, 70);
        const auto ch = static_cast<uint8_t>(pick(0, 255));
        const auto mode = static_cast<uint8_t>(pick(0, 5));
        const uint8_t* font = pick(0, 1) ? font_small : font_shell;
        glyph_draw(static_cast<int16_t>(x), static_cast<int16_t>(y), ch, mode, font);
        reference_glyph(want, x, y, ch, mode, font);
        const std::string diff = planes_diff(want);
        ASSERT_EQ(diff, "") << "glyph " << int{ch} << " mode " << int{mode} << " at " << x << ","
                            << y << " height " << int{font[1]};
    }
    EXPECT_EQ(std::memcmp(visible_before, visible_planes, sizeof visible_before), 0);
}

}  // namespace
