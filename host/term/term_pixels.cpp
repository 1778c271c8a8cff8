// The picture as real pixels, each screen pixel a square of term.scale
// pixels so that it stays sharp:
//
//   kitty: one RGB image (f=24), zlib-compressed (o=z), base64 in chunks of
//     4096 bytes, sent with its id and placement (a=T, i, p=1) so that each
//     picture replaces the last; no answers (q=2) and the cursor left where
//     it is (C=1), so nothing scrolls.
//   sixel: one image of the palette's five colours in registers 0-4 and
//     square pixels ("1;1), each six-row band a run-length coded row per
//     colour that the band has.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/term/private/term_state.h"

namespace term_state {

namespace {

constexpr size_t kitty_chunk_bytes = 4096;

std::string base64(const unsigned char* data, size_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) group |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) group |= data[i + 2];
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += i + 1 < size ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < size ? digits[group & 63] : '=';
    }
    return out;
}

// A sixel run: `count` columns of the six-bit `bits`.
void append_run(std::string& out, int count, int bits) {
    char sixel = static_cast<char>('?' + bits);
    if (count > 3) {
        out += '!' + std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

int percent(int value) {
    return (value * 100 + 127) / 255;
}

}  // namespace

std::string kitty_picture(const uint8_t levels[screen_height][screen_width],
                          const ShadeColour* colours) {
    int scale = term.scale;
    int width = screen_width * scale;
    int height = screen_height * scale;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    unsigned char* at = rgb.data();
    for (int y = 0; y < height; ++y) {
        if (y % scale != 0) {
            // The row above again.
            std::copy(at - width * 3, at, at);
            at += width * 3;
            continue;
        }
        for (int x = 0; x < screen_width; ++x) {
            const ShadeColour& c = colours[levels[y / scale][x]];
            for (int i = 0; i < scale; ++i) {
                *at++ = c.r;
                *at++ = c.g;
                *at++ = c.b;
            }
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), 1) !=
        Z_OK) {
        return "";
    }
    std::string data = base64(packed.data(), packed_size);
    std::string out;
    char head[96];
    std::snprintf(head, sizeof head, "a=T,f=24,o=z,s=%d,v=%d,i=%d,p=1,C=1,q=2,", width, height,
                  kitty_image_id);
    for (size_t from = 0; from < data.size(); from += kitty_chunk_bytes) {
        bool last = from + kitty_chunk_bytes >= data.size();
        out += "\x1b_G";
        if (from == 0) out += head;
        out += last ? "m=0;" : "m=1;";
        out.append(data, from, kitty_chunk_bytes);
        out += "\x1b\\";
    }
    return out;
}

std::string sixel_picture(const uint8_t levels[screen_height][screen_width],
                          const ShadeColour* colours) {
    int scale = term.scale;
    int width = screen_width * scale;
    int height = screen_height * scale;
    // Pixels left 0 keep what is under them (P2 = 1): every one is set.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (int level = 0; level < shade_levels; ++level) {
        const ShadeColour& c = colours[level];
        char define[48];
        std::snprintf(define, sizeof define, "#%d;2;%d;%d;%d", level, percent(c.r), percent(c.g),
                      percent(c.b));
        out += define;
    }
    for (int band = 0; band < height; band += 6) {
        // Each screen pixel's six bits in the band, for each level.
        uint8_t bits[shade_levels][screen_width] = {};
        bool present[shade_levels] = {};
        for (int row = 0; row < 6 && band + row < height; ++row) {
            int y = (band + row) / scale;
            for (int x = 0; x < screen_width; ++x) {
                int level = levels[y][x];
                bits[level][x] = static_cast<uint8_t>(bits[level][x] | (1 << row));
                present[level] = true;
            }
        }
        bool first = true;
        for (int level = 0; level < shade_levels; ++level) {
            if (!present[level]) continue;
            if (!first) out += '$';
            first = false;
            out += '#' + std::to_string(level);
            // Runs over the scaled columns; the trailing empty run is left out.
            int run_bits = bits[level][0];
            int run = 0;
            int last_set = screen_width - 1;
            while (last_set >= 0 && bits[level][last_set] == 0) --last_set;
            for (int x = 0; x <= last_set; ++x) {
                if (bits[level][x] != run_bits) {
                    append_run(out, run, run_bits);
                    run_bits = bits[level][x];
                    run = 0;
                }
                run += scale;
            }
            if (run > 0) append_run(out, run, run_bits);
        }
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace term_state
