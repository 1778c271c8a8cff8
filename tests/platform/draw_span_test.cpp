// Horizontal and vertical spans: exactly their pixels, the checkerboard of
// rows and its reverse for columns, invert, the ink rules of hline and
// vline, and clipping of spans that leave the screen.
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

class DrawSpan : public ::testing::Test {
  protected:
    void SetUp() override { clear_planes(); }
};

// Every pixel in [x0, x1] x [y0, y1] must have `inside(x, y)`, every other
// pixel its bits from `before`.
template <typename Inside>
void expect_region(const Planes& before, int x0, int x1, int y0, int y1, Inside inside) {
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const int i = plane_index(x, y);
            const uint8_t bit = plane_bit(x);
            const int old = ((before.bytes[0][i] & bit) ? 1 : 0) |
                            ((before.bytes[1][i] & bit) ? 2 : 0) |
                            ((before.bytes[2][i] & bit) ? 4 : 0);
            const bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            const int expected = in ? inside(x, y, old) : old;
            if (bits_at(x, y) != expected) {
                ADD_FAILURE() << "pixel " << x << "," << y << " bits " << bits_at(x, y)
                              << " expected " << expected;
                return;
            }
        }
    }
}

struct SpanCase {
    int a, b, at;  // hspan: x_left, x_right, y; vspan: y_top, y_bottom, x
};

// One byte, two bytes (the word case), three bytes and all sixteen, at
// aligned and unaligned ends and at both row parities.
const SpanCase hspans[] = {
    {3, 5, 0},  {0, 7, 1},   {8, 8, 2},   {6, 9, 3},      {0, 15, 4},     {13, 26, 5},  {7, 16, 6},
    {5, 20, 7}, {0, 127, 8}, {1, 126, 9}, {119, 127, 63}, {120, 127, 62}, {64, 64, 31},
};

TEST_F(DrawSpan, HorizontalSpansFollowTheCheckerboard) {
    for (const auto& s : hspans) {
        for (uint8_t colour = 0; colour <= COLOUR_INVERT; ++colour) {
            SCOPED_TRACE(testing::Message() << "hspan " << s.a << ".." << s.b << " y " << s.at
                                            << " colour " << int{colour});
            random_planes(static_cast<uint32_t>(s.a * 131 + s.at));
            const Planes before = snapshot();
            hspan_put(static_cast<int16_t>(s.a), static_cast<int16_t>(s.b),
                      static_cast<int16_t>(s.at), colour);
            expect_region(before, s.a, s.b, s.at, s.at, [&](int x, int y, int old) {
                return colour == COLOUR_INVERT ? old ^ 7 : checker[colour][(x + y) & 1];
            });
        }
    }
}

TEST_F(DrawSpan, VerticalSpansUseTheOppositeParity) {
    const SpanCase vspans[] = {{0, 63, 0}, {5, 5, 9}, {10, 20, 127}, {0, 0, 64}, {62, 63, 3}};
    for (const auto& s : vspans) {
        for (uint8_t colour = 0; colour <= COLOUR_INVERT; ++colour) {
            SCOPED_TRACE(testing::Message() << "vspan x " << s.at << " y " << s.a << ".." << s.b
                                            << " colour " << int{colour});
            random_planes(static_cast<uint32_t>(s.b * 17 + s.at));
            const Planes before = snapshot();
            vspan_put(static_cast<int16_t>(s.at), static_cast<int16_t>(s.a),
                      static_cast<int16_t>(s.b), colour);
            expect_region(before, s.at, s.at, s.a, s.b, [&](int x, int y, int old) {
                return colour == COLOUR_INVERT ? old ^ 7 : checker[colour][((x + y) & 1) ^ 1];
            });
        }
    }
}

TEST_F(DrawSpan, GreySpanExactBytes) {
    // Row 0: O = 0x55, E = 0xAA. Pixels 3..20 lie in bytes 1023 (mask 0x1F),
    // 1022 (whole) and 1021 (mask 0xF8).
    hspan_put(3, 20, 0, COLOUR_GREY);
    const uint8_t plane0[3] = {0x15, 0x55, 0x50};
    const uint8_t plane1[3] = {0x0A, 0xAA, 0xA8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(display_planes[0][1023 - i], plane0[i]) << i;
        EXPECT_EQ(display_planes[1][1023 - i], plane1[i]) << i;
        EXPECT_EQ(display_planes[2][1023 - i], plane0[i]) << i;
    }
    EXPECT_EQ(display_planes[0][1020], 0);
    // The same colour down a column carries the other plane: (0, 1) has
    // parity odd, so the column writes (0,1,0) where a row writes (1,0,1).
    vspan_put(0, 1, 1, COLOUR_GREY);
    EXPECT_EQ(bits_at(0, 1), bits(0, 1, 0));
}

TEST_F(DrawSpan, LineInkRules) {
    struct Case {
        int16_t hline_ink;
        int level;  // of a pixel drawn over dark grey; -1 nothing drawn
    };
    // hline tests the ink as a signed word: 0 or less is its low byte as is,
    // so -1 draws nothing and 256 reaches light grey.
    const Case hcases[] = {{0, 0},   {1, 2},   {2, 3},   {3, 4},    {4, 1},
                           {-1, -1}, {256, 1}, {255, 0}, {-256, 0}, {5, -1}};
    for (const auto& c : hcases) {
        SCOPED_TRACE(testing::Message() << "hline ink " << c.hline_ink);
        random_planes(1);
        hspan_put(0, 127, 10, COLOUR_DARK_GREY);
        const Planes before = snapshot();
        hline(0, 10, 20, c.hline_ink);
        if (c.level < 0) {
            EXPECT_TRUE(planes_equal(before));
        } else {
            EXPECT_EQ(pixel_level(7, 10), c.level);
            EXPECT_EQ(pixel_level(20, 10), c.level);
            EXPECT_EQ(pixel_level(21, 10), 3);
        }
    }
    // vline sees only the low byte: -1 is 255, white.
    vspan_put(3, 0, 63, COLOUR_BLACK);
    vline(3, 5, 2, static_cast<uint8_t>(-1));
    EXPECT_EQ(pixel_level(3, 1), 4);
    for (int y = 2; y <= 5; ++y) EXPECT_EQ(pixel_level(3, static_cast<int16_t>(y)), 0) << y;
    EXPECT_EQ(pixel_level(3, 6), 4);
}

TEST_F(DrawSpan, LinesAcceptTheirEndsInAnyOrder) {
    hline(40, 7, 30, 3);
    vline(50, 20, 12, 3);
    for (int x = 30; x <= 40; ++x) EXPECT_EQ(pixel_level(static_cast<int16_t>(x), 7), 4) << x;
    EXPECT_EQ(pixel_level(29, 7) + pixel_level(41, 7), 0);
    for (int y = 12; y <= 20; ++y) EXPECT_EQ(pixel_level(50, static_cast<int16_t>(y)), 4) << y;
    EXPECT_EQ(pixel_level(50, 11) + pixel_level(50, 21), 0);
}

TEST_F(DrawSpan, SpansOffTheScreenAreClipped) {
    struct Case {
        int16_t a, b, at;
        int x0, x1;  // pixels expected drawn; x0 > x1: none
    };
    const Case cases[] = {
        {-5, 3, 0, 0, 3},  {120, 200, 1, 120, 127}, {-32768, 32767, 2, 0, 127}, {128, 300, 3, 1, 0},
        {-9, -1, 4, 1, 0}, {0, 127, 64, 1, 0},      {0, 127, -1, 1, 0},         {10, 5, 5, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hspan " << c.a << ".." << c.b << " y " << c.at);
        random_planes(2);
        const Planes before = snapshot();
        hspan_put(c.a, c.b, c.at, COLOUR_BLACK);
        expect_region(before, c.x0, c.x1, c.at, c.at, [](int, int, int) { return 7; });
    }
    for (const auto& c : cases) {
        // The same numbers as a column: rows a..b at x = at.
        SCOPED_TRACE(testing::Message() << "vspan " << c.a << ".." << c.b << " x " << c.at);
        random_planes(4);
        const Planes before = snapshot();
        vspan_put(c.at, c.a, c.b, COLOUR_BLACK);
        const int y0 = std::max<int>(c.a, 0), y1 = std::min<int>(c.b, 63);
        const bool column = c.at >= 0 && c.at < 128;
        expect_region(before, column ? c.at : 1, column ? c.at : 0, y0, y1,
                      [](int, int, int) { return 7; });
    }
}

}  // namespace
