// The start-up banner: a fresh screen with four black lines, the dark grey
// "tokenizing" line, each inside the screen row, shown once.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/display.h"
#include "platform/text.h"
#include "runner/banner.h"
#include "tests/support/machine_stub.h"

namespace {

int visible_bits(int x, int y) {
    const int i = plane_index(x, y);
    const uint8_t bit = plane_bit(x);
    return ((visible_planes[0][i] & bit) ? 1 : 0) | ((visible_planes[1][i] & bit) ? 2 : 0) |
           ((visible_planes[2][i] & bit) ? 4 : 0);
}

class Banner : public ::testing::Test {
  protected:
    MachineStub stub;
    void SetUp() override {
        // Leftovers on the display planes must not survive the banner.
        std::mt19937 rng(5);
        for (auto& plane : display_planes) {
            for (auto& byte : plane) byte = static_cast<uint8_t>(rng());
        }
        banner_draw();
    }
};

TEST_F(Banner, ShownOnceAsDrawn) {
    EXPECT_EQ(stub.frames_shown, 1);
    EXPECT_EQ(std::memcmp(visible_planes, display_planes, sizeof display_planes), 0);
}

TEST_F(Banner, LinesInTheirBandsAndShades) {
    struct Band {
        int top;
        int bits;  // p0 | p1 << 1 | p2 << 2 of every pixel drawn
    };
    const Band bands[] = {{1, 7}, {7, 7}, {13, 7}, {19, 7}, {30, 2 | 4}};
    for (int y = 0; y < screen_height; ++y) {
        const Band* band = nullptr;
        for (const Band& b : bands) {
            if (y >= b.top && y < b.top + 5) band = &b;
        }
        for (int x = 0; x < screen_width; ++x) {
            const int bits = visible_bits(x, y);
            if (band == nullptr || x == 0) {
                // Outside the bands nothing; column 0 stays free, so no line
                // ran past the right edge into the next row.
                ASSERT_EQ(bits, 0) << "pixel " << x << "," << y;
            } else {
                ASSERT_TRUE(bits == 0 || bits == band->bits) << "pixel " << x << "," << y;
            }
        }
    }
    for (const Band& b : bands) {
        SCOPED_TRACE(testing::Message() << "band at " << b.top);
        int drawn = 0, rightmost = 0;
        for (int y = b.top; y < b.top + 5; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                if (visible_bits(x, y) != 0) {
                    ++drawn;
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        EXPECT_GT(drawn, 40);
        EXPECT_GT(rightmost, 60);  // a line of text, not a stray mark
        // The first glyph starts at x 1.
        bool column_one = false;
        for (int y = b.top; y < b.top + 5; ++y) column_one |= visible_bits(1, y) != 0;
        EXPECT_TRUE(column_one);
    }
}

TEST_F(Banner, ProgressLineReadsTokenizing) {
    uint8_t banner[plane_count][plane_bytes];
    std::memcpy(banner, display_planes, sizeof banner);
    std::memset(display_planes, 0, sizeof display_planes);
    text_draw_narrow(1, 30, "tokenizing... (v. 1.2)", 2, font_small);
    for (int p = 0; p < plane_count; ++p) {
        for (int y = 30; y < 35; ++y) {
            for (int b = 0; b < 16; ++b) {
                const int i = 1023 - 16 * y - b;
                ASSERT_EQ(banner[p][i], display_planes[p][i]) << "plane " << p << " row " << y;
            }
        }
    }
}

}  // namespace
