// Pairs that put a figure on the hot paths against the simplest work of
// the same size: tokenizing a 65,000-byte source against one plain scan of
// its bytes, and a frame of 50 sprites of 16 x 16 against a memcpy of the
// bytes such a frame writes. docs/performance.md reads the ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/draw.h"
#include "platform/machine.h"
#include "platform/private/sprite_vectors.h"

namespace {

constexpr size_t source_bytes = 65000;

// A program that uses every kind of line a game has: assignments with
// names of every kind, conditions, calls, text and graphics commands.
std::string big_source() {
    std::string text = "VUK:\r#FNCT MAIN\r#ARRY @TAB .64\r#FRUN STEP\r#FEND\r#FNCT STEP\r";
    int n = 0;
    while (text.size() < source_bytes - 400) {
        std::string a = "%V" + std::to_string(n % 90), b = "%W" + std::to_string((n * 7) % 9);
        switch (n % 6) {
            case 0:
                text += a + "=" + b + "+.12*%SCORE|.7\r";
                break;
            case 1:
                text += "#IIFF " + a + "<.100&" + b + ">.-5\r";
                break;
            case 2:
                text += "#TEXT .10 .20 \"SCORE\" .3\r";
                break;
            case 3:
                text += "@TAB(" + a + "|.64)=" + b + "-.1\r";
                break;
            case 4:
                text += "#FRCT .0 .0 .127 .63 .1\r";
                break;
            default:
                text += "$S" + std::to_string(n % 9) + "=\"HELLO WORLD\"\r";
                break;
        }
        ++n;
    }
    text += "#FEND\r";
    text.resize(std::min(text.size(), source_bytes), ' ');
    while (text.size() < source_bytes) text += "\r";
    return text;
}

uint8_t source_buffer[65535];
uint8_t image_buffer[65535];

void BM_tokenize_65k(benchmark::State& state) {
    const std::string source = big_source();
    machine = {};
    machine.exit = [](int) { std::abort(); };
    std::memcpy(source_buffer, source.data(), source.size());
    std::strcpy(source_name, "BENCH");
    source_text = source_buffer;
    source_length = static_cast<uint16_t>(source.size());
    token_image = image_buffer;
    for (auto _ : state) {
        heap_reset();
        tokenize(source_length, &token_length);
        benchmark::DoNotOptimize(token_length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_tokenize_65k);

// The least a tokenizer does: look at every byte once.
void BM_scan_65k(benchmark::State& state) {
    const std::string source = big_source();
    std::memcpy(source_buffer, source.data(), source.size());
    for (auto _ : state) {
        uint32_t lines = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            benchmark::DoNotOptimize(source_buffer[i]);
            lines += source_buffer[i] == '\r';
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_scan_65k);

constexpr int frame_sprites = 50;
// Bytes one 16 x 16 sprite writes: 16 rows of three bytes in three planes.
constexpr size_t sprite_frame_bytes = frame_sprites * 16 * 3 * plane_count;

// A 16 x 16 image in the encoder's layout: a dark grey body over a grey
// checker with a transparent corner.
std::vector<uint8_t> sprite_16() {
    std::vector<uint8_t> image = {0, 0, 16, 16};
    for (int r = 0; r < 16; ++r) {
        const uint16_t m = r < 4 ? 0x000F : 0, a = r & 1 ? 0xAAAA : 0x5555, b = 0x0FF0;
        for (uint16_t word : {m, a, b}) {
            image.push_back(static_cast<uint8_t>(word));
            image.push_back(static_cast<uint8_t>(word >> 8));
        }
    }
    image.push_back(0);
    return image;
}

// Fifty sprites as a game draws them: anywhere on the screen, clipped mode.
// The _rows variant keeps to the plain row loop, as on a processor without
// 256-bit vectors.
void sprite_frame(benchmark::State& state) {
    const std::vector<uint8_t> image = sprite_16();
    int16_t xs[frame_sprites];
    uint8_t ys[frame_sprites];
    for (int i = 0; i < frame_sprites; ++i) {
        xs[i] = static_cast<int16_t>((i * 37) % 112);
        ys[i] = static_cast<uint8_t>((i * 11) % 48);
    }
    for (auto _ : state) {
        for (int i = 0; i < frame_sprites; ++i)
            sprite_draw(xs[i], ys[i], image.data(), SPRITE_COVER);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(sprite_frame_bytes));
}

void BM_sprite_frame_50(benchmark::State& state) {
    sprite_frame(state);
}
BENCHMARK(BM_sprite_frame_50);

void BM_sprite_frame_50_rows(benchmark::State& state) {
    const bool vectors = sprite_vectors;
    sprite_vectors = false;
    sprite_frame(state);
    sprite_vectors = vectors;
}
BENCHMARK(BM_sprite_frame_50_rows);

void BM_memcpy_frame_50(benchmark::State& state) {
    std::vector<uint8_t> from(sprite_frame_bytes, 0x5A), to(sprite_frame_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), sprite_frame_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(sprite_frame_bytes));
}
BENCHMARK(BM_memcpy_frame_50);

}  // namespace
