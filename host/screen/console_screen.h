// The text console as the window shows it: a 21 x 8 grid of characters in
// 6 x 8 cells (the 5 x 7 font and a pixel of space), which fills the
// 128 x 64 screen as the handheld's own text screen does.
//
//   x = 1 + 6 * column (columns 0..20), y = 8 * row (rows 0..7)
//
// Text runs on from the cursor; '\n' starts a new line, a line longer than
// 21 characters goes on in the next, and a new line below the last scrolls
// the grid up by one. Control characters other than '\n' and '\r' show as
// '?'. Clearing empties the grid and puts the cursor at the top left.
#pragma once

constexpr int console_columns = 21;
constexpr int console_rows = 8;

struct ConsoleScreen {
    char cells[console_rows][console_columns] = {};  // 0: empty
    int row = 0;
    int column = 0;
};

void console_screen_clear(ConsoleScreen* screen);
void console_screen_write(ConsoleScreen* screen, const char* text);
// Whether pixel (x, y) of the 128 x 64 screen is ink.
bool console_screen_ink(const ConsoleScreen& screen, int x, int y);
