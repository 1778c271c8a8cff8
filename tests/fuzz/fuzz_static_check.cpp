// The static check against the interpreter: for random sources, when the
// check finds an error on a line, a run started at that line (with every
// variable 0, one of the values the check claims not to depend on) raises
// that error, at the same place with the same texts.
//
// The finding is reported first through the check's own report, then the
// program runs from the line's start as MAIN's body; both reports end in
// the exit hook, and their records must be equal. A run cut by the safe
// point limit proves nothing and is let go.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interp/exec.h"
#include "interp/static_check.h"
#include "lang/diagnostic.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/fuzz/fuzz_runner.h"
#include "tests/fuzz/fuzz_store.h"

namespace {
constexpr uint32_t safe_point_limit = 10000;

std::jmp_buf program_end;
uint32_t safe_points = 0;
uint32_t key_state = 0;

// As fuzz_interp: keys held at random, F6 always (the report's prompt
// declines the tag); never the break key, whose end of a run would prove
// nothing.
void install_hooks() {
    machine = {};
    machine.key_held = [](int row, int column) {
        if (row == 10 && column == 1) return true;
        if (row == KEY_BREAK.row && column == KEY_BREAK.column) return false;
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

bool same(const DiagnosticRecord& a, const DiagnosticRecord& b) {
    return a.line == b.line && a.pos == b.pos && std::strcmp(a.first, b.first) == 0 &&
           std::strcmp(a.second, b.second) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65511) return 0;
    install_hooks();
    safe_points = 0;
    key_state = static_cast<uint32_t>(size);
    uint32_t limit =
        fuzz_store::area_start + 2 * (static_cast<uint32_t>(size) + zone_overhead_type1) + 255;
    fuzz_store::format(limit);
    heap_reset();
    display_reset();
    diagnostic_state_reset();
    if (!fuzz_store::zone_create("PROG", data, size) ||
        !fuzz_store::zone_create(temporary_zone_name, nullptr, size)) {
        std::abort();
    }
    fuzz_runner::Buffers buffers;
    fuzz_runner::use(&buffers, data, size);

    static volatile int stage;
    static StaticFinding finding;
    static DiagnosticRecord expected;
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
        fuzz_runner::cut_image(&buffers);
        finding = static_check_program();
        if (finding.found && setjmp(program_end) == 0) {
            static_check_report();
            std::abort();  // a finding is always reported
        }
    }
    if (stage == 1 && finding.found) {
        expected = diagnostic_last;
        diagnostic_last = {};
        functions[main_function].body_start = finding.start;
        int how = setjmp(program_end);
        if (how == 0) {
            run_program();
            std::abort();  // the run ended without the error
        }
        if (how == 1 && !same(expected, diagnostic_last)) std::abort();
    }
    grey_mode(0);
    system_interrupts_enable(1);
    tick_hook_remove();
    fuzz_store::check(limit);
    source_text = nullptr;
    token_image = nullptr;
    save_area = nullptr;
    return 0;
}
