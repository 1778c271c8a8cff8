// Terminal output: the picture as block cells (only the cells that
// changed, in 24-bit or 256-colour escapes) or as one pixel image (sent
// again when it changed, term_pixels.cpp); the help and the too-small
// message in its place.
//
// A block cell has two colours: half blocks (U+2580) the upper pixel's and
// the lower's, so they are always right; quadrants (U+2596..U+259F) and
// sextants (U+1FB00..U+1FB3B) the two levels that most of the cell's pixels
// have, each other pixel taking the nearer of the two. The sextants' last
// row reaches two pixel rows past the picture: those take the terminal's
// own background where the cell's picture pixels leave a colour free.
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
    int need_columns = 0, need_rows = 0;
    needed_size(&need_columns, &need_rows);
    std::snprintf(need, sizeof need, "VUK needs a terminal of %d x %d;", need_columns, need_rows);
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
    clear_screen();
    std::string out;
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

namespace {

constexpr int outside = shade_levels;  // below the picture: the terminal's background

struct CellLook {
    int pattern = 0;  // bit k: pixel k (row by row) takes the foreground
    int fg = 0;
    int bg = 0;
};

// The look of the cell of `width` x `height` pixels from (x0, y0).
CellLook cell_look(int width, int height, int x0, int y0) {
    int levels[6];
    int count[shade_levels + 1] = {};
    int n = 0;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i, ++n) {
            int y = y0 + j;
            levels[n] = y < screen_height ? visible_level(x0 + i, y) : outside;
            ++count[levels[n]];
        }
    }
    // The two levels that most pixels have (the lighter of a tie first).
    int first = -1, second = -1;
    for (int level = 0; level < shade_levels; ++level) {
        if (count[level] == 0) continue;
        if (first < 0 || count[level] > count[first]) {
            second = first;
            first = level;
        } else if (second < 0 || count[level] > count[second]) {
            second = level;
        }
    }
    CellLook look;
    if (second < 0) {
        look.bg = count[outside] > 0 ? outside : first;
        look.fg = count[outside] > 0 ? first : 0;
    } else {
        look.bg = first;
        look.fg = second;
    }
    if (look.fg == look.bg) return look;
    for (int k = 0; k < n; ++k) {
        int level = levels[k];
        bool fg = level == look.fg || (level != look.bg && level != outside && look.bg != outside &&
                                       std::abs(level - look.fg) < std::abs(level - look.bg));
        if (fg) look.pattern |= 1 << k;
    }
    return look;
}

void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character of a cell's pattern: bits top left, top right, bottom
// left, bottom right for quadrants; three rows of two for sextants, which
// leave out the two that are half blocks.
uint32_t block_character(TermPicture picture, int pattern) {
    static const uint16_t quadrants[16] = {0x20,   0x2598, 0x259D, 0x2580, 0x2596, 0x258C,
                                           0x259E, 0x259B, 0x2597, 0x259A, 0x2590, 0x259C,
                                           0x2584, 0x2599, 0x259F, 0x2588};
    if (picture == PICTURE_HALF) return 0x2580;
    if (picture == PICTURE_QUADRANT) return quadrants[pattern & 15];
    if (pattern == 0) return 0x20;
    if (pattern == 63) return 0x2588;
    if (pattern == 21) return 0x258C;
    if (pattern == 42) return 0x2590;
    return 0x1FB00 + static_cast<uint32_t>(pattern - 1 - (pattern > 21) - (pattern > 42));
}

void draw_cells(const ShadeColour* colours) {
    int width = term.picture == PICTURE_HALF ? 1 : 2;
    int height = term.picture == PICTURE_SEXTANT ? 3 : 2;
    std::string out;
    int at_row = -1, at_column = -1, fg = -1, bg = -1;
    for (int r = 0; r < term.picture_rows; ++r) {
        for (int c = 0; c < term.picture_columns; ++c) {
            CellLook look;
            if (term.picture == PICTURE_HALF) {
                look.fg = visible_level(c, 2 * r);
                look.bg = visible_level(c, 2 * r + 1);
                look.pattern = 1;
            } else {
                look = cell_look(width, height, c * width, r * height);
            }
            uint16_t cell = static_cast<uint16_t>(look.pattern * 36 + look.fg * 6 + look.bg);
            if (term.cells[r][c] == cell) continue;
            term.cells[r][c] = cell;
            if (at_row != r || at_column != c) {
                append_move(out, term.picture_top + r, term.picture_left + c);
            }
            if (look.pattern != 0 && fg != look.fg) {
                append_colour(out, false, colours[look.fg]);
                fg = look.fg;
            }
            if (bg != look.bg) {
                if (look.bg == outside) {
                    out += "\x1b[49m";
                } else {
                    append_colour(out, true, colours[look.bg]);
                }
                bg = look.bg;
            }
            append_utf8(out, block_character(term.picture, look.pattern));
            at_row = r;
            at_column = c + 1;
        }
    }
    if (!out.empty()) write_text(out + "\x1b[0m");
}

// The whole image, when a pixel or a colour changed since the last.
void draw_pixels(const ShadeColour* colours) {
    bool same = std::memcmp(term.pixel_colours, colours, sizeof term.pixel_colours) == 0;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            uint8_t level = visible_level(x, y);
            if (term.pixels[y][x] != level) same = false;
            term.pixels[y][x] = level;
        }
    }
    if (same) return;
    std::memcpy(term.pixel_colours, colours, sizeof term.pixel_colours);
    std::string out;
    append_move(out, term.picture_top, term.picture_left);
    if (term.picture == PICTURE_KITTY) {
        term.kitty_shown = 1;
        out += kitty_picture(term.pixels, colours);
    } else {
        out += sixel_picture(term.pixels, colours);
    }
    write_text(out);
}

}  // namespace

void draw() {
    if (term.picture == PICTURE_NONE) {
        draw_too_small();
        return;
    }
    int steps = shade_contrast_steps();
    ShadeColour colours[shade_levels];
    for (int level = 0; level < shade_levels; ++level) colours[level] = shade_colour(level, steps);
    if (term.picture == PICTURE_KITTY || term.picture == PICTURE_SIXEL) {
        draw_pixels(colours);
    } else {
        draw_cells(colours);
    }
}

}  // namespace term_state
