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
#include "tests/fuzz/fuzz_runner.h"
#include "tests/fuzz/fuzz_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65511) return 0;
    fuzz_runner::install_hooks(false, static_cast<uint32_t>(size));
    const uint32_t limit = fuzz_runner::prepare_store(data, size);
    fuzz_runner::Buffers buffers;
    fuzz_runner::use(&buffers, data, size);

    static volatile int stage;
    stage = 0;
    if (setjmp(fuzz_runner::program_end) == 0) {
        fuzz_runner::start_program();
        stage = 1;
    }
    if (stage == 1) {
        fuzz_runner::cut_image(&buffers);
        if (setjmp(fuzz_runner::program_end) == 0) run_program();
    }
    fuzz_runner::finish(limit);
    return 0;
}
