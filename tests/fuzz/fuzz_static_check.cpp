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
bool same(const DiagnosticRecord& a, const DiagnosticRecord& b) {
    return a.line == b.line && a.pos == b.pos && std::strcmp(a.first, b.first) == 0 &&
           std::strcmp(a.second, b.second) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65511) return 0;
    // Never the break key: a run it ends would prove nothing.
    fuzz_runner::install_hooks(true, static_cast<uint32_t>(size));
    const uint32_t limit = fuzz_runner::prepare_store(data, size);
    diagnostic_state_reset();
    fuzz_runner::Buffers buffers;
    fuzz_runner::use(&buffers, data, size);

    static volatile int stage;
    static StaticFinding finding;
    static DiagnosticRecord expected;
    stage = 0;
    if (setjmp(fuzz_runner::program_end) == 0) {
        fuzz_runner::start_program();
        stage = 1;
    }
    if (stage == 1) {
        fuzz_runner::cut_image(&buffers);
        finding = static_check_program();
        if (finding.found && setjmp(fuzz_runner::program_end) == 0) {
            static_check_report();
            std::abort();  // a finding is always reported
        }
    }
    if (stage == 1 && finding.found) {
        expected = diagnostic_last;
        diagnostic_last = {};
        functions[main_function].body_start = finding.start;
        int how = setjmp(fuzz_runner::program_end);
        if (how == 0) {
            run_program();
            std::abort();  // the run ended without the error
        }
        if (how == 1 && !same(expected, diagnostic_last)) std::abort();
    }
    fuzz_runner::finish(limit);
    return 0;
}
