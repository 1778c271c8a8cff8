// Bounded reads of the token image for the interpreter.
//
// Every byte the interpreter reads goes through these two helpers, so that
// no statement, however it is cut off, reads past token_length. A position
// at or past the end reads as IMAGE_PAST_END, a byte that starts no
// statement, operand or literal and is no operator, digit, space or line
// end: whatever reader meets it stops with its own error, and the execution
// loop reports a program whose control has run past the image.
#pragma once

#include <cstdint>

#include "lang/error_report.h"
#include "lang/run_state.h"

constexpr uint8_t IMAGE_PAST_END = 0xFE;

inline uint8_t image_byte(uint16_t pos) {
    return pos < token_length ? token_image[pos] : IMAGE_PAST_END;
}

// The byte at pos, and pos moved past it (never wrapping to 0).
inline uint8_t image_take(uint16_t& pos) {
    uint8_t b = image_byte(pos);
    if (pos != 0xFFFF) ++pos;
    return b;
}

// Steps over one byte without looking at it (an argument separator).
inline void image_skip(uint16_t& pos) {
    if (pos != 0xFFFF) ++pos;
}

// report_error_at for a position the interpreter has reached: one at or past
// the end of the image is reported on the image's last line, so that the
// error report never counts line ends beyond token_length.
[[noreturn]] inline void interp_error(uint16_t pos, const char* first_text,
                                      const char* second_text) {
    uint16_t last = token_length > 0 ? static_cast<uint16_t>(token_length - 1) : 0;
    report_error_at(pos < token_length ? pos : last, first_text, second_text);
}
