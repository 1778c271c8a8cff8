// Random sources tokenized and then run, for a bounded number of safe
// points, with keys that come and go at random.
//
// The source text, the token image (cut to token_length after tokenizing)
// and the save area are heap buffers of exactly their size, so
// AddressSanitizer sees any read or write past them. Everything of
// machine_ram outside the zone store is filled with a pattern and checked
// afterwards.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interp/exec.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/zone.h"

namespace {
constexpr uint16_t directory_paragraph = 0x1000;
constexpr uint32_t directory = (directory_paragraph + zone_directory_paragraph_offset) * 16;
constexpr uint32_t area_start = 0x20000;
constexpr uint8_t guard = 0xA5;
constexpr uint32_t low_memory_end = 0x600;
constexpr uint32_t safe_point_limit = 10000;
constexpr int save_bytes = 99;

std::jmp_buf program_end;
uint32_t safe_points = 0;
uint32_t key_state = 0;

void slot_set(int slot, uint32_t address, uint16_t count) {
    uint32_t at = directory + (slot <= 16 ? 5u * slot : 5u * slot + 1);
    ram_set_word(at, static_cast<uint16_t>(address & 0xFFF));
    ram_set_byte(at + 2, static_cast<uint8_t>(address >> 12));
    ram_set_word(at + 3, count);
}

void store_format(uint32_t limit) {
    std::memset(machine_ram, 0, low_memory_end);
    std::memset(machine_ram + low_memory_end, guard, ram_bytes - low_memory_end);
    std::memset(machine_ram + directory, 0, 128);
    std::memset(machine_ram + area_start, 0, limit + 1 - area_start);
    ram_set_word(ram_directory_word, directory_paragraph);
    for (int slot = 0; slot <= 16; ++slot) slot_set(slot, area_start, 0);
    slot_set(17, area_start - 1, 0);
    slot_set(18, area_start, 0);
    slot_set(19, limit, 0);
    zone_store_reset();
}

// Every byte of [from, to) still holds the guard pattern.
void check_guard_range(uint32_t from, uint32_t to) {
    static uint8_t pattern[4096];
    if (pattern[0] != guard) std::memset(pattern, guard, sizeof pattern);
    for (uint32_t at = from; at < to; at += sizeof pattern) {
        uint32_t count = to - at < sizeof pattern ? to - at : sizeof pattern;
        if (std::memcmp(machine_ram + at, pattern, count) != 0) {
            std::fprintf(stderr, "machine_ram written outside the store near 0x%X\n", at);
            std::abort();
        }
    }
}

void check_guards(uint32_t limit) {
    check_guard_range(low_memory_end, directory);
    check_guard_range(directory + 128, area_start);
    check_guard_range(limit + 1, ram_bytes);
}

bool zone_create(const char* name, const uint8_t* data, size_t size) {
    if (zone_change(1, name, static_cast<uint16_t>(size + zone_overhead_type1), ZONE_CREATE) != 0) {
        return false;
    }
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return false;
    if (data != nullptr && size > 0) std::memcpy(zone_data(desc), data, size);
    return true;
}

// Keys: each test is held with a small chance; F6 always, so that the
// report's prompt declines the tag.
void install_hooks() {
    machine = {};
    machine.key_held = [](int row, int column) {
        if (row == 10 && column == 1) return true;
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65511) return 0;
    install_hooks();
    safe_points = 0;
    key_state = static_cast<uint32_t>(size);
    uint32_t limit = area_start + 2 * (static_cast<uint32_t>(size) + zone_overhead_type1) + 255;
    store_format(limit);
    heap_reset();
    display_reset();
    if (!zone_create("PROG", data, size) || !zone_create(temporary_zone_name, nullptr, size)) {
        std::abort();
    }
    std::vector<uint8_t> text(data, data + size);
    std::vector<uint8_t> image(size);
    std::vector<uint8_t> save(save_bytes);
    std::vector<uint8_t> exact_image;
    std::strcpy(source_name, "PROG");
    source_text = text.data();
    source_length = static_cast<uint16_t>(size);
    token_image = image.data();
    token_length = 0;
    save_area = save.data();

    static volatile int stage;
    stage = 0;
    if (setjmp(program_end) == 0) {
        system_interrupts_enable(0);
        grey_mode(1);
        tick_hook_install();
        tokenize(source_length, &token_length);
        index_functions(token_length);
        stage = 1;
    }
    if (stage == 1) {
        exact_image.assign(image.begin(), image.begin() + token_length);
        token_image = exact_image.data();
        if (setjmp(program_end) == 0) run_program();
    }
    grey_mode(0);
    system_interrupts_enable(1);
    tick_hook_remove();
    check_guards(limit);
    source_text = nullptr;
    token_image = nullptr;
    save_area = nullptr;
    return 0;
}
