// Helpers shared by the tokenizer and the DATA section parser: bounded reads
// of the source text and bounded writes of the token image.
#pragma once

#include <cstdint>

#include "lang/diagnostic.h"
#include "lang/error_report.h"
#include "lang/run_state.h"

// The source byte at pos; 0 (no name character, no line end) at or past
// the end of the text.
inline uint8_t source_at(uint32_t pos) {
    return pos < source_length ? source_text[pos] : 0;
}

// Whether the text at pos reads `word` (all of it inside the text).
inline bool source_has(uint32_t pos, const char* word) {
    for (uint32_t i = 0; word[i] != 0; ++i) {
        if (pos + i >= source_length || source_text[pos + i] != static_cast<uint8_t>(word[i])) {
            return false;
        }
    }
    return true;
}

// Appends one byte to the token image. Its room is the temporary zone's
// data, as long as the source's; the image never needs more than
// source_length - 4 bytes, so running out means the zones are not what the
// runner set up.
inline void token_put(uint16_t* out, uint8_t byte, uint16_t line) {
    if (token_image == nullptr || *out >= source_length) {
        report_error("Out of RAM memory", "", line);
    }
    token_origin[*out] = static_cast<uint16_t>(front_end_pos);
    token_image[(*out)++] = byte;
}
