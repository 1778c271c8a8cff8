/*
 * Keeps a scrolling grid of characters and answers, one pixel at a time, whether the text covers a
 * point. Writing changes just the cells and the cursor; glyphs are looked up when a pixel is asked
 * for.
 */
#include "host/screen/console_screen.h"

#include <cstring>

#include "host/screen/console_font.h"

namespace {

constexpr int cell_width = 6;
constexpr int cell_height = 8;
constexpr int left_margin = 1;

void new_line(ConsoleScreen* screen) {
    screen->column = 0;
    if (screen->row + 1 < console_rows) {
        ++screen->row;
        return;
    }
    // Rows 1 to 7 (168 - 21 = 147 bytes) move up over row 0. Source and target overlap, so this
    // needs memmove.
    std::memmove(screen->cells[0], screen->cells[1], sizeof screen->cells - console_columns);
    std::memset(screen->cells[console_rows - 1], 0, console_columns);
}

}  // namespace

void console_screen_clear(ConsoleScreen* screen) {
    *screen = {};
}

void console_screen_write(ConsoleScreen* screen, const char* text) {
    for (; *text != 0; ++text) {
        char ch = *text;
        if (ch == '\n') {
            new_line(screen);
            continue;
        }
        if (ch == '\r') {
            screen->column = 0;
            continue;
        }
        // The wrap waits for the next character, so 21 characters and then '\n' take one row, not
        // two.
        if (screen->column == console_columns) new_line(screen);
        unsigned char code = static_cast<unsigned char>(ch);
        screen->cells[screen->row][screen->column++] = code < 32 || code > 126 ? '?' : ch;
    }
}

bool console_screen_ink(const ConsoleScreen& screen, int x, int y) {
    int column = (x - left_margin) / cell_width;
    int row = y / cell_height;
    // The margin is tested on x itself, because at x = 0 the division -1 / 6 gives column 0.
    if (x < left_margin || column >= console_columns || y < 0 || row >= console_rows) return false;
    int dx = (x - left_margin) % cell_width;
    int dy = y % cell_height;
    char ch = screen.cells[row][column];
    if (ch == 0 || dx >= console_glyph_width || dy >= console_glyph_height) return false;
    return (console_glyph_row(ch, dy) >> (console_glyph_width - 1 - dx) & 1) != 0;
}
