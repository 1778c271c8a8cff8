// Every drawing operation with random, also wildly off-screen, arguments:
// the raw operations and sprites must equal a pixel-at-a-time model (so no
// byte of another plane or row is touched), the caller layer must ignore
// what it is written to ignore, and nothing beside the planes may change.
// The sanitizer build catches any index outside the plane arrays.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "platform/draw.h"
#include "platform/machine.h"
#include "platform/private/sprite_vectors.h"
#include "tests/platform/draw_fixture.h"

using namespace draw_test;

namespace {

struct Rng {
    std::mt19937 engine;
    explicit Rng(uint32_t seed) : engine(seed) {}
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    // Mostly near the screen, sometimes anywhere in 16 bits.
    int16_t coordinate() {
        switch (range(0, 3)) {
            case 0:
                return static_cast<int16_t>(range(-32768, 32767));
            case 1:
                return static_cast<int16_t>(range(-300, 300));
            default:
                return static_cast<int16_t>(range(-20, 147));
        }
    }
    uint8_t byte() { return static_cast<uint8_t>(range(0, 255)); }
};

// The raw operations pixel by pixel: what lies on the screen is drawn, the
// rest ignored.
void model_pixel(int x, int y, int colour, bool column) {
    if (x < 0 || x > 127 || y < 0 || y > 63 || colour > 5) return;
    const int old = bits_at(x, y);
    if (colour == 5) {
        set_bits_at(x, y, old ^ 7);
    } else {
        set_bits_at(x, y, checker[colour][((x + y) & 1) ^ (column ? 1 : 0)]);
    }
}

void model_pixel_put(int x, int y, int colour) {
    if (x < 0 || x > 127 || y < 0 || y > 63 || colour > 5) return;
    if (colour < 5) {
        set_bits_at(x, y, checker[colour][(x + y) & 1]);
        return;
    }
    const int b = bits_at(x, y);
    const bool p0 = b & 1, p1 = b & 2, p2 = b & 4;
    set_bits_at(x, y, bits(!p0, !(p1 && p2), !p1 || (!p0 && p2)));
}

// A well-formed image of random content: random hot spot, height, strip
// width bytes (narrow or wide, any value) and row bytes.
std::vector<uint8_t> random_image(Rng& rng) {
    const int height = rng.range(0, 3) == 0 ? rng.range(0, 255) : rng.range(0, 20);
    std::vector<uint8_t> image = {rng.byte(), rng.byte(), static_cast<uint8_t>(height)};
    const int strips = rng.range(1, 12);
    for (int s = 0; s < strips; ++s) {
        const bool wide = rng.range(0, 2) != 0;
        const int width =
            wide ? rng.range(9, 127) : (rng.range(0, 1) ? rng.range(1, 8) : rng.range(128, 255));
        image.push_back(static_cast<uint8_t>(width));
        for (int i = 0; i < height * (wide ? 6 : 3); ++i) image.push_back(rng.byte());
        if (!wide) break;
    }
    image.push_back(0);
    return image;
}

TEST(DrawRandom, RawOperationsAndSpritesMatchThePixelModel) {
    Rng rng(20240601);
    for (int round = 0; round < 3000; ++round) {
        random_planes(static_cast<uint32_t>(round));
        const int op = rng.range(0, 3);
        const int16_t a = rng.coordinate(), b = rng.coordinate(), c = rng.coordinate();
        const uint8_t colour = static_cast<uint8_t>(rng.range(0, 7));
        SCOPED_TRACE(testing::Message() << "round " << round << " op " << op << " args " << a << ","
                                        << b << "," << c << " colour " << int{colour});
        std::vector<uint8_t> image;
        const uint8_t mode = static_cast<uint8_t>(rng.range(0, 4));
        if (op == 3) image = random_image(rng);
        switch (op) {
            case 0:
                model_pixel_put(a, b, colour);
                break;
            case 1:
                for (int y = std::max<int>(b, -1); y <= std::min<int>(c, 64); ++y) {
                    model_pixel(a, y, colour, true);
                }
                break;
            case 2:
                for (int x = std::max<int>(a, -1); x <= std::min<int>(b, 128); ++x) {
                    model_pixel(x, c, colour, false);
                }
                break;
            default:
                reference_sprite(a, static_cast<uint8_t>(b), image, mode);
                break;
        }
        const Planes expected = snapshot();
        random_planes(static_cast<uint32_t>(round));
        switch (op) {
            case 0:
                pixel_put(a, b, colour);
                break;
            case 1:
                vspan_put(a, b, c, colour);
                break;
            case 2:
                hspan_put(a, b, c, colour);
                break;
            default:
                sprite_draw(a, static_cast<uint8_t>(b), image.data(), mode);
                break;
        }
        ASSERT_TRUE(planes_equal(expected));
    }
}

// Sprites at and around the screen's edges, drawn by the plain row loop and
// (where the processor has them) two rows at a time by vectors: both equal
// the pixel model, strip by strip, row by row, byte for byte.
TEST(DrawRandom, SpritesMatchThePixelModelOnEitherRowPath) {
    const bool vectors = sprite_vectors;
    for (const bool use_vectors : {false, true}) {
        if (use_vectors && !vectors) continue;
        sprite_vectors = use_vectors;
        Rng rng(use_vectors ? 515 : 616);
        for (int round = 0; round < 4000; ++round) {
            // Small heights, so that odd and even row counts, the last
            // pair and the first rows cut off at the top all come up.
            std::vector<uint8_t> image = random_image(rng);
            image[2] = static_cast<uint8_t>(std::min<int>(image[2], rng.range(0, 40)));
            image = [&] {
                // Rebuild the strips for the new height so the image ends
                // exactly where its last row does.
                Rng shape(static_cast<uint32_t>(round));
                std::vector<uint8_t> out = {image[0], image[1], image[2]};
                const int strips = shape.range(1, 3);
                for (int s = 0; s < strips; ++s) {
                    const bool wide = shape.range(0, 2) != 0;
                    out.push_back(wide ? 16 : 8);
                    for (int i = 0; i < image[2] * (wide ? 6 : 3); ++i) out.push_back(rng.byte());
                    if (!wide) break;
                }
                out.push_back(0);
                return out;
            }();
            const auto x =
                static_cast<int16_t>(rng.range(-40, 160) + static_cast<int8_t>(image[0]));
            const auto y = static_cast<uint8_t>(rng.range(-40, 100) + image[1]);
            const auto mode = static_cast<uint8_t>(rng.range(0, 3));
            SCOPED_TRACE(testing::Message()
                         << (use_vectors ? "vectors" : "rows") << " round " << round << " at " << x
                         << "," << int{y} << " mode " << int{mode} << " height " << int{image[2]});
            random_planes(static_cast<uint32_t>(round));
            reference_sprite(x, y, image, mode);
            const Planes expected = snapshot();
            random_planes(static_cast<uint32_t>(round));
            sprite_draw(x, y, image.data(), mode);
            ASSERT_TRUE(planes_equal(expected));
        }
    }
    sprite_vectors = vectors;
}

// An image whose last byte is the last of its memory, a page no one may
// read right after it: neither row path reads past what it draws, for every
// height, width, row parity and cut at the screen's edges.
TEST(DrawRandom, SpritesReadNothingPastTheirImage) {
    const long page = sysconf(_SC_PAGESIZE);
    void* mapped = mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* const memory = static_cast<uint8_t*>(mapped);
    ASSERT_EQ(mprotect(memory + page, static_cast<size_t>(page), PROT_NONE), 0);
    const bool vectors = sprite_vectors;
    Rng rng(99);
    for (const bool wide : {false, true}) {
        for (int height = 1; height <= 9; ++height) {
            std::vector<uint8_t> image = {0, 0, static_cast<uint8_t>(height)};
            image.push_back(wide ? 16 : 8);
            for (int i = 0; i < height * (wide ? 6 : 3); ++i) image.push_back(rng.byte());
            image.push_back(0);
            uint8_t* const at = memory + page - static_cast<long>(image.size());
            std::memcpy(at, image.data(), image.size());
            for (const int x : {-15, -9, -7, -1, 0, 3, 57, 112, 113, 120, 121, 127}) {
                for (const int y : {-8, -3, -1, 0, 1, 2, 31, 54, 55, 60, 61, 62, 63}) {
                    for (const uint8_t mode : {SPRITE_COVER, SPRITE_MERGE}) {
                        SCOPED_TRACE(testing::Message() << "height " << height << " at " << x << ","
                                                        << y << " wide " << wide);
                        random_planes(static_cast<uint32_t>(x * 64 + y));
                        sprite_vectors = false;
                        sprite_draw(static_cast<int16_t>(x), static_cast<uint8_t>(y), at, mode);
                        const Planes rows = snapshot();
                        random_planes(static_cast<uint32_t>(x * 64 + y));
                        sprite_vectors = vectors;
                        sprite_draw(static_cast<int16_t>(x), static_cast<uint8_t>(y), at, mode);
                        ASSERT_TRUE(planes_equal(rows));
                    }
                }
            }
        }
    }
    sprite_vectors = vectors;
    munmap(mapped, static_cast<size_t>(2 * page));
}

TEST(DrawRandom, CallerLayerStaysInsideThePlanes) {
    Rng rng(77);
    static uint8_t ram_before[ram_bytes];
    std::memcpy(ram_before, machine_ram, ram_bytes);
    static uint8_t visible_before[plane_count][plane_bytes];
    std::memcpy(visible_before, visible_planes, sizeof visible_before);
    random_planes(1);
    for (int round = 0; round < 20000; ++round) {
        const int16_t x1 = rng.coordinate(), y1 = rng.coordinate();
        const int16_t x2 = rng.coordinate(), y2 = rng.coordinate();
        const auto ink =
            static_cast<int16_t>(rng.range(0, 3) ? rng.range(-2, 6) : rng.range(-32768, 32767));
        const bool all_on =
            x1 >= 0 && x1 < 128 && x2 >= 0 && x2 < 128 && y1 >= 0 && y1 < 64 && y2 >= 0 && y2 < 64;
        const Planes before = snapshot();
        switch (rng.range(0, 7)) {
            case 0:
                plot(x1, y1, static_cast<uint8_t>(ink));
                if (x1 < 0 || x1 > 127 || y1 < 0 || y1 > 63) {
                    ASSERT_TRUE(planes_equal(before));
                }
                break;
            case 1:
                vline(x1, y1, y2, static_cast<uint8_t>(ink));
                break;
            case 2:
                hline(x1, y1, x2, ink);
                break;
            case 3:
                line(x1, y1, x2, y2, static_cast<uint8_t>(ink));
                if (!all_on) {
                    ASSERT_TRUE(planes_equal(before));
                }
                break;
            case 4:
                box(x1, y1, x2, y2, static_cast<uint8_t>(ink));
                if (!all_on) {
                    ASSERT_TRUE(planes_equal(before));
                }
                break;
            case 5:
                box_fill(x1, y1, x2, y2, static_cast<uint8_t>(ink));
                if (!all_on) {
                    ASSERT_TRUE(planes_equal(before));
                }
                break;
            case 6:
                screen_scroll(static_cast<int16_t>(rng.range(-300, 300)),
                              static_cast<int16_t>(rng.range(-300, 300)), ink);
                break;
            default:
                EXPECT_LE(point(x1, y1), 3);
                EXPECT_LE(pixel_level(x1, y1), 4);
                break;
        }
    }
    EXPECT_EQ(std::memcmp(ram_before, machine_ram, ram_bytes), 0);
    EXPECT_EQ(std::memcmp(visible_before, visible_planes, sizeof visible_before), 0);
}

}  // namespace
