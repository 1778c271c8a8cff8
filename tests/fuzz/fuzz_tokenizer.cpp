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
#include "lang/token_listing.h"
#include "lang/tokenizer.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/fuzz/fuzz_store.h"

namespace {

std::jmp_buf program_end;
bool answer_with_f1 = false;
uint32_t key_tests = 0;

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
    uint32_t limit = fuzz_store::area_start +
                     2 * (static_cast<uint32_t>(size) + zone_overhead_type1) +
                     (size % 7 == 0 ? 2 : 64) - 1;  // sometimes too full for the tag
    fuzz_store::format(limit);
    heap_reset();
    if (!fuzz_store::zone_create("PROG", data, size) ||
        !fuzz_store::zone_create(temporary_zone_name, nullptr, size)) {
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
        // What vuk tokens shows of it.
        if (token_listing(token_image, length, 0, tokenizer_tables()).empty()) std::abort();
        stage = 1;
    }
    if (stage == 1 && setjmp(program_end) == 0) parse_as_section();
    fuzz_store::check(limit);
    source_text = nullptr;
    token_image = nullptr;
    return 0;
}
