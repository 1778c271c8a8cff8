// Random sources through the tokenizer, the DATA section parser and the
// error report with its ERR tag.
//
// The source text and the token image are heap buffers of exactly the
// source's length, so AddressSanitizer sees any read or write past them.
// The zone store in machine_ram holds the source zone (for the tag) and
// "~VUKTMP~"; everything of machine_ram outside the store's area is filled
// with a pattern and checked afterwards, and so is the store's free room.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lang/data_section.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/symbols.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"
#include "platform/machine.h"
#include "platform/zone.h"

namespace {
constexpr uint16_t directory_paragraph = 0x1000;
constexpr uint32_t directory = (directory_paragraph + zone_directory_paragraph_offset) * 16;
constexpr uint32_t area_start = 0x20000;
constexpr uint8_t guard = 0xA5;
constexpr uint32_t low_memory_end = 0x600;

std::jmp_buf program_end;
bool answer_with_f1 = false;
uint32_t key_tests = 0;

void slot_set(int slot, uint32_t address, uint16_t count) {
    uint32_t at = directory + (slot <= 16 ? 5u * slot : 5u * slot + 1);
    ram_set_word(at, static_cast<uint16_t>(address & 0xFFF));
    ram_set_byte(at + 2, static_cast<uint8_t>(address >> 12));
    ram_set_word(at + 3, count);
}

// An empty store whose area ends at `limit`; the rest of RAM is guard.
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

// Whether machine_ram[from, to) still holds the guard pattern.
bool guard_intact(uint32_t from, uint32_t to) {
    static uint8_t pattern[ram_bytes];
    if (pattern[0] != guard) std::memset(pattern, guard, sizeof pattern);
    return from >= to || std::memcmp(machine_ram + from, pattern, to - from) == 0;
}

void check_guards(uint32_t limit) {
    // Low memory (the system data area) belongs to the platform.
    if (!guard_intact(low_memory_end, directory) || !guard_intact(directory + 128, area_start) ||
        !guard_intact(limit + 1, ram_bytes)) {
        std::fprintf(stderr, "machine_ram written outside the store\n");
        std::abort();
    }
    // The free room after the last zone stays zeroed.
    ZoneDesc desc;
    uint32_t top = area_start;
    for (int16_t r = zone_first(&desc, 1); r == 1; r = zone_next(&desc)) {
        uint32_t zone = far_to_linear(desc.header);
        top = zone + desc.size;
        if (ram_byte(top - 3) != 0 || ram_word(top - 2) != desc.size) {
            std::fprintf(stderr, "trailer of zone %s overwritten\n", desc.name);
            std::abort();
        }
    }
    for (uint32_t at = top; at <= limit; ++at) {
        if (machine_ram[at] != 0) {
            std::fprintf(stderr, "free room byte 0x%X is not zero\n", at);
            std::abort();
        }
    }
}

void install_hooks() {
    machine = {};
    machine.key_held = [](int row, int column) {
        ++key_tests;
        if (row == 7 && column == 3) return true;  // ESC, for "I can't add the tag"
        if (row == 10 && column == 6) return answer_with_f1;
        return row == 10 && column == 1;
    };
    machine.exit = [](int) { std::longjmp(program_end, 1); };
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

// The DATA parser on its own, over the text from offset 4.
void parse_as_section() {
    static const char names[3][name_entry_bytes] = {"B", "A1", "SPR"};
    uint16_t out = 0;
    uint16_t line = 1;
    parse_data_section(4, &out, &line, names, 3);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65511) return 0;
    install_hooks();
    answer_with_f1 = size % 2 == 1;
    uint32_t limit = area_start + 2 * (static_cast<uint32_t>(size) + zone_overhead_type1) +
                     (size % 7 == 0 ? 2 : 64) - 1;  // sometimes too full for the tag
    store_format(limit);
    heap_reset();
    if (!zone_create("PROG", data, size) || !zone_create(temporary_zone_name, nullptr, size)) {
        std::abort();
    }
    std::vector<uint8_t> text(data, data + size);
    std::vector<uint8_t> image(size);
    std::strcpy(source_name, "PROG");
    source_text = text.data();
    source_length = static_cast<uint16_t>(size);
    token_image = image.data();
    token_length = 0;

    static volatile int stage;
    stage = 0;
    if (setjmp(program_end) == 0) {
        uint16_t length = 0;
        tokenize(source_length, &length);
        if (length > (size < 4 ? 0 : size - 4)) std::abort();
        index_functions(length);
        for (const FunctionEntry& f : functions) {
            if (f.body_start > length + 4u) std::abort();
        }
        stage = 1;
    }
    if (stage == 1 && setjmp(program_end) == 0) parse_as_section();
    check_guards(limit);
    source_text = nullptr;
    token_image = nullptr;
    return 0;
}
