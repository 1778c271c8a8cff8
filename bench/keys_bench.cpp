// Key reads on the hot path: a scan of all fifty positions with nothing
// held (what WKEY does every pass), a scan that ends at the last one, and
// GKEY's key number lookup with its test.
#include <benchmark/benchmark.h>

#include "interp/input.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace {

void BM_key_read(benchmark::State& state) {
    machine = {};
    const bool last_held = state.range(0) != 0;
    machine.key_held = last_held ? [](int row, int column) { return row == 10 && column == 1; }
                                 : [](int, int) { return false; };
    for (auto _ : state) benchmark::DoNotOptimize(key_read());
    state.SetItemsProcessed(state.iterations() * key_scan_length);
    machine = {};
}
BENCHMARK(BM_key_read)->ArgName("last_held")->Arg(0)->Arg(1);

void BM_key_number_test(benchmark::State& state) {
    machine = {};
    machine.key_held = [](int row, int column) { return row == 1 && column == 3; };
    key_position_table_fill();
    int16_t k = 0;
    for (auto _ : state) {
        KeyPosition at = key_position_of(k);
        benchmark::DoNotOptimize(key_test(at.row, at.column));
        k = static_cast<int16_t>((k + 1) % key_position_count);
    }
    machine = {};
}
BENCHMARK(BM_key_number_test);

}  // namespace
