/*
 * Clears the run's globals and tables in place, then has the tokenizer, heap and diagnostics reset
 * themselves; bitmap pointers are dropped, not freed singly.
 */
#include "lang/reset.h"

#include "lang/diagnostic.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"

void lang_state_reset() {
    for (char& c : source_name) c = 0;
    source_text = nullptr;
    source_length = 0;
    token_image = nullptr;
    token_length = 0;
    save_area = nullptr;
    for (FunctionEntry& entry : functions) entry = {};
    for (uint8_t*& bitmap : bitmaps) bitmap = nullptr;
    tokenizer_reset();
    heap_reset();
    diagnostic_state_reset();
}
