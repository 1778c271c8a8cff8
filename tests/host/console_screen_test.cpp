#include "host/screen/console_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/screen/console_font.h"
#include "host/screen/screen_image.h"
#include "host/screen/shade.h"
#include "platform/machine.h"

namespace {

std::string row_text(const ConsoleScreen& screen, int row) {
    std::string text;
    for (char c : screen.cells[row]) text += c != 0 ? c : '_';
    return text;
}

TEST(ConsoleScreen, WrapsScrollsAndClears) {
    ConsoleScreen screen;
    console_screen_write(&screen, "Insert \"ERR:\" tag at\nerror? Y(F1)/N(F6)");
    EXPECT_EQ(row_text(screen, 0), "Insert \"ERR:\" tag at_");
    EXPECT_EQ(row_text(screen, 1), "error? Y(F1)/N(F6)___");
    // A full line and its line end make one line, not two.
    console_screen_clear(&screen);
    console_screen_write(&screen, "abcdefghijklmnopqrstu\nnext\tX\r>");
    EXPECT_EQ(row_text(screen, 0), "abcdefghijklmnopqrstu");
    EXPECT_EQ(row_text(screen, 1), ">ext?X_______________");
    console_screen_write(&screen, "vwxyz0123456789ABCDEFGH");  // on from the cursor, wraps
    EXPECT_EQ(row_text(screen, 1), ">vwxyz0123456789ABCDE");
    EXPECT_EQ(row_text(screen, 2), "FGH__________________");
    console_screen_write(&screen, "\n3\n4\n5\n6\n7\n8\n9");  // scrolls twice
    EXPECT_EQ(row_text(screen, 0), "FGH__________________");
    EXPECT_EQ(row_text(screen, 6), "8____________________");
    EXPECT_EQ(row_text(screen, 7), "9____________________");
    console_screen_clear(&screen);
    EXPECT_EQ(row_text(screen, 0), "_____________________");
    EXPECT_EQ(screen.row, 0);
    EXPECT_EQ(screen.column, 0);
}

TEST(ConsoleScreen, GlyphPixelsInTheirCells) {
    ConsoleScreen screen;
    console_screen_write(&screen, "A\n xA");
    // 'A' at the top left: row 0 is .###. from x = 1.
    std::string top;
    for (int x = 0; x < 8; ++x) top += console_screen_ink(screen, x, 0) ? '#' : '.';
    EXPECT_EQ(top, "..###...");
    EXPECT_TRUE(console_screen_ink(screen, 1, 3));   // the bar of 'A'
    EXPECT_FALSE(console_screen_ink(screen, 1, 7));  // the gap below a cell
    // Third cell of the second line: x = 13, y = 8.
    EXPECT_TRUE(console_screen_ink(screen, 13 + 1, 8));
    EXPECT_FALSE(console_screen_ink(screen, 13, 8));
    EXPECT_FALSE(console_screen_ink(screen, 127, 0));
    EXPECT_FALSE(console_screen_ink(screen, -1, 0));
    EXPECT_EQ(console_glyph_row('A', 0), 0x0E);
    EXPECT_EQ(console_glyph_row('A', 3), 0x1F);
    EXPECT_EQ(console_glyph_row('\x01', 0), console_glyph_row('?', 0));
}

TEST(ScreenImage, GreysFollowTheContrastByte) {
    std::memset(visible_planes, 0, sizeof visible_planes);
    visible_planes[0][plane_index(0, 0)] |= plane_bit(0);             // (0,0) level 1
    for (auto& plane : visible_planes) std::memset(plane, 0xFF, 16);  // row 63 black
    struct Case {
        uint8_t contrast;
        uint8_t white, light, black;
    };
    const Case cases[] = {
        {0x36, 255, 191, 0},   // normal: the greys of the PNG capture
        {0x3A, 215, 161, 0},   // two steps darker: white darkens, black stays
        {0x34, 255, 196, 20},  // one step lighter: black lightens, white stays
        {0x80, 135, 101, 0},   // far off: six steps at most
        {0x00, 255, 221, 120},
    };
    ConsoleScreen console;
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.contrast});
        ram_set_byte(ram_contrast_byte, c.contrast);
        ScreenImage image;
        screen_image_compose(&image, true, console);
        EXPECT_EQ(screen_image_rgb(image, 1, 1), c.white * 0x010101u);
        EXPECT_EQ(screen_image_rgb(image, 0, 0), c.light * 0x010101u);
        EXPECT_EQ(screen_image_rgb(image, 5, 63), c.black * 0x010101u);
    }
    // The console is black on white whatever the contrast.
    console_screen_write(&console, "A");
    ScreenImage text;
    screen_image_compose(&text, false, console);
    EXPECT_EQ(screen_image_rgb(text, 2, 0), 0u);
    EXPECT_EQ(screen_image_rgb(text, 1, 0), 0xFFFFFFu);
    std::memset(visible_planes, 0, sizeof visible_planes);
    ram_set_byte(ram_contrast_byte, 0);
}

// Every step of either contrast key changes the picture visibly, and at
// every contrast the five levels stay apart.
TEST(Shade, EveryStepIsVisibleAndLevelsStayApart) {
    for (int steps = -shade_max_steps; steps <= shade_max_steps; ++steps) {
        SCOPED_TRACE(steps);
        for (int level = 1; level < shade_levels; ++level) {
            EXPECT_GE(shade_ink(level, steps) - shade_ink(level - 1, steps), 33) << level;
        }
        if (steps == shade_max_steps) continue;
        int moved = 0;
        for (int level = 0; level < shade_levels; ++level) {
            moved = std::max(moved, shade_ink(level, steps + 1) - shade_ink(level, steps));
        }
        EXPECT_GE(moved, 15);
    }
    EXPECT_EQ(shade_ink(0, 99), shade_ink(0, shade_max_steps));
}

TEST(Shade, Palettes) {
    ShadePalette palette = SHADE_GREY;
    EXPECT_TRUE(shade_palette_parse("lcd", &palette));
    EXPECT_EQ(palette, SHADE_LCD);
    EXPECT_TRUE(shade_palette_parse("grey", &palette));
    EXPECT_EQ(palette, SHADE_GREY);
    for (const char* bad : {"", "LCD", "gray", "lcd "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(shade_palette_parse(bad, &palette));
    }
    shade_palette_set(SHADE_LCD);
    ShadeColour light = shade_colour(0, 0);
    ShadeColour dark = shade_colour(4, 0);
    shade_palette_set(SHADE_GREY);
    // Greenish, light to dark, never a grey.
    EXPECT_GT(light.g, light.b);
    EXPECT_GT(light.g, light.r);
    EXPECT_GT(light.g, dark.g + 150);
    EXPECT_GT(dark.g, dark.b);
    ShadeColour white = shade_colour(0, 0);
    EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
}

}  // namespace
