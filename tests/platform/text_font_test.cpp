// The two font tables: header and size, the telling rows, the empty glyphs,
// the column widths, and consistent letter shapes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

// A font is two header bytes, the second being the height, followed by one byte per row for each
// character from 32 on. In the small font 'A' starts at 2 + (65 - 32) * 5 = 167. The character
// must lie in 32..122, as nothing here checks it.
std::vector<uint8_t> rows_of(const uint8_t* font, int ch) {
    const int h = font[1];
    const uint8_t* g = font + 2 + (ch - 32) * h;
    return {g, g + h};
}

bool empty(const std::vector<uint8_t>& rows) {
    for (const uint8_t r : rows) {
        if (r != 0) return false;
    }
    return true;
}

// Columns a glyph uses: 1 + the rightmost set bit's column, 0 when empty.
int columns_used(const std::vector<uint8_t>& rows) {
    int used = 0;
    for (const uint8_t r : rows) {
        for (int c = 0; c < 8; ++c) {
            // The top bit is column 0, so 0xA0 sets columns 0 and 2 and gives 3. Taking the
            // maximum over the rows lets the widest row decide.
            if (r & (0x80 >> c)) used = std::max(used, c + 1);
        }
    }
    return used;
}

TEST(TextFont, HeadersAndSizes) {
    // Characters 32 to 122 make 91 glyphs: 2 + 91 * 5 = 457 bytes here, and 2 + 91 * 7 = 639 for
    // the shell font.
    EXPECT_EQ(sizeof font_small, 457u);
    EXPECT_EQ(font_small[0], 5);
    EXPECT_EQ(font_small[1], 5);
    EXPECT_EQ(sizeof font_shell, 639u);
    EXPECT_EQ(font_shell[0], 4);
    EXPECT_EQ(font_shell[1], 7);
}

TEST(TextFont, TellingRows) {
    struct Case {
        const char* font_name;
        const uint8_t* font;
        char ch;
        std::vector<uint8_t> rows;
    };
    // Rows are listed from top to bottom. The small 'm' reaches a fifth column through 0xA8, and
    // the shell '#' is a solid 4 x 7 block, which glyph_draw_on relies on for its background.
    const Case cases[] = {
        {"small", font_small, 'A', {0x40, 0xA0, 0xE0, 0xA0, 0xA0}},
        {"small", font_small, '?', {0xC0, 0x20, 0x40, 0x00, 0x40}},
        {"small", font_small, 'm', {0x00, 0xD0, 0xA8, 0xA8, 0xA8}},
        {"small", font_small, 'z', {0x00, 0xF0, 0x20, 0x40, 0xF0}},
        {"shell", font_shell, '#', {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {"shell", font_shell, 'A', {0x60, 0x90, 0x90, 0x90, 0xF0, 0x90, 0x90}},
        {"shell", font_shell, 'g', {0x00, 0x00, 0x70, 0x90, 0x70, 0x10, 0x60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font_name << " '" << c.ch << "'");
        EXPECT_EQ(rows_of(c.font, c.ch), c.rows);
    }
}

TEST(TextFont, SmallFontEmptyGlyphsAndWidths) {
    // These ten characters have a glyph slot but no pixels. Since '#' is among them, glyph_draw_on
    // paints no background with this font.
    const std::string blank = " #$%&*;@_`";
    for (int ch = 32; ch <= 122; ++ch) {
        SCOPED_TRACE(testing::Message() << "'" << char(ch) << "'");
        const auto rows = rows_of(font_small, ch);
        const bool want_empty = blank.find(char(ch)) != std::string::npos;
        EXPECT_EQ(empty(rows), want_empty);
        // The three wide letters must use exactly their width, while the others may use fewer than
        // 3 columns, down to 0 for the blank ones.
        const int want_columns = ch == 'm' || ch == 'w' ? 5 : ch == 'z' ? 4 : 3;
        if (ch == 'm' || ch == 'w' || ch == 'z') {
            EXPECT_EQ(columns_used(rows), want_columns);
        } else {
            EXPECT_LE(columns_used(rows), want_columns);
        }
    }
}

TEST(TextFont, ShellFontOnlySpaceEmptyAndFourColumns) {
    for (int ch = 32; ch <= 122; ++ch) {
        SCOPED_TRACE(testing::Message() << "'" << char(ch) << "'");
        const auto rows = rows_of(font_shell, ch);
        EXPECT_EQ(empty(rows), ch == ' ');
        EXPECT_LE(columns_used(rows), 4);
    }
}

// No two characters share a glyph (a repeated or shifted entry shows here).
TEST(TextFont, VisibleGlyphsAreDistinct) {
    for (const uint8_t* font : {font_small, font_shell}) {
        // The set is made anew for each font, so only repeats within one font count.
        std::set<std::vector<uint8_t>> seen;
        for (int ch = 32; ch <= 122; ++ch) {
            const auto rows = rows_of(font, ch);
            // Blank glyphs are all alike, and the small font has ten of them, so they would be
            // reported as repeats.
            if (empty(rows)) continue;
            EXPECT_TRUE(seen.insert(rows).second)
                << "'" << char(ch) << "' repeats a glyph, height " << int{font[1]};
        }
    }
}

// Capitals and digits stand on the full height; small letters without an
// ascender leave the top free (one row in the small font, two in the shell
// font) and still reach the bottom row.
TEST(TextFont, LetterShapesShareOneBaselineAndHeights) {
    // The letters 'i' and 'j' are in none of the three lists, so this test does not check their
    // shape.
    const std::string tall = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string short_letters = "acegmnopqrsuvwxyz";
    const std::string ascenders = "bdfhklt";
    struct FontCase {
        const uint8_t* font;
        int free_rows;
    };
    for (const FontCase& f : {FontCase{font_small, 1}, FontCase{font_shell, 2}}) {
        const int h = f.font[1];
        // The joined string is a temporary, but the range loop keeps it alive until the last
        // character.
        for (const char ch : tall + short_letters + ascenders) {
            SCOPED_TRACE(testing::Message() << "'" << ch << "' height " << h);
            const auto rows = rows_of(f.font, ch);
            EXPECT_NE(rows[h - 1], 0) << "bottom row";
            if (short_letters.find(ch) != std::string::npos) {
                for (int r = 0; r < f.free_rows; ++r) EXPECT_EQ(rows[r], 0) << "row " << r;
                // The first row after the free ones must have pixels, so a letter drawn too low
                // fails as well. In the shell font 'g' has 0x00 in rows 0 and 1 and 0x70 in row 2.
                EXPECT_NE(rows[f.free_rows], 0) << "first row of the letter";
            } else {
                EXPECT_NE(rows[0], 0) << "top row";
            }
        }
    }
}

}  // namespace
