#include "lang/data_section.h"

#include <cstring>

#include "lang/char_codes.h"
#include "lang/error_report.h"
#include "lang/heap.h"
#include "lang/private/front_end.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"

namespace {
struct MaskBits {
    uint8_t m, a, b;
};

// (M, A, B) of a pixel value at an image position of the given parity.
MaskBits pixel_bits(uint8_t value, bool odd) {
    switch (value) {
        case PIXEL_WHITE:
            return {1, 0, 0};
        case PIXEL_GREY:
            return odd ? MaskBits{0, 0, 1} : MaskBits{1, 1, 0};
        case PIXEL_DARK_GREY:
            return odd ? MaskBits{0, 1, 0} : MaskBits{1, 1, 1};
        case PIXEL_BLACK:
            return {0, 1, 1};
        case PIXEL_LIGHT_GREY:
            return {1, 0, 1};
        default:
            return {0, 0, 0};
    }
}

// One row of one strip: columns x0 .. x0 + columns - 1, the leftmost in the
// highest bit.
void strip_row(const uint8_t* pixels, int width, int row, int x0, int columns, uint32_t* m,
               uint32_t* a, uint32_t* b) {
    *m = *a = *b = 0;
    for (int j = 0; j < columns; ++j) {
        int x = x0 + j;
        uint8_t value = x < width ? pixels[row * width + x] : PIXEL_TRANSPARENT;
        MaskBits bits = pixel_bits(value, (row + x) % 2 != 0);
        uint32_t bit = 1u << (columns - 1 - j);
        if (bits.m) *m |= bit;
        if (bits.a) *a |= bit;
        if (bits.b) *b |= bit;
    }
}

uint8_t* put_word(uint8_t* at, uint32_t word) {
    at[0] = static_cast<uint8_t>(word);
    at[1] = static_cast<uint8_t>(word >> 8);
    return at + 2;
}

const char* bitm_text = "BITM";

// Reads one plane line of `count` bytes into plane, then its line end.
uint32_t read_plane(uint32_t pos, int count, uint8_t* plane, uint16_t* out, uint16_t* line) {
    for (int i = 0; i < count; ++i) {
        plane[i] = hex_byte(source_at(pos), source_at(pos + 1));
        pos += 2;
    }
    front_end_pos = pos;
    if (!is_line_end(source_at(pos))) report_error(bitm_text, "bad bmp format!", *line);
    token_put(out, TOKEN_LINE_END, *line);
    ++*line;
    return pos + 1;
}

uint8_t plane_pixel(const uint8_t* g, const uint8_t* d, const uint8_t* t, int side, int row,
                    int column) {
    int byte = row * (side / 8) + column / 8;
    uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
    if (t[byte] & bit) return PIXEL_TRANSPARENT;
    bool grey = (g[byte] & bit) != 0;
    bool dark = (d[byte] & bit) != 0;
    if (grey && dark) return PIXEL_BLACK;
    if (grey) return PIXEL_GREY;
    if (dark) return PIXEL_DARK_GREY;
    return PIXEL_WHITE;
}

// A "#BITM" header at pos and its three plane lines; returns the position
// after the last plane's line end.
uint32_t parse_bitmap(uint32_t pos, uint16_t* out, uint16_t* line,
                      const char (*names)[name_entry_bytes], int name_count) {
    pos += 6;
    front_end_pos = pos;
    if (source_at(pos) != '[')
        report_error(bitm_text, "bmp name has to start with '[' char.", *line);
    char name[name_entry_bytes] = {};
    int length = read_name(pos + 1, name, name_chars_max);
    int k = -1;
    for (int i = 0; i < name_count && i < bitmap_capacity && k < 0; ++i) {
        if (length > 0 && name_equal(names[i], name)) k = i;
    }
    // The first pass declared every "[" name; this only guards the table.
    if (k < 0) report_error("[", "Bad bmp name! Up to 5 letters only.", *line);
    pos += 1 + static_cast<uint32_t>(length) + 1;
    int side = source_at(pos) == '8' ? 8 : 16;
    uint32_t bytes = side == 8 ? bitmap_8_bytes : bitmap_16_bytes;
    heap_free(bitmaps[k]);
    bitmaps[k] = nullptr;
    uint8_t* image = heap_alloc(bytes);
    if (image == nullptr)
        report_error(bitm_text, "Out of memory! Try to make smaller array.", *line);
    std::memset(image, 0, bytes);
    bitmaps[k] = image;
    token_put(out, TOKEN_LINE_END, *line);
    ++*line;
    pos += 2;

    int plane_length = side * side / 8;
    uint8_t g[32] = {}, d[32] = {}, t[32] = {};
    pos = read_plane(pos, plane_length, g, out, line);
    pos = read_plane(pos, plane_length, d, out, line);
    pos = read_plane(pos, plane_length, t, out, line);
    uint8_t pixels[16 * 16] = {};
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            pixels[row * side + column] = plane_pixel(g, d, t, side, row, column);
        }
    }
    sprite_encode(pixels, static_cast<uint8_t>(side), static_cast<uint8_t>(side), image);
    return pos;
}
}  // namespace

uint8_t hex_byte(uint8_t high_digit, uint8_t low_digit) {
    auto digit = [](uint8_t c) { return c <= '9' ? c - 48 : c - 55; };
    return static_cast<uint8_t>(digit(high_digit) * 16 + digit(low_digit));
}

uint32_t sprite_image_bytes(uint8_t width, uint8_t height) {
    if (width == 0) return 4;
    uint32_t size = 3;
    for (int remaining = width; remaining > 0; remaining -= 16) {
        if (remaining > 8) {
            size += 6u * height + 1;
        } else {
            size += 3u * height + 1;
            break;
        }
    }
    return size + 1;
}

uint32_t sprite_encode(const uint8_t* pixels, uint8_t width, uint8_t height, uint8_t* image) {
    image[0] = 0;
    image[1] = 0;
    image[2] = height;
    image[3] = width <= 127 ? width : 16;
    if (width == 0) return 4;
    uint8_t* at = image + 4;
    for (int x0 = 0; x0 < width; x0 += 16) {
        bool wide = width - x0 > 8;
        if (x0 > 0) *at++ = wide ? 16 : 8;
        for (int row = 0; row < height; ++row) {
            uint32_t m, a, b;
            strip_row(pixels, width, row, x0, wide ? 16 : 8, &m, &a, &b);
            if (wide) {
                at = put_word(put_word(put_word(at, m), a), b);
            } else {
                at[0] = static_cast<uint8_t>(a);
                at[1] = static_cast<uint8_t>(b);
                at[2] = static_cast<uint8_t>(m);
                at += 3;
            }
        }
        if (!wide) break;
    }
    *at++ = 0;
    return static_cast<uint32_t>(at - image);
}

uint32_t parse_data_section(uint32_t pos, uint16_t* output_position, uint16_t* line,
                            const char (*names)[name_entry_bytes], int name_count) {
    // The 255 of the DATA line stands for its line end. When the separator
    // was something else, the rest of the line is read as the section's
    // first line, and its line end writes the 255.
    if (pos > 0 && is_line_end(source_at(pos - 1))) {
        token_put(output_position, TOKEN_LINE_END, *line);
        ++*line;
    }
    for (;;) {
        while (is_line_end(source_at(pos))) {
            token_put(output_position, TOKEN_LINE_END, *line);
            ++*line;
            ++pos;
        }
        front_end_pos = pos;
        if (source_has(pos, "#BITM")) {
            pos = parse_bitmap(pos, output_position, line, names, name_count);
            if (pos >= source_length) report_error("DATA", "out of file! Probably no #DEND", 1);
        } else if (source_has(pos, "#DEND")) {
            // Likewise the DEND line's: the caller passes over the character
            // after the keyword and tokenizes the rest of the line, whose
            // line end then writes the 255.
            if (is_line_end(source_at(pos + 5))) {
                token_put(output_position, TOKEN_LINE_END, *line);
                ++*line;
            }
            return pos + 5;
        } else {
            report_error("DATA", "bad DATA section!", *line);
        }
    }
}
