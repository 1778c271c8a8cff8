// Shared helpers of the drawing tests: pixel bits as (p0, p1, p2), a known
// background, the checkerboard rule written out independently of the
// library, and sprite images built from pixel values as the bitmap encoder
// lays them out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/display.h"

namespace draw_test {

// Plane bits of one pixel packed as p0 | p1 << 1 | p2 << 2.
inline int bits_at(int x, int y) {
    const int i = plane_index(x, y);
    const uint8_t bit = plane_bit(x);
    return ((display_planes[0][i] & bit) ? 1 : 0) | ((display_planes[1][i] & bit) ? 2 : 0) |
           ((display_planes[2][i] & bit) ? 4 : 0);
}

inline void set_bits_at(int x, int y, int bits) {
    const int i = plane_index(x, y);
    const uint8_t bit = plane_bit(x);
    for (int p = 0; p < plane_count; ++p) {
        if ((bits >> p) & 1) {
            display_planes[p][i] |= bit;
        } else {
            display_planes[p][i] &= static_cast<uint8_t>(~bit);
        }
    }
}

inline int level_of(int bits) {
    return (bits & 1) + ((bits >> 1) & 1) * 2 + ((bits >> 2) & 1);
}

constexpr int bits(int p0, int p1, int p2) {
    return p0 | p1 << 1 | p2 << 2;
}

// The checkerboard rule: plane bits of colours 0..4 at parity (x + y) mod 2.
constexpr int checker[5][2] = {
    {bits(0, 0, 0), bits(0, 0, 0)}, {bits(0, 0, 1), bits(1, 0, 0)}, {bits(0, 1, 0), bits(1, 0, 1)},
    {bits(0, 1, 1), bits(1, 1, 0)}, {bits(1, 1, 1), bits(1, 1, 1)},
};

inline void clear_planes() {
    std::memset(display_planes, 0, sizeof display_planes);
}

// Random plane bytes, so that a span or sprite touching a pixel it should
// leave alone shows.
inline void random_planes(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& plane : display_planes) {
        for (auto& byte : plane) byte = static_cast<uint8_t>(rng());
    }
}

struct Planes {
    uint8_t bytes[plane_count][plane_bytes];
};

inline Planes snapshot() {
    Planes p;
    std::memcpy(p.bytes, display_planes, sizeof p.bytes);
    return p;
}

inline bool planes_equal(const Planes& p) {
    return std::memcmp(p.bytes, display_planes, sizeof p.bytes) == 0;
}

// Pixel values as the bitmap encoder takes them: 0 white, 1 grey, 2 dark
// grey, 3 black, 99 light grey, anything else transparent.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<int> values;  // row-major
    int at(int c, int r) const { return c < width ? values[r * width + c] : 4; }
};

// (M, A, B) of a pixel value at image parity (column + row) mod 2.
inline void encode_pixel(int value, int parity, int& m, int& a, int& b) {
    m = a = b = 0;
    switch (value) {
        case 0:
            m = 1;
            break;
        case 1:
            parity ? (b = 1) : (m = a = 1);
            break;
        case 2:
            parity ? (a = 1) : (m = a = b = 1);
            break;
        case 3:
            a = b = 1;
            break;
        case 99:
            m = b = 1;
            break;
        default:
            break;
    }
}

// The encoder's layout: hot spot (0, 0), the total width in the first strip
// width byte, 16 in further wide strips, 8 in a final narrow one, a 0 byte
// after the last strip. Width 1..127.
inline std::vector<uint8_t> encode_image(const PixelImage& img) {
    std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(img.height)};
    const int rounded = (img.width + 7) / 8 * 8;
    const int wide_strips = rounded / 16;
    const bool narrow = rounded % 16 != 0;
    const int strips = wide_strips + (narrow ? 1 : 0);
    for (int s = 0; s < strips; ++s) {
        const bool wide = s < wide_strips;
        out.push_back(static_cast<uint8_t>(s == 0 ? img.width : (wide ? 16 : 8)));
        const int columns = wide ? 16 : 8;
        for (int r = 0; r < img.height; ++r) {
            unsigned m = 0, a = 0, b = 0;
            for (int i = 0; i < columns; ++i) {
                const int c = s * 16 + i;
                int pm, pa, pb;
                encode_pixel(img.at(c, r), (c + r) & 1, pm, pa, pb);
                const unsigned bit = 1u << (columns - 1 - i);
                m |= pm ? bit : 0;
                a |= pa ? bit : 0;
                b |= pb ? bit : 0;
            }
            if (wide) {
                for (unsigned word : {m, a, b}) {
                    out.push_back(static_cast<uint8_t>(word));
                    out.push_back(static_cast<uint8_t>(word >> 8));
                }
            } else {
                out.push_back(static_cast<uint8_t>(a));
                out.push_back(static_cast<uint8_t>(b));
                out.push_back(static_cast<uint8_t>(m));
            }
        }
    }
    out.push_back(0);
    return out;
}

inline PixelImage solid_image(int width, int height, int value) {
    return {width, height, std::vector<int>(static_cast<size_t>(width * height), value)};
}

// Reference sprite drawing, one pixel at a time, straight from the image
// layout: every image pixel goes to (left + column, top + row). The clipped
// modes draw only the pixels on the screen; the unclipped ones draw every
// pixel whose byte lies inside the plane, where the byte layout puts it.
inline void reference_sprite(int x, uint8_t y, const std::vector<uint8_t>& image, int mode) {
    if (mode > 3) return;
    const bool clipped = mode < 2, cover = mode == 0 || mode == 2;
    const auto top8 = static_cast<uint8_t>(y - image[1]);
    const int top = clipped ? static_cast<int8_t>(top8) : top8;
    const int h = image[2];
    auto left = static_cast<int16_t>(x - static_cast<int8_t>(image[0]));
    size_t pos = 3;
    for (;;) {
        const uint8_t width_byte = image[pos++];
        if (width_byte == 0) return;
        const bool wide = static_cast<int8_t>(width_byte) > 8;
        const int columns = wide ? 16 : 8;
        for (int r = 0; r < h; ++r) {
            const uint8_t* row = &image[pos + static_cast<size_t>(r * (wide ? 6 : 3))];
            const unsigned m = wide ? unsigned(row[0] | row[1] << 8) : row[2];
            const unsigned a = wide ? unsigned(row[2] | row[3] << 8) : row[0];
            const unsigned b = wide ? unsigned(row[4] | row[5] << 8) : row[1];
            for (int c = 0; c < columns; ++c) {
                const unsigned bit = 1u << (columns - 1 - c);
                const int pm = (m & bit) != 0, pa = (a & bit) != 0, pb = (b & bit) != 0;
                if (!(pm || pa || pb)) continue;
                const int sx = left + c, sy = top + r;
                if (clipped && (sx < 0 || sx > 127 || sy < 0 || sy > 63)) continue;
                const int column_byte = sx >= 0 ? sx / 8 : -((-sx + 7) / 8);
                const int index = 1023 - 16 * sy - column_byte;
                if (index < 0 || index >= plane_bytes) continue;
                const auto screen_bit = static_cast<uint8_t>(0x80 >> (sx - column_byte * 8));
                const int value[3] = {(pa || pb) && !pm, pa, pb};
                for (int p = 0; p < 3; ++p) {
                    uint8_t& byte = display_planes[p][index];
                    if (cover) byte &= static_cast<uint8_t>(~screen_bit);
                    if (value[p]) byte |= screen_bit;
                }
            }
        }
        if (!wide) return;
        pos += static_cast<size_t>(6 * h);
        left = static_cast<int16_t>(left + 16);
    }
}

}  // namespace draw_test
