// The string and number writers: where each character goes (fixed and
// narrow advance), the refusals of text_draw_narrow, the number fields, and
// strings run far off the screen.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/platform/text_fixture.h"

using namespace text_test;

namespace {

// The planes after drawing each character of `text` with glyph_draw at the
// given x positions, on the background `base`.
Planes glyphs_at(const Planes& base, const std::string& text, const std::vector<int>& xs, int y,
                 uint8_t mode, const uint8_t* font) {
    // Starts from a copy of the base, so the caller's planes stay as they were. Later characters
    // go on top of earlier ones, in string order. The list xs needs at least one entry per
    // character, since xs[i] is read without a bound check. The cast keeps characters above 127
    // from turning negative.
    Planes p = base;
    for (size_t i = 0; i < text.size(); ++i) {
        reference_glyph(p, xs[i], y, static_cast<uint8_t>(text[i]), mode, font);
    }
    return p;
}

// The fixed seed makes each call return the same planes, so a failing case can be repeated. ANDing
// two draws leaves a bit set about one time in four, which puts both set and clear bits under the
// glyphs.
Planes background() {
    Planes p;
    std::mt19937 rng(99);
    for (auto& plane : p.bytes) {
        for (auto& byte : plane) byte = static_cast<uint8_t>(rng() & rng());  // sparse
    }
    return p;
}

TEST(TextString, CharactersAdvanceByWidthOrNarrowRule) {
    struct Case {
        const char* name;
        bool narrow;
        const uint8_t* font;
        int x;
        const char* text;
        std::vector<int> xs;
    };
    // The positions are written out by hand. A fixed advance depends on the font (6 for
    // font_small, 5 for font_shell). A narrow advance depends only on the character: 6 after 'm'
    // or 'w', 4 after the others. "AmB" from x 0 gives 0, 0 + 4 = 4 and 4 + 6 = 10, although its
    // font would step by 5.
    const Case cases[] = {
        {"small fixed", false, font_small, 0, "AB", {0, 6}},
        {"shell fixed", false, font_shell, 0, "AB", {0, 5}},
        {"shell fixed longer", false, font_shell, 3, "a1?z", {3, 8, 13, 18}},
        {"narrow a b", true, font_small, 10, "ab", {10, 14}},
        {"narrow m w", true, font_small, 10, "mw", {10, 16}},
        {"narrow w m x", true, font_small, 0, "wmx", {0, 6, 12}},
        {"narrow capitals M W advance 4", true, font_small, 2, "MWm", {2, 6, 10}},
        {"narrow ignores the width byte", true, font_shell, 0, "AmB", {0, 4, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Planes base = background();
        // The planes are set again for each case, so pixels left by one case cannot hide or cause
        // a difference in the next.
        planes_set(base);
        if (c.narrow) {
            text_draw_narrow(static_cast<int16_t>(c.x), 20, c.text, 3, c.font);
        } else {
            text_draw(static_cast<int16_t>(c.x), 20, c.text, 3, c.font);
        }
        EXPECT_EQ(planes_diff(glyphs_at(base, c.text, c.xs, 20, 3, c.font)), "");
    }
}

TEST(TextString, NarrowRefusesNegativeXAndTakesModeFourAsWhite) {
    const Planes base = background();
    // At x -4 the second 'A' would land on x 0, which is on the screen. The planes must still stay
    // as they were, so the refusal covers the whole string and not just the characters left of the
    // edge.
    for (const int x : {-1, -4, -32768}) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        planes_set(base);
        text_draw_narrow(static_cast<int16_t>(x), 10, "AAAAAAAAAAmw", 3, font_small);
        EXPECT_EQ(planes_diff(base), "");
    }

    // With every bit set first, drawing in mode 0 has something to clear. On blank planes a
    // missing white glyph would not show.
    Planes black;
    for (auto& plane : black.bytes) std::fill(std::begin(plane), std::end(plane), 0xFF);
    planes_set(black);
    text_draw_narrow(3, 3, "Am", 4, font_small);
    EXPECT_EQ(planes_diff(glyphs_at(black, "Am", {3, 7}, 3, 0, font_small)), "");

    // Other modes above 3 draw nothing, in every writer.
    planes_set(black);
    // Mode 5 is the first one the narrow writer ignores, while 4 is already too high for the other
    // three calls. One comparison after all four is enough, because a pixel changed by any of them
    // would show.
    text_draw_narrow(3, 3, "Am", 5, font_small);
    glyph_draw(3, 3, 'A', 4, font_small);
    text_draw(3, 3, "Am", 4, font_shell);
    number_draw_field(3, 3, -12, 4, 4, font_small);
    EXPECT_EQ(planes_diff(black), "");
}

TEST(TextString, DrawOnPutsEachCharacterOnItsBlock) {
    planes_set(Planes{});
    text_draw_on(0, 0, "AB", 0, 3, font_shell);
    const Planes got = planes_now();
    // Two black 4 x 7 blocks at x 0 and 5 with the letters cut out in white;
    // the column between them stays white.
    Planes want;
    // The second block starts at 5 because the shell font advances by its 4 columns plus one.
    // Column 4 belongs to neither block.
    for (const int left : {0, 5}) {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 4; ++c) {
                int index;
                uint8_t bit;
                // The assertion ends the test before index and bit are used if the pixel has no
                // place in the planes.
                ASSERT_TRUE(layout_place(left + c, r, index, bit));
                for (auto& plane : want.bytes) plane[index] |= bit;
            }
        }
    }
    // The letters go in after both blocks, since mode 0 clears pixels. In the other order the
    // blocks would cover them.
    reference_glyph(want, 0, 0, 'A', 0, font_shell);
    reference_glyph(want, 5, 0, 'B', 0, font_shell);
    planes_set(got);
    EXPECT_EQ(planes_diff(want), "");

    planes_set(Planes{});
    // The number version must give the same blocks and digits as the string "81", so the picture
    // checked above serves as its model too.
    number_draw_on(0, 0, 81, 2, 0, 3, font_shell);
    const Planes digits = planes_now();
    planes_set(Planes{});
    text_draw_on(0, 0, "81", 0, 3, font_shell);
    EXPECT_EQ(planes_diff(digits), "");
}

// Number writers, checked against text_draw of the text they must show.
TEST(TextString, NumberDrawShowsTheLowestDigitsWithLeadingZeros) {
    struct Case {
        int32_t value;
        int16_t digits;
        const char* shown;
    };
    // The sign is dropped here: -42 in 3 digits shows 042. INT32_MIN needs care because its
    // magnitude, 2147483648, does not fit in an int32_t. A digit count of zero or less draws
    // nothing.
    const Case cases[] = {
        {7, 3, "007"},     {12345, 3, "345"}, {0, 1, "0"},
        {1000, 4, "1000"}, {-42, 3, "042"},   {INT32_MIN, 10, "2147483648"},
        {5, 0, ""},        {5, -3, ""},
    };
    for (const uint8_t* font : {font_small, font_shell}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.value << " in " << c.digits << " digits");
            planes_set(Planes{});
            text_draw(9, 12, c.shown, 1, font);
            const Planes want = planes_now();
            planes_set(Planes{});
            number_draw(9, 12, c.value, c.digits, 1, font);
            EXPECT_EQ(planes_diff(want), "");
        }
    }
}

TEST(TextString, NumberFieldRightAlignsWithTheSignBeforeTheFirstDigit) {
    struct Case {
        int32_t value;
        int16_t width;
        const char* shown;
    };
    // The blanks in the shown text take up room, so they fix where the digits land. For -42 in 5
    // places, two blanks of 6 pixels from x 2 put the minus at 14. When the width is too small the
    // high digits go: 987 in 2 places leaves 87. A width of 20 is cut to 13 places counted from x,
    // so the digits do not move out to the twentieth place.
    const Case cases[] = {
        {-42, 5, "  -42"},
        {0, 3, "  0"},
        {987, 2, "87"},
        {42, 2, "42"},
        {-42, 3, "-42"},
        {-42, 2, "-2"},  // no blank left: the sign takes the leftmost digit
        {-5, 1, "-"},
        {7, 1, "7"},
        {100, 5, "  100"},           // inner zeros stay digits
        {123, 20, "          123"},  // 13 characters at most
        {INT32_MIN, 13, "  -2147483648"},
        {INT32_MAX, 13, "   2147483647"},
        {7, 0, ""},
        {7, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.width);
        planes_set(Planes{});
        text_draw(2, 40, c.shown, 2, font_small);
        const Planes want = planes_now();
        planes_set(Planes{});
        number_draw_field(2, 40, c.value, c.width, 2, font_small);
        EXPECT_EQ(planes_diff(want), "");
    }
}

// Long strings from anywhere: the same pixels as one glyph at a time, the
// narrow writer included, and nothing outside the planes.
TEST(TextString, LongStringsOffTheScreenMatchTheModel) {
    std::mt19937 rng(77);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A copy of visible_planes is kept to show at the end that none of the 400 draws touched it.
    static uint8_t visible_before[plane_count][plane_bytes];
    std::memcpy(visible_before, visible_planes, sizeof visible_before);
    // The model is carried from round to round and never reset, so a stray pixel is caught in the
    // round that drew it.
    Planes want = background();
    planes_set(want);
    for (int n = 0; n < 400; ++n) {
        std::string text(static_cast<size_t>(pick(1, 300)), ' ');
        // Zero is left out because the writers stop at the first zero byte, while the model goes
        // on to text.size().
        for (char& ch : text) ch = static_cast<char>(pick(1, 255));
        // Two picks in three stay near the screen, where clipping matters. The others use the
        // whole int16_t range.
        const int x = pick(0, 2) ? pick(-400, 400) : pick(-32768, 32767);
        const int y = pick(0, 2) ? pick(-80, 80) : pick(-32768, 32767);
        const auto mode = static_cast<uint8_t>(pick(0, 3));
        const uint8_t* font = pick(0, 1) ? font_small : font_shell;
        const bool narrow = pick(0, 1);
        std::vector<int> xs;
        // This is an int on purpose. A string starting near 32767 runs past the 16-bit range, and
        // its later characters must stay off the right side instead of wrapping round to the left.
        int at = x;
        for (const char ch : text) {
            xs.push_back(at);
            at += narrow ? (ch == 'm' || ch == 'w' ? 6 : 4) : font[0] + 1;
        }
        if (narrow) {
            text_draw_narrow(static_cast<int16_t>(x), static_cast<int16_t>(y), text.c_str(), mode,
                             font);
            // For a negative x the model stays unchanged, even if later characters of the string
            // would have reached the screen.
            if (x >= 0) want = glyphs_at(want, text, xs, y, mode, font);
        } else {
            text_draw(static_cast<int16_t>(x), static_cast<int16_t>(y), text.c_str(), mode, font);
            want = glyphs_at(want, text, xs, y, mode, font);
        }
        // A mismatch ends the test, because the planes and the carried model would differ in all
        // later rounds as well.
        ASSERT_EQ(planes_diff(want), "") << (narrow ? "narrow" : "fixed") << " at " << x << "," << y
                                         << " length " << text.size();
    }
    EXPECT_EQ(std::memcmp(visible_before, visible_planes, sizeof visible_before), 0);
}

// The background is not blank, so a call that erased pixels would show as well as one that drew
// them.
TEST(TextString, NullTextOrFontDrawsNothing) {
    const Planes base = background();
    planes_set(base);
    text_draw(0, 0, nullptr, 3, font_small);
    text_draw_narrow(0, 0, nullptr, 3, font_small);
    text_draw_on(0, 0, nullptr, 3, 0, font_shell);
    text_draw(0, 0, "A", 3, nullptr);
    glyph_draw(0, 0, 'A', 3, nullptr);
    number_draw(0, 0, 5, 2, 3, nullptr);
    EXPECT_EQ(planes_diff(base), "");
}

}  // namespace
