#include "lang/char_codes.h"

namespace {
struct CharCode {
    uint8_t stored;
    uint8_t ascii;
};

constexpr CharCode char_code_table[] = {
    {10, 13},   {14, '#'},  {15, '%'},  {17, '!'},  {126, '$'}, {137, '+'}, {153, '-'},
    {168, '^'}, {169, '*'}, {171, '!'}, {185, '/'}, {187, '|'}, {205, '&'}, {206, '@'},
};
}  // namespace

uint8_t char_code_ascii(uint8_t stored) {
    for (const CharCode& code : char_code_table) {
        if (code.stored == stored) return code.ascii;
    }
    return stored;
}

void char_codes_convert(uint8_t* text, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) text[i] = char_code_ascii(text[i]);
}
