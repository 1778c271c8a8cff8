// The drawing hot path: spans, lines, sprites and showing a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/draw.h"

namespace {

// A sprite image in the encoder's layout: w x h of dark grey over a grey
// checker (one wide strip per 16 columns, a narrow one for a last 8).
std::vector<uint8_t> bench_image(int width, int height) {
    std::vector<uint8_t> image = {0, 0, static_cast<uint8_t>(height)};
    const int strips = (width + 15) / 16;
    for (int s = 0; s < strips; ++s) {
        const bool wide = width - s * 16 > 8;
        image.push_back(static_cast<uint8_t>(s == 0 ? width : (wide ? 16 : 8)));
        for (int r = 0; r < height; ++r) {
            const uint16_t m = r & 1 ? 0xAAAA : 0x5555, a = 0xFFFF, b = 0x0FF0;
            if (wide) {
                for (uint16_t word : {m, a, b}) {
                    image.push_back(static_cast<uint8_t>(word));
                    image.push_back(static_cast<uint8_t>(word >> 8));
                }
            } else {
                image.insert(image.end(), {static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                                           static_cast<uint8_t>(m)});
            }
        }
    }
    image.push_back(0);
    return image;
}

void BM_hspan_short(benchmark::State& state) {
    int16_t y = 0;
    for (auto _ : state) {
        hspan_put(5, 10, y, COLOUR_GREY);
        y = static_cast<int16_t>((y + 1) & 63);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_hspan_short);

void BM_hspan_long(benchmark::State& state) {
    int16_t y = 0;
    for (auto _ : state) {
        hspan_put(3, 124, y, COLOUR_DARK_GREY);
        y = static_cast<int16_t>((y + 1) & 63);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_hspan_long);

void BM_line(benchmark::State& state) {
    for (auto _ : state) {
        line(0, 63, 127, 0, 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_line);

void BM_sprite(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const bool clipped = state.range(1) != 0;
    const std::vector<uint8_t> image = bench_image(size, size);
    // Unclipped sprites sit wholly on the screen; clipped ones straddle the
    // left and bottom edges, so the clipping work is measured too.
    const int16_t x = clipped ? static_cast<int16_t>(-size / 2) : 37;
    const uint8_t y = clipped ? static_cast<uint8_t>(64 - size / 2) : 21;
    const uint8_t mode = clipped ? SPRITE_COVER : SPRITE_COVER_UNCLIPPED;
    for (auto _ : state) {
        sprite_draw(x, y, image.data(), mode);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_sprite)->ArgNames({"size", "clipped"})->ArgsProduct({{8, 16}, {0, 1}});

void BM_sprite_cover_on_screen(benchmark::State& state) {
    const std::vector<uint8_t> image = bench_image(16, 16);
    for (auto _ : state) {
        sprite_draw(37, 21, image.data(), SPRITE_COVER);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_sprite_cover_on_screen);

void BM_screen_show(benchmark::State& state) {
    std::memset(display_planes, 0x5A, sizeof display_planes);
    for (auto _ : state) {
        screen_show();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_screen_show);

// #SHFT: a distance of any size should cost about what one step does.
// Arguments: columns, rows, ink (-1 wraps, 2 fills grey, 4 inverts).
void BM_screen_scroll(benchmark::State& state) {
    const auto dx = static_cast<int16_t>(state.range(0));
    const auto dy = static_cast<int16_t>(state.range(1));
    const auto ink = static_cast<int16_t>(state.range(2));
    std::memset(display_planes, 0x5A, sizeof display_planes);
    for (auto _ : state) {
        screen_scroll(dx, dy, ink);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_screen_scroll)
    ->ArgNames({"dx", "dy", "ink"})
    ->Args({1, 0, -1})
    ->Args({1000, 0, 4})
    ->Args({-100, 0, 2})
    ->Args({0, 1, -1})
    ->Args({0, -1000, 4})
    ->Args({127, 63, -1});

}  // namespace
