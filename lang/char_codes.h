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

// The table above as a lookup of all 256 bytes, built at compile time.
struct CharCodeMap {
    uint8_t ascii[256] = {};
    constexpr CharCodeMap() {
        constexpr uint8_t stored[] = {10,  14,  15,  17,  126, 137, 153,
                                      168, 169, 171, 185, 187, 205, 206};
        constexpr uint8_t as[] = {13,  '#', '%', '!', '$', '+', '-',
                                  '^', '*', '!', '/', '|', '&', '@'};
        static_assert(sizeof stored == sizeof as);
        for (int c = 0; c < 256; ++c) ascii[c] = static_cast<uint8_t>(c);
        for (unsigned i = 0; i < sizeof stored; ++i) ascii[stored[i]] = as[i];
    }
};
inline constexpr CharCodeMap char_code_map;

// ASCII for a stored byte; every byte not in the table comes back unchanged.
// Idempotent: char_code_ascii(char_code_ascii(c)) == char_code_ascii(c).
inline uint8_t char_code_ascii(uint8_t stored) {
    return char_code_map.ascii[stored];
}

// Rewrites bytes [from, to) of text in place.
void char_codes_convert(uint8_t* text, uint32_t from, uint32_t to);

inline bool is_line_end(uint8_t c) {
    return c == CHAR_CR || c == CHAR_LF;
}
