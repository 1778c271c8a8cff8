#include "host/console_screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/console_font.h"
#include "host/screen_image.h"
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
        {0x36, 255, 191, 0},   // normal
        {0x3A, 231, 167, 0},   // two steps darker
        {0x34, 255, 203, 12},  // one step lighter
        {0x80, 183, 119, 0},   // far off: six steps at most
    };
    ConsoleScreen console;
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.contrast});
        ram_set_byte(ram_contrast_byte, c.contrast);
        ScreenImage image;
        screen_image_compose(&image, true, console);
        EXPECT_EQ(image.grey[1][1], c.white);
        EXPECT_EQ(image.grey[0][0], c.light);
        EXPECT_EQ(image.grey[63][5], c.black);
    }
    console_screen_write(&console, "A");
    ScreenImage text;
    screen_image_compose(&text, false, console);
    EXPECT_EQ(text.grey[0][2], 0);
    EXPECT_EQ(text.grey[0][1], 255);
    std::memset(visible_planes, 0, sizeof visible_planes);
    ram_set_byte(ram_contrast_byte, 0);
}

}  // namespace
