/*
 * Copies the text in one pass, byte by byte; a backslash stays single, so the result cannot be
 * reliably decoded.
 */
#include "host/text/printable.h"

#include <cstdio>

std::string text_printable(const std::string& text, bool escape_space) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, 0xE9 would otherwise widen to a negative int and print as
        // FFFFFFE9.
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 33 && byte <= 126) || (byte == ' ' && !escape_space)) {
            out += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
    }
    return out;
}
