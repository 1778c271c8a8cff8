// What the fuzz targets that run programs share: the runner's working
// values (the source text, the token image and the save area as heap
// buffers of exactly their size, so that the sanitizers see any read or
// write past them), the store a program runs on, and the machine hooks of a
// run with keys that come and go at random.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/fuzz/fuzz_store.h"

namespace fuzz_runner {

constexpr int save_bytes = 99;

struct Buffers {
    std::vector<uint8_t> text;
    std::vector<uint8_t> image;
    std::vector<uint8_t> save;
    std::vector<uint8_t> exact_image;
};

// Points the runner's values at fresh buffers for `source` (`size` bytes,
// the source zone's length).
inline void use(Buffers* b, const uint8_t* source, size_t size) {
    b->text.assign(source, source + size);
    b->image.assign(size, 0);
    b->save.assign(save_bytes, 0);
    b->exact_image.clear();
    std::strcpy(source_name, "PROG");
    source_text = b->text.data();
    source_length = static_cast<uint16_t>(size);
    token_image = b->image.data();
    token_length = 0;
    save_area = b->save.data();
}

// After tokenizing: the token image moves to a buffer of exactly its length.
inline void cut_image(Buffers* b) {
    b->exact_image.assign(b->image.begin(), b->image.begin() + token_length);
    token_image = b->exact_image.data();
}

// A run ends by a long jump here: 1 at the exit hook, 2 after
// safe_point_limit safe points.
inline std::jmp_buf program_end;
constexpr uint32_t safe_point_limit = 10000;
inline uint32_t safe_points = 0;
inline uint32_t key_state = 0;
inline bool break_key_never = false;

// Keys: each test is held with a small chance; F6 always, so that the
// report's prompt declines the tag; with `no_break`, never the break key
// (a run it ends proves nothing). A tick every 64 safe points.
inline void install_hooks(bool no_break, uint32_t seed) {
    machine = {};
    break_key_never = no_break;
    safe_points = 0;
    key_state = seed;
    machine.key_held = [](int row, int column) {
        if (row == 10 && column == 1) return true;
        if (break_key_never && row == KEY_BREAK.row && column == KEY_BREAK.column) return false;
        key_state = key_state * 1103515245u + 12345u;
        return (key_state >> 24) < 6 && row == static_cast<int>(key_state >> 8) % 11 &&
               column == static_cast<int>(key_state >> 4) % 7;
    };
    machine.key_any_held = [] { return true; };
    machine.safe_point = [](SafePoint) {
        if (++safe_points > safe_point_limit) std::longjmp(program_end, 2);
        if (safe_points % 64 == 0) machine_tick();
    };
    machine.exit = [](int) { std::longjmp(program_end, 1); };
}

// A store just large enough for `size` bytes of source as zone PROG and the
// temporary zone, the heap and the display fresh; the limit that
// fuzz_store::check takes afterwards.
inline uint32_t prepare_store(const uint8_t* data, size_t size) {
    uint32_t limit =
        fuzz_store::area_start + 2 * (static_cast<uint32_t>(size) + zone_overhead_type1) + 255;
    fuzz_store::format(limit);
    heap_reset();
    display_reset();
    if (!fuzz_store::zone_create("PROG", data, size) ||
        !fuzz_store::zone_create(temporary_zone_name, nullptr, size)) {
        std::abort();
    }
    return limit;
}

// What a program's start does before it runs: interrupts off, grey mode
// and the tick on, the source tokenized and its functions found. Called
// where a long jump to the caller's own jump buffer can end it.
inline void start_program() {
    system_interrupts_enable(0);
    grey_mode(1);
    tick_hook_install();
    tokenize(source_length, &token_length);
    index_functions(token_length);
}

// After the run: the machine as it was, nothing outside the store changed,
// the runner's values pointing nowhere.
inline void finish(uint32_t limit) {
    grey_mode(0);
    system_interrupts_enable(1);
    tick_hook_remove();
    fuzz_store::check(limit);
    source_text = nullptr;
    token_image = nullptr;
    save_area = nullptr;
}

}  // namespace fuzz_runner
