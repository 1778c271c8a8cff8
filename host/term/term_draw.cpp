// Terminal output: the picture as half-block cells, only the cells that
// changed, in 24-bit or 256-colour escapes; the help and the too-small
// message in its place.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/screen/help_text.h"
#include "host/screen/shade.h"
#include "host/term/private/term_state.h"
#include "platform/display.h"

namespace term_state {

void write_all(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(1, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void write_text(const std::string& text) {
    std::fflush(stdout);
    write_all(text.data(), text.size());
}

namespace {

// The 256-colour palette: 16..231 a 6 x 6 x 6 cube of the levels below,
// 232..255 greys 8..238 in steps of 10.
constexpr int cube_level[6] = {0, 95, 135, 175, 215, 255};

int nearest_cube(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(cube_level[i] - value) < std::abs(cube_level[best] - value)) best = i;
    }
    return best;
}

int colour_index(const ShadeColour& c) {
    if (c.r == c.g && c.g == c.b) {
        int grey = c.r;
        int index = grey < 4 ? 16 : grey > 246 ? 231 : 232 + (grey - 3) / 10;
        return index > 255 ? 255 : index;
    }
    int r = nearest_cube(c.r), g = nearest_cube(c.g), b = nearest_cube(c.b);
    auto distance = [&](int cr, int cg, int cb) {
        return (cr - c.r) * (cr - c.r) + (cg - c.g) * (cg - c.g) + (cb - c.b) * (cb - c.b);
    };
    int average = (c.r + c.g + c.b) / 3;
    int step = average < 8 ? 0 : average > 238 ? 23 : (average - 3) / 10;
    int grey = 8 + 10 * step;
    if (distance(grey, grey, grey) < distance(cube_level[r], cube_level[g], cube_level[b])) {
        return 232 + step;
    }
    return 16 + 36 * r + 6 * g + b;
}

// The colour escape for a level's colour, as foreground or background.
void append_colour(std::string& out, bool background, const ShadeColour& c) {
    char text[48];
    if (term.truecolor) {
        std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", background ? 48 : 38, c.r, c.g,
                      c.b);
    } else {
        std::snprintf(text, sizeof text, "\x1b[%d;5;%dm", background ? 48 : 38, colour_index(c));
    }
    out += text;
}

void append_move(std::string& out, int row, int column) {
    char move[32];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
    out += move;
}

// In place of the picture while the terminal is too small for it: one
// centred line, or two (split after the semicolon) where one would wrap,
// each cut to the width so that nothing wraps or scrolls.
void draw_too_small() {
    if (term.small_drawn) return;
    term.small_drawn = true;
    char need[48], have[48];
    std::snprintf(need, sizeof need, "VUK needs a terminal of %d x %d;", cell_columns, cell_rows);
    std::snprintf(have, sizeof have, "this one is %d x %d", term.columns, term.rows);
    std::vector<std::string> lines;
    std::string whole = std::string(need) + " " + have;
    if (static_cast<int>(whole.size()) <= term.columns || term.rows < 2) {
        lines.push_back(whole);
    } else {
        lines.push_back(need);
        lines.push_back(have);
    }
    int top = (term.rows - static_cast<int>(lines.size())) / 2;
    std::string out = clear_sequence;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (term.columns > 0 && static_cast<int>(line.size()) > term.columns) {
            line.resize(static_cast<size_t>(term.columns));
        }
        int length = static_cast<int>(line.size());
        append_move(out, std::max(0, top) + static_cast<int>(i),
                    length < term.columns ? (term.columns - length) / 2 : 0);
        out += line;
    }
    write_text(out);
}

}  // namespace

// The key map in place of the picture, centred where it fits.
void draw_help() {
    if (term.help_drawn) return;
    term.help_drawn = true;
    std::vector<std::string> lines = help_lines(term.columns, HELP_TERM);
    size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, line.size());
    int count = static_cast<int>(lines.size());
    int top = count < term.rows ? (term.rows - count) / 2 : 0;
    int left =
        static_cast<int>(width) < term.columns ? (term.columns - static_cast<int>(width)) / 2 : 0;
    // Taller than the terminal: the top of it, and the last line (how to
    // close the help) kept on the bottom row.
    int shown = count <= term.rows || term.rows < 2 ? count : term.rows - 1;
    std::string out = clear_sequence;
    for (int i = 0; i < shown && top + i < term.rows; ++i) {
        append_move(out, top + i, left);
        out += lines[static_cast<size_t>(i)];
    }
    if (shown < count) {
        append_move(out, term.rows - 1, left);
        out += lines.back();
    }
    write_text(out);
}

void draw() {
    if (term.rows < cell_rows || term.columns < cell_columns) {
        draw_too_small();
        return;
    }
    int steps = shade_contrast_steps();
    ShadeColour colours[shade_levels];
    for (int level = 0; level < shade_levels; ++level) colours[level] = shade_colour(level, steps);
    int top = (term.rows - cell_rows) / 2;
    int left = (term.columns - cell_columns) / 2;
    int rows = cell_rows;
    int columns = cell_columns;
    std::string out;
    int at_row = -1, at_column = -1, fg = -1, bg = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            int upper = visible_level(c, 2 * r);
            int lower = visible_level(c, 2 * r + 1);
            uint8_t cell = static_cast<uint8_t>(upper * 5 + lower);
            if (term.cells[r][c] == cell) continue;
            term.cells[r][c] = cell;
            if (at_row != r || at_column != c) append_move(out, top + r, left + c);
            if (fg != upper) append_colour(out, false, colours[upper]);
            if (bg != lower) append_colour(out, true, colours[lower]);
            fg = upper;
            bg = lower;
            out += "\xe2\x96\x80";  // U+2580 upper half block
            at_row = r;
            at_column = c + 1;
        }
    }
    if (!out.empty()) write_text(out + "\x1b[0m");
}

}  // namespace term_state
