// The calculator's own character codes and their ASCII equivalents.
//
// The handheld's text editor stores a few characters with codes of its own
// (and LF for some line ends). The tokenizer rewrites them in the source
// zone, so a zone that has been run once holds plain ASCII.
//
//   stored  10  14  15  17 126 137 153 168 169 171 185 187 205 206
//   becomes CR  #   %   !   $   +   -   ^   *   !   /   |   &   @
#pragma once

#include <cstdint>

constexpr uint8_t CHAR_CR = 13;
constexpr uint8_t CHAR_LF = 10;

// ASCII for a stored byte; every byte not in the table comes back unchanged.
// Idempotent: char_code_ascii(char_code_ascii(c)) == char_code_ascii(c).
uint8_t char_code_ascii(uint8_t stored);

// Rewrites bytes [from, to) of text in place.
void char_codes_convert(uint8_t* text, uint32_t from, uint32_t to);

inline bool is_line_end(uint8_t c) {
    return c == CHAR_CR || c == CHAR_LF;
}
