#include "platform/text.h"

#include <bit>
#include <cstring>

#include "platform/display.h"
#include "platform/private/plane_access.h"

namespace {

constexpr int font_first_char = 32;
constexpr int font_last_char = 122;
constexpr int font_header_bytes = 2;
constexpr uint8_t text_mode_count = 4;
constexpr int narrow_advance = 4;
constexpr int narrow_advance_wide = 6;  // after 'm' and 'w'

// Plane bits (p0 | p1 << 1 | p2 << 2) that text modes 0..3 give a glyph pixel.
constexpr uint8_t text_mode_planes[text_mode_count] = {0b000, 0b101, 0b110, 0b111};

// A mode, an optional back mode (negative: none) and a font: how each
// character of a string or number is drawn.
struct Pen {
    uint8_t mode = 0;
    int back_mode = -1;
    const uint8_t* font = nullptr;
};

const uint8_t* glyph_rows(uint8_t ch, const uint8_t* font) {
    if (ch < font_first_char || ch > font_last_char) ch = '?';
    return font + font_header_bytes + (ch - font_first_char) * font[1];
}

// Byte of the top-left pixel of a glyph at (x, y); x >> 3 is floor(x / 8).
int glyph_index(int x, int y) {
    return 1023 - 16 * y - (x >> 3);
}

// A glyph at x on row y, and every one further right, lies past the planes.
bool past_planes(int x, int y) {
    return glyph_index(x, y) < 0;
}

// Plane bytes a text mode puts under a glyph's bits: 0xFF where it sets.
struct ModeFill {
    uint8_t plane[plane_count];
};

ModeFill mode_fill(uint8_t mode) {
    ModeFill fill = {};
    for (int p = 0; p < plane_count; ++p) {
        fill.plane[p] = (text_mode_planes[mode] >> p) & 1 ? 0xFF : 0x00;
    }
    return fill;
}

// Writes the glyph bits `bits` into byte `index` of each plane; an index
// outside the plane is skipped.
void glyph_bits_put(int index, uint8_t bits, const ModeFill& fill) {
    if (bits == 0 || index < 0 || index >= plane_bytes) return;
    plane_access::put_masked(index, bits, fill.plane);
}

// The little-endian word at byte `index` of a plane, as one load and store
// where the host is little-endian.
inline uint16_t plane_word(const uint8_t* plane, int index) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t word;
        std::memcpy(&word, plane + index, sizeof word);
        return word;
    } else {
        return plane_access::word_load(plane, index);
    }
}

inline void plane_word_set(uint8_t* plane, int index, uint16_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(plane + index, &word, sizeof word);
    } else {
        plane_access::word_store(plane, index, word);
    }
}

// Sets (or clears) the bits of the word at `index` of plane p.
template <bool set>
inline void plane_bits(int p, int index, uint16_t bits) {
    uint8_t* plane = display_planes[p];
    const uint16_t word = plane_word(plane, index);
    plane_word_set(plane, index, static_cast<uint16_t>(set ? word | bits : word & ~bits));
}

// A glyph wholly inside the planes, a row at a time, for the plane bits
// `planes` of its mode: a row's two bytes are one little-endian word at
// index - 1 (the left byte its upper half), so each plane takes one load,
// one or or and-not, and one store a row. With shift 0 the lower half of
// the bits is 0 and that byte stays as it was.
template <uint8_t planes>
void glyph_put_inside(int index, const uint8_t* rows, int height, int shift) {
    for (int r = 0; r < height; ++r, index -= 16) {
        const auto bits = static_cast<uint16_t>(rows[r] << (8 - shift));
        if (bits == 0) continue;
        plane_bits<(planes & 1) != 0>(0, index - 1, bits);
        plane_bits<(planes & 2) != 0>(1, index - 1, bits);
        plane_bits<(planes & 4) != 0>(2, index - 1, bits);
    }
}

void glyph_put(int x, int y, uint8_t ch, uint8_t mode, const uint8_t* font) {
    if (mode >= text_mode_count) return;
    const int height = font[1];
    int index = glyph_index(x, y);
    const int lowest = index - 16 * (height - 1) - 1;  // right byte of the last row
    if (index < 0 || lowest >= plane_bytes) return;
    const int shift = x & 7;
    const uint8_t* rows = glyph_rows(ch, font);
    if (index < plane_bytes && lowest >= 0) {
        static_assert(text_mode_count == 4);
        switch (mode) {
            case 0:
                glyph_put_inside<text_mode_planes[0]>(index, rows, height, shift);
                return;
            case 1:
                glyph_put_inside<text_mode_planes[1]>(index, rows, height, shift);
                return;
            case 2:
                glyph_put_inside<text_mode_planes[2]>(index, rows, height, shift);
                return;
            default:
                glyph_put_inside<text_mode_planes[3]>(index, rows, height, shift);
                return;
        }
    }
    const ModeFill fill = mode_fill(mode);
    for (int r = 0; r < height; ++r, index -= 16) {
        glyph_bits_put(index, static_cast<uint8_t>(rows[r] >> shift), fill);
        if (shift != 0)
            glyph_bits_put(index - 1, static_cast<uint8_t>(rows[r] << (8 - shift)), fill);
    }
}

void glyph_cell(int x, int y, uint8_t ch, const Pen& pen) {
    if (pen.back_mode >= 0) glyph_put(x, y, '#', static_cast<uint8_t>(pen.back_mode), pen.font);
    glyph_put(x, y, ch, pen.mode, pen.font);
}

void string_put(int x, int y, const char* text, const Pen& pen) {
    if (text == nullptr || pen.font == nullptr) return;
    const int advance = pen.font[0] + 1;
    for (; *text != '\0' && !past_planes(x, y); ++text, x += advance) {
        glyph_cell(x, y, static_cast<uint8_t>(*text), pen);
    }
}

// |value|, also for the most negative value.
uint32_t magnitude(int32_t value) {
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

void digits_put(int x, int y, int32_t value, int digits, const Pen& pen) {
    if (pen.font == nullptr) return;
    const int advance = pen.font[0] + 1;
    uint32_t rest = magnitude(value);
    for (int i = digits - 1; i >= 0; --i) {
        glyph_cell(x + i * advance, y, static_cast<uint8_t>('0' + rest % 10), pen);
        rest /= 10;
    }
}

}  // namespace

void glyph_draw(int16_t x, int16_t y, uint8_t ch, uint8_t mode, const uint8_t* font) {
    if (font != nullptr) glyph_put(x, y, ch, mode, font);
}

void glyph_draw_on(int16_t x, int16_t y, uint8_t ch, uint8_t mode, uint8_t back_mode,
                   const uint8_t* font) {
    if (font != nullptr) glyph_cell(x, y, ch, {mode, back_mode, font});
}

void text_draw(int16_t x, int16_t y, const char* text, uint8_t mode, const uint8_t* font) {
    string_put(x, y, text, {mode, -1, font});
}

void text_draw_narrow(int16_t x, int16_t y, const char* text, uint8_t mode, const uint8_t* font) {
    if (x < 0 || text == nullptr || font == nullptr) return;
    if (mode == 4) mode = 0;
    for (int at = x; *text != '\0' && !past_planes(at, y); ++text) {
        const auto ch = static_cast<uint8_t>(*text);
        glyph_put(at, y, ch, mode, font);
        at += (ch == 'm' || ch == 'w') ? narrow_advance_wide : narrow_advance;
    }
}

void text_draw_on(int16_t x, int16_t y, const char* text, uint8_t mode, uint8_t back_mode,
                  const uint8_t* font) {
    string_put(x, y, text, {mode, back_mode, font});
}

void number_draw(int16_t x, int16_t y, int32_t value, int16_t digits, uint8_t mode,
                 const uint8_t* font) {
    digits_put(x, y, value, digits, {mode, -1, font});
}

void number_draw_on(int16_t x, int16_t y, int32_t value, int16_t digits, uint8_t mode,
                    uint8_t back_mode, const uint8_t* font) {
    digits_put(x, y, value, digits, {mode, back_mode, font});
}

void number_draw_field(int16_t x, int16_t y, int32_t value, int16_t width, uint8_t mode,
                       const uint8_t* font) {
    const int w = width > number_field_max ? number_field_max : width;
    if (w <= 0) return;
    char field[number_field_max + 1] = {};
    uint32_t rest = magnitude(value);
    int blanks = 0;
    for (int i = w - 1; i >= 0; --i) {
        if (rest == 0 && i != w - 1) {
            field[i] = ' ';
            ++blanks;
        } else {
            field[i] = static_cast<char>('0' + rest % 10);
        }
        rest /= 10;
    }
    // Blanks are all leading; with none left the sign takes the leftmost digit.
    if (value < 0) field[blanks > 0 ? blanks - 1 : 0] = '-';
    text_draw(x, y, field, mode, font);
}
