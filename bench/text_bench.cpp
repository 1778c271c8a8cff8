// Text on the hot path: a full screen line with the narrow advance (the
// interpreter's text command), a shell menu line, and a number field.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/display.h"
#include "platform/text.h"

namespace {

// A line as wide as the screen: 128 pixels at 4 px a character, 6 after the
// m and the w.
constexpr const char* full_line = "Score 01234 lives 3 - warm up 9";

void BM_text_draw_narrow_line(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    int16_t y = 0;
    for (auto _ : state) {
        text_draw_narrow(0, y, full_line, mode, font_small);
        y = static_cast<int16_t>((y + 5) % 59);
        benchmark::DoNotOptimize(display_planes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::strlen(full_line)));
}
BENCHMARK(BM_text_draw_narrow_line)->ArgName("mode")->Arg(2)->Arg(3);

void BM_text_draw_shell_line(benchmark::State& state) {
    int16_t y = 0;
    for (auto _ : state) {
        text_draw(4, y, "PROGRAM1  GAMES  DEMO", 3, font_shell);
        y = static_cast<int16_t>((y + 8) % 56);
        benchmark::DoNotOptimize(display_planes);
    }
}
BENCHMARK(BM_text_draw_shell_line);

void BM_number_draw_field(benchmark::State& state) {
    int32_t value = -32768;
    for (auto _ : state) {
        number_draw_field(60, 20, value, 6, 3, font_small);
        value = value == 32767 ? -32768 : value + 1;
        benchmark::DoNotOptimize(display_planes);
    }
}
BENCHMARK(BM_number_draw_field);

}  // namespace
