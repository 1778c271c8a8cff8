// The interpreter's speed: statements per second of a loop-heavy program and
// frames per second of a sprite-heavy frame loop, run in-process with the
// default (do-nothing) machine hooks and a counting safe point; the loops
// both through the decoded form (a statement budget as the headless host
// gives, up to the next tick) and through the byte loop alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interp/exec.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/machine.h"

namespace {

constexpr int source_capacity = 16384;
uint8_t source_buffer[source_capacity];
uint8_t image_buffer[source_capacity];
uint8_t save_buffer[99];

uint64_t statements = 0;
uint64_t frames = 0;
constexpr uint32_t statements_per_tick = 2747;  // 54,945 us of 20 us statements

// Tokenizes `source` into the static buffers as the runner would.
void load(const std::string& source, bool decoded) {
    machine = {};
    machine.safe_point = [](SafePoint kind) {
        if (kind == SAFE_POINT_STATEMENT) ++statements;
    };
    if (decoded) {
        machine.statement_budget = [] {
            return statements_per_tick - static_cast<uint32_t>(statements % statements_per_tick);
        };
        machine.statements_passed = [](uint32_t count) { statements += count; };
    }
    machine.frame_shown = [] { ++frames; };
    // A program error is a fault of the benchmark: show it, answer the
    // report's prompt (F6) and stop.
    machine.console_write = [](const char* text) { std::fputs(text, stderr); };
    machine.key_held = [](int row, int column) { return row == 10 && column == 1; };
    machine.exit = [](int) { std::abort(); };
    heap_reset();
    std::memcpy(source_buffer, source.data(), source.size());
    std::strcpy(source_name, "BENCH");
    source_text = source_buffer;
    source_length = static_cast<uint16_t>(source.size());
    token_image = image_buffer;
    save_area = save_buffer;
    tokenize(source_length, &token_length);
    index_functions(token_length);
}

const char* const loop_program =
    "VUK:\r"
    "#FNCT MAIN\r"
    "#ARRY @T .64\r"
    "#FRUN LOOP\r"
    "#FEND\r"
    "#FNCT LOOP\r"
    "%I=%I+.1\r"
    "%A=%I|.7*.3+.1\r"
    "@T(%I|.64)=%A-%I/.2\r"
    "%B=@T(%A)+%B\r"
    "#IIFF %I<.20000&%A>.-1\r"
    "#FGOB\r"
    "#FEND\r";

void BM_statements(benchmark::State& state) {
    load(loop_program, state.range(0) != 0);
    statements = 0;
    for (auto _ : state) run_program();
    state.counters["statements_per_second"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_statements)->ArgName("decoded")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 24 sprites of 16 x 16 drawn, moved and shown every frame.
std::string sprite_program(int sprite_count, int frame_count) {
    std::string setup, frame;
    for (int i = 0; i < sprite_count; ++i) {
        std::string s = "^S" + std::to_string(i);
        setup += "#SPRT " + s + " [B\r";
        setup += s + ".X=." + std::to_string(4 * i) + "\r";
        setup += s + ".Y=." + std::to_string(2 * i) + "\r";
        setup += s + ".VX=." + std::to_string(5 + i) + "\r";
        setup += s + ".VY=." + std::to_string(3 + i % 5) + "\r";
        frame += "#DISP " + s + "\r";
    }
    return "VUK:\r#FNCT MAIN\r" + setup + "#FRUN FRAME\r#FEND\r#FNCT FRAME\r#CLRS\r" + frame +
           "#DRAW\r%N=%N+.1\r#IIFF %N<." + std::to_string(frame_count) +
           "\r#FGOB\r#FEND\r#DATA\r#BITM [B 6\r" + std::string(64, 'F') + "\r" +
           std::string(32, '0') + std::string(32, 'F') + "\r" + std::string(64, '0') + "\r#DEND\r";
}

void BM_sprite_frames(benchmark::State& state) {
    load(sprite_program(24, 200), true);
    frames = 0;
    for (auto _ : state) run_program();
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_sprite_frames)->Unit(benchmark::kMillisecond);

}  // namespace
