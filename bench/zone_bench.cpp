// Zone store costs: a lookup walks the type's zones; a change walks them,
// searches, and moves everything after the change point.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/zone.h"

namespace {

constexpr uint32_t area = 0x10000;
constexpr uint16_t paragraph = 0x0100;

// An empty store: every slot at `area`, the limit at `limit`.
void format_store(uint32_t limit) {
    std::memset(machine_ram, 0, ram_bytes);
    ram_set_word(ram_directory_word, paragraph);
    uint32_t directory = (paragraph + zone_directory_paragraph_offset) * 16;
    for (int slot = 0; slot < 20; ++slot) {
        uint32_t address = slot == 17 ? area - 1 : slot == 19 ? limit : area;
        uint32_t at = directory + 5 * static_cast<uint32_t>(slot) + (slot >= 17 ? 1 : 0);
        ram_set_word(at, static_cast<uint16_t>(address & 0xFFFF));
        ram_set_byte(at + 2, static_cast<uint8_t>((address >> 16) << 4));
    }
    zone_store_reset();
}

// `zones` type-1 zones of 64 bytes named Z00000, Z00002, ... and a large
// type-2 zone after them, which every change in type 1 has to move.
void fill_store(int zones) {
    format_store(0xF0000);
    char name[16];
    for (int i = 0; i < zones; ++i) {
        std::snprintf(name, sizeof name, "Z%05d", 2 * i);
        zone_change(1, name, 64, ZONE_CREATE);
    }
    zone_change(2, "TAIL", 60000, ZONE_CREATE);
}

void zone_find_last(benchmark::State& state) {
    int zones = static_cast<int>(state.range(0));
    fill_store(zones);
    char name[16];
    std::snprintf(name, sizeof name, "Z%05d", 2 * (zones - 1));
    ZoneDesc desc;
    for (auto _ : state) benchmark::DoNotOptimize(zone_find(1, name, &desc));
}
BENCHMARK(zone_find_last)->Arg(10)->Arg(1000)->Arg(10000);

void zone_create_delete_first(benchmark::State& state) {
    fill_store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zone_change(1, "A", 100, ZONE_CREATE);
        zone_change(1, "A", 0, ZONE_DELETE);
    }
}
BENCHMARK(zone_create_delete_first)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace
