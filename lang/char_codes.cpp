/*
 * Runs a stretch of text through the compile-time code table.
 */
#include "lang/char_codes.h"

// Each byte maps to one byte, so offsets stay valid; from >= to changes nothing.
void char_codes_convert(uint8_t* text, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) text[i] = char_code_ascii(text[i]);
}
