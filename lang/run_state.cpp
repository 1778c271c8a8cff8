/*
 * Holds the values that one run shares and puts them, along with the language tables, the heap and
 * the diagnostic state, back to their starting state.
 */
#include "lang/run_state.h"

#include "lang/diagnostic.h"
#include "lang/heap.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"
#include "platform/zone.h"

char source_name[9] = {};
uint8_t* source_text = nullptr;
uint16_t source_length = 0;
uint8_t* token_image = nullptr;
uint16_t token_length = 0;
uint8_t* save_area = nullptr;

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
    // This zeroes the arena, so bitmap pointers taken from it must not outlive the call; they are
    // cleared above.
    heap_reset();
    diagnostic_state_reset();
}

void temporary_zone_delete() {
    ZoneDesc desc;
    if (zone_find(1, temporary_zone_name, &desc) >= 0) {
        zone_change(1, temporary_zone_name, 0, ZONE_DELETE);
    }
}
