#include "platform/draw.h"

#include <algorithm>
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

void plane_rotate_right(uint8_t* plane) {
    for (int row = 0; row < plane_bytes; row += 16) {
        // Column 127 (bit 0 of the row's lowest word) comes back at column 0.
        uint16_t carry = plane[row] & 1;
        for (int index = row + 14; index >= row; index -= 2) {
            const uint16_t word = word_load(plane, index);
            word_store(plane, index, static_cast<uint16_t>(word >> 1 | carry << 15));
            carry = word & 1;
        }
    }
}

void plane_rotate_left(uint8_t* plane) {
    for (int row = 0; row < plane_bytes; row += 16) {
        // Column 0 (bit 7 of the row's highest byte) comes back at column 127.
        uint16_t carry = plane[row + 15] >> 7;
        for (int index = row; index < row + 16; index += 2) {
            const uint16_t word = word_load(plane, index);
            word_store(plane, index, static_cast<uint16_t>(word << 1 | carry));
            carry = word >> 15;
        }
    }
}

void plane_shift_down(uint8_t* plane) {
    uint8_t bottom[16];
    std::memcpy(bottom, plane, 16);  // row 63
    std::memmove(plane, plane + 16, plane_bytes - 16);
    std::memcpy(plane + plane_bytes - 16, bottom, 16);  // becomes row 0
}

void plane_shift_up(uint8_t* plane) {
    uint8_t top[16];
    std::memcpy(top, plane + plane_bytes - 16, 16);  // row 0
    std::memmove(plane + 16, plane, plane_bytes - 16);
    std::memcpy(plane, top, 16);  // becomes row 63
}

namespace {

// How many single steps leave the same picture as `steps` of them, so that
// huge scroll distances cost no more than a few turns. Wrapping repeats
// after one full turn (`turn` lines); a fill that inverts repeats after two
// (each line is inverted once per turn); any other fill has replaced every
// line after one turn, and further steps bring in the same fill again.
int needed_steps(int steps, int turn, bool fill, uint8_t colour) {
    if (!fill || colour > COLOUR_INVERT) return steps % turn;
    if (colour == COLOUR_INVERT) return steps % (2 * turn);
    return std::min(steps, turn);
}

void scroll_steps(int steps, void (*move)(uint8_t*), void (*fill)(int16_t), int16_t ink) {
    for (int i = 0; i < steps; ++i) {
        for (int p = 0; p < plane_count; ++p) move(display_planes[p]);
        if (ink >= 0) fill(ink);
    }
}

void fill_left(int16_t ink) {
    vline(0, 0, 63, static_cast<uint8_t>(ink));
}
void fill_right(int16_t ink) {
    vline(127, 0, 63, static_cast<uint8_t>(ink));
}
void fill_top(int16_t ink) {
    hline(0, 0, 127, ink);
}
void fill_bottom(int16_t ink) {
    hline(0, 63, 127, ink);
}

}  // namespace

void screen_scroll(int16_t dx, int16_t dy, int16_t ink) {
    const bool fill = ink >= 0;
    const uint8_t column_colour = ink_colour_byte(static_cast<uint8_t>(ink));
    const uint8_t row_colour = ink_colour_word(ink);
    if (dx > 0) {
        scroll_steps(needed_steps(dx, screen_width, fill, column_colour), plane_rotate_right,
                     fill_left, ink);
    } else if (dx < 0) {
        scroll_steps(needed_steps(-int{dx}, screen_width, fill, column_colour), plane_rotate_left,
                     fill_right, ink);
    }
    if (dy > 0) {
        scroll_steps(needed_steps(dy, screen_height, fill, row_colour), plane_shift_down, fill_top,
                     ink);
    } else if (dy < 0) {
        scroll_steps(needed_steps(-int{dy}, screen_height, fill, row_colour), plane_shift_up,
                     fill_bottom, ink);
    }
}
