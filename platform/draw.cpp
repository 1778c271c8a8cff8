#include "platform/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/private/plane_access.h"

using namespace plane_access;

namespace {

// Plane bits (p0 | p1 << 1 | p2 << 2) of colours 0..4 under the checkerboard
// rule, by parity (x + y) mod 2.
constexpr uint8_t checker_bits[5][2] = {
    {0, 0},  // white
    {4, 1},  // light grey: (0,0,1) even, (1,0,0) odd
    {2, 5},  // grey: (0,1,0), (1,0,1)
    {6, 3},  // dark grey: (0,1,1), (1,1,0)
    {7, 7},  // black
};

// The single-pixel invert: p0' = !p0, p1' = !(p1 & p2), p2' = !p1 | (!p0 & p2).
uint8_t inverted_bits(uint8_t bits) {
    const bool p0 = bits & 1, p1 = bits & 2, p2 = bits & 4;
    const bool q0 = !p0, q1 = !(p1 && p2), q2 = !p1 || (!p0 && p2);
    return static_cast<uint8_t>(q0 | q1 << 1 | q2 << 2);
}

// The byte patterns a colour 0..4 puts into the three planes along row y.
struct RowPattern {
    uint8_t plane[plane_count];
};

RowPattern row_pattern(uint8_t colour, int y) {
    const uint8_t odd = (y & 1) ? 0xAA : 0x55;  // pixels with (x + y) odd
    const uint8_t even = static_cast<uint8_t>(~odd);
    switch (colour) {
        case COLOUR_LIGHT_GREY:
            return {{odd, 0x00, even}};
        case COLOUR_GREY:
            return {{odd, even, odd}};
        case COLOUR_DARK_GREY:
            return {{odd, 0xFF, even}};
        case COLOUR_BLACK:
            return {{0xFF, 0xFF, 0xFF}};
        default:
            return {{0x00, 0x00, 0x00}};
    }
}

// Caller keeps 0 <= x <= 127, 0 <= y_top <= y_bottom <= 63, colour <= 5.
void vspan_unchecked(int x, int y_top, int y_bottom, uint8_t colour) {
    const uint8_t bit = plane_bit(x);
    for (int y = y_bottom; y >= y_top; --y) {
        const int index = plane_index(x, y);
        if (colour == COLOUR_INVERT) {
            flip_masked(index, bit);
        } else {
            // Vertical spans carry the checkerboard with the parity reversed.
            set_pixel_bits(index, bit, checker_bits[colour][((x + y) & 1) ^ 1]);
        }
    }
}

void span_bytes(int index, uint8_t mask, uint8_t colour, const RowPattern& pattern) {
    if (colour == COLOUR_INVERT) {
        flip_masked(index, mask);
    } else {
        put_masked(index, mask, pattern.plane);
    }
}

// Two neighbouring bytes as one word: `right` is the lower byte, the left
// byte its upper half.
void span_word(int right, uint16_t mask, uint8_t colour, const RowPattern& pattern) {
    for (int p = 0; p < plane_count; ++p) {
        uint16_t word = word_load(display_planes[p], right);
        if (colour == COLOUR_INVERT) {
            word ^= mask;
        } else {
            const uint16_t fill = static_cast<uint16_t>(pattern.plane[p] * 0x0101);
            word = static_cast<uint16_t>((word & ~mask) | (fill & mask));
        }
        word_store(display_planes[p], right, word);
    }
}

// Caller keeps 0 <= x_left <= x_right <= 127, 0 <= y <= 63, colour <= 5.
void hspan_unchecked(int x_left, int x_right, int y, uint8_t colour) {
    const int left = plane_index(x_left, y);
    const int right = plane_index(x_right, y);
    const uint8_t left_mask = static_cast<uint8_t>(0xFF >> (x_left % 8));
    const uint8_t right_mask = static_cast<uint8_t>(~(0xFF >> (x_right % 8 + 1)));
    const RowPattern pattern = row_pattern(colour, y);
    if (left == right) {
        span_bytes(left, left_mask & right_mask, colour, pattern);
        return;
    }
    if (left == right + 1) {
        span_word(right, static_cast<uint16_t>(left_mask << 8 | right_mask), colour, pattern);
        return;
    }
    span_bytes(left, left_mask, colour, pattern);
    span_bytes(right, right_mask, colour, pattern);
    const int inner = right + 1;
    const int inner_count = left - inner;
    for (int p = 0; p < plane_count; ++p) {
        uint8_t* bytes = display_planes[p] + inner;
        if (colour == COLOUR_INVERT) {
            for (int i = 0; i < inner_count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
        } else {
            std::memset(bytes, pattern.plane[p], static_cast<size_t>(inner_count));
        }
    }
}

// plot, vline and line: ink byte k is colour 0 for k = 0, else (k + 1) mod 256.
uint8_t ink_colour_byte(uint8_t ink) {
    return ink == 0 ? 0 : static_cast<uint8_t>(ink + 1);
}

// hline: a positive ink word maps its low byte plus one, any other ink is
// used as its low byte.
uint8_t ink_colour_word(int16_t ink) {
    const uint8_t low = static_cast<uint8_t>(ink);
    return ink > 0 ? static_cast<uint8_t>(low + 1) : low;
}

}  // namespace

void pixel_put(int16_t x, int16_t y, uint8_t colour) {
    if (!on_screen(x, y) || colour > COLOUR_INVERT) return;
    const int index = plane_index(x, y);
    const uint8_t bit = plane_bit(x);
    const uint8_t bits = colour == COLOUR_INVERT ? inverted_bits(pixel_bits(index, bit))
                                                 : checker_bits[colour][(x + y) & 1];
    set_pixel_bits(index, bit, bits);
}

uint8_t pixel_level(int16_t x, int16_t y) {
    if (!on_screen(x, y)) return 0;
    const uint8_t bits = pixel_bits(plane_index(x, y), plane_bit(x));
    return static_cast<uint8_t>((bits & 1) + ((bits >> 1) & 1) * 2 + ((bits >> 2) & 1));
}

void vspan_put(int16_t x, int16_t y_top, int16_t y_bottom, uint8_t colour) {
    if (x < 0 || x >= screen_width || colour > COLOUR_INVERT) return;
    const int top = std::max<int>(y_top, 0);
    const int bottom = std::min<int>(y_bottom, screen_height - 1);
    if (top > bottom) return;
    vspan_unchecked(x, top, bottom, colour);
}

void hspan_put(int16_t x_left, int16_t x_right, int16_t y, uint8_t colour) {
    if (y < 0 || y >= screen_height || colour > COLOUR_INVERT) return;
    const int left = std::max<int>(x_left, 0);
    const int right = std::min<int>(x_right, screen_width - 1);
    if (left > right) return;
    hspan_unchecked(left, right, y, colour);
}

void plot(int16_t x, int16_t y, uint8_t ink) {
    if (!on_screen(x, y)) return;
    pixel_put(x, y, ink_colour_byte(ink));
}

uint8_t point(int16_t x, int16_t y) {
    if (!on_screen(x, y)) return 0;
    constexpr uint8_t level_ink[5] = {0, 0, 1, 2, 3};
    return level_ink[pixel_level(x, y)];
}

void vline(int16_t x, int16_t y1, int16_t y2, uint8_t ink) {
    if (y2 < y1) std::swap(y1, y2);
    vspan_put(x, y1, y2, ink_colour_byte(ink));
}

void hline(int16_t x1, int16_t y, int16_t x2, int16_t ink) {
    if (x2 < x1) std::swap(x1, x2);
    hspan_put(x1, x2, y, ink_colour_word(ink));
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink) {
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return;
    if (x1 == x2 && y1 == y2) return;
    if (x1 == x2) {
        vline(x1, y1, y2, ink);
        return;
    }
    if (y1 == y2) {
        hline(x1, y1, x2, ink);
        return;
    }
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Slope and offset in hundredths, truncated toward zero.
    const int16_t g = static_cast<int16_t>((y2 - y1) * 100 / (x2 - x1));
    const int32_t k = (100 * int32_t{y1} - int32_t{g} * x1) / 100;
    for (int32_t x = x1 + 1; x <= x2; ++x) {
        const auto from = static_cast<int16_t>(int32_t{g} * (x - 1) / 100 + k);
        const auto to = static_cast<int16_t>(int32_t{g} * x / 100 + k);
        vline(static_cast<int16_t>(x), from, to, ink);
    }
}

namespace {

// A row of a plane as two 64-bit halves: `left` holds columns 0..63 (column
// 0 its top bit), `right` columns 64..127 (column 127 its bottom bit). The
// row's 16 bytes run from column 127 at its first byte to column 0 at its
// last, so each half is 8 bytes read as a little-endian number.
struct Row {
    uint64_t left;
    uint64_t right;
};

uint64_t half_load(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

void half_store(uint8_t* bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

Row row_load(const uint8_t* row) {
    return {half_load(row + 8), half_load(row)};
}

void row_store(uint8_t* row, Row value) {
    half_store(row + 8, value.left);
    half_store(row, value.right);
}

// Moves the row `n` columns to the right (0 <= n < 128); what leaves at
// column 127 comes back at column 0.
Row row_rotate_right(Row row, int n) {
    if (n >= 64) {
        row = {row.right, row.left};
        n -= 64;
    }
    if (n == 0) return row;
    return {row.left >> n | row.right << (64 - n), row.right >> n | row.left << (64 - n)};
}

// The columns `first` up to `last` - 1 set (0 <= first <= last <= 128).
Row column_mask(int first, int last) {
    auto bits = [](int from, int to) {  // bits of one half, columns [from, to) of 0..63
        if (from >= to) return uint64_t{0};
        const uint64_t top = to >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> to);
        return top & (~uint64_t{0} >> from);
    };
    return {bits(std::min(first, 64), std::min(last, 64)),
            bits(std::max(first, 64) - 64, std::max(last, 64) - 64)};
}

// The columns `first` up to `last` - 1 of every row become what column
// `source` holds, in every plane.
void columns_copy(int source, int first, int last) {
    const Row mask = column_mask(first, last);
    const Row from = column_mask(source, source + 1);
    for (int p = 0; p < plane_count; ++p) {
        for (int row = 0; row < plane_bytes; row += 16) {
            Row value = row_load(display_planes[p] + row);
            const bool on = ((value.left & from.left) | (value.right & from.right)) != 0;
            value.left = on ? value.left | mask.left : value.left & ~mask.left;
            value.right = on ? value.right | mask.right : value.right & ~mask.right;
            row_store(display_planes[p] + row, value);
        }
    }
}

void columns_flip(int first, int last) {
    const Row mask = column_mask(first, last);
    for (int p = 0; p < plane_count; ++p) {
        for (int row = 0; row < plane_bytes; row += 16) {
            Row value = row_load(display_planes[p] + row);
            row_store(display_planes[p] + row, {value.left ^ mask.left, value.right ^ mask.right});
        }
    }
}

void planes_rotate_right(int n) {
    if (n == 0) return;
    for (int p = 0; p < plane_count; ++p) {
        for (int row = 0; row < plane_bytes; row += 16) {
            uint8_t* bytes = display_planes[p] + row;
            row_store(bytes, row_rotate_right(row_load(bytes), n));
        }
    }
}

// Moves every plane `n` rows down (0 <= n < 64); what leaves at row 63
// comes back at row 0. Row y lies at byte 1008 - 16 y, so down is towards
// the plane's start.
void planes_rotate_down(int n) {
    if (n == 0) return;
    for (int p = 0; p < plane_count; ++p) {
        std::rotate(display_planes[p], display_planes[p] + 16 * n, display_planes[p] + plane_bytes);
    }
}

uint8_t* row_bytes(int p, int y) {
    return display_planes[p] + plane_bytes - 16 - 16 * y;
}

// The rows `first` up to `last` - 1 become what row `source` holds.
void rows_copy(int source, int first, int last) {
    for (int p = 0; p < plane_count; ++p) {
        for (int y = first; y < last; ++y) std::memcpy(row_bytes(p, y), row_bytes(p, source), 16);
    }
}

void rows_flip(int first, int last) {
    for (int p = 0; p < plane_count; ++p) {
        for (int y = first; y < last; ++y) {
            uint8_t* bytes = row_bytes(p, y);
            for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
        }
    }
}

// A scroll of `steps` single steps along one axis of `turn` lines (128
// columns or 64 rows), `forward` towards larger x or y, done at once: the
// picture moves by the steps modulo a turn, and the lines that came in are
// what the steps one at a time leave there.
//
// - Wrapping, or a fill colour above 5 (which draws nothing): just the move.
// - Colours 0..4 replace a line whatever it held, so every line that came
//   in (at most a turn) holds what the fill draws on the edge line: the
//   edge is drawn once and copied.
// - Invert flips the edge line at every step, so each line is flipped once
//   for every time it came in: after k steps of a turn, the k lines behind
//   the edge once; after a turn and j more, all but the j behind the edge.
struct Axis {
    int turn;
    void (*move)(int n);                            // by n towards larger x or y
    void (*copy)(int source, int first, int last);  // lines [first, last) = line source
    void (*flip)(int first, int last);
    void (*fill)(int16_t ink, bool forward);  // the edge line lines come in at
};

void scroll_axis(const Axis& axis, int steps, bool forward, bool fill, uint8_t colour,
                 int16_t ink) {
    const int turn = axis.turn;
    if (!fill || colour > COLOUR_INVERT) {
        const int n = steps % turn;
        axis.move(forward ? n : (turn - n) % turn);
        return;
    }
    if (colour == COLOUR_INVERT) {
        const int k = steps % (2 * turn);
        const int n = k % turn;
        axis.move(forward ? n : (turn - n) % turn);
        // The flipped lines counted from the edge the picture moves away from.
        const int from = k <= turn ? 0 : k - turn, to = k <= turn ? k : turn;
        if (forward) {
            axis.flip(from, to);
        } else {
            axis.flip(turn - to, turn - from);
        }
        return;
    }
    const int k = std::min(steps, turn);
    axis.move(forward ? k % turn : (turn - k % turn) % turn);
    axis.fill(ink, forward);
    if (forward) {
        axis.copy(0, 1, k);
    } else {
        axis.copy(turn - 1, turn - k, turn - 1);
    }
}

void fill_column(int16_t ink, bool forward) {
    vline(forward ? 0 : 127, 0, 63, static_cast<uint8_t>(ink));
}

void fill_row(int16_t ink, bool forward) {
    hline(0, forward ? 0 : 63, 127, ink);
}

constexpr Axis columns = {screen_width, planes_rotate_right, columns_copy, columns_flip,
                          fill_column};
constexpr Axis rows = {screen_height, planes_rotate_down, rows_copy, rows_flip, fill_row};

}  // namespace

void screen_scroll(int16_t dx, int16_t dy, int16_t ink) {
    const bool fill = ink >= 0;
    const uint8_t column_colour = ink_colour_byte(static_cast<uint8_t>(ink));
    const uint8_t row_colour = ink_colour_word(ink);
    if (dx != 0) scroll_axis(columns, std::abs(int{dx}), dx > 0, fill, column_colour, ink);
    if (dy != 0) scroll_axis(rows, std::abs(int{dy}), dy > 0, fill, row_colour, ink);
}
