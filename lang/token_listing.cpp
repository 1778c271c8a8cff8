/*
 * Turns a token image back into readable text, one line per non-empty statement, followed by the
 * name tables. token_listing cuts the image at line ends and hands each stretch to statement_text,
 * which swaps index bytes for names and digit bytes for numbers. Both walk the image with
 * token_element_bytes, so an operand byte that happens to equal a line end or a sigil is not taken
 * for one. Names come from the tables passed in, but function starts and bitmap sizes come from
 * the globals functions and bitmaps, which must belong to the same image.
 */
#include "lang/token_listing.h"

#include <cstdio>

#include "lang/token_image.h"

namespace {

// An index the table does not hold is shown as a question mark and its number, such as ?7, so the
// listing goes on instead of reading past the names in use.
std::string table_name(const SymbolTable* table, uint8_t index) {
    if (index < table->count) return table->names[index];
    return "?" + std::to_string(index);
}

std::string byte_shown(uint8_t c) {
    if (c >= 32 && c < 127) return std::string(1, static_cast<char>(c));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

const SymbolTable* table_of(uint8_t sigil, const TokenizerTables& tables) {
    switch (sigil) {
        case '%':
            return tables.ints;
        case '$':
            return tables.strings;
        case '^':
            return tables.sprites;
        case '[':
            return tables.bitmaps;
        default:
            return tables.arrays;
    }
}

// A number literal at pos ('.', an optional '-', digit bytes), read as the
// interpreter reads it: 16 bits, wrapping. Returns its length, 0 when pos
// holds no literal.
uint32_t number_at(const uint8_t* image, uint32_t pos, uint32_t end, std::string* shown) {
    uint32_t at = pos + 1;
    bool negative = at < end && image[at] == '-';
    if (negative) ++at;
    // Without a digit byte after the point and sign there is no literal: shown stays untouched and
    // the caller prints a plain point.
    if (at >= end || image[at] > 9) return 0;
    // The value wraps modulo 65536 as digits accumulate: the digit bytes 4 0 0 0 0 give 40000,
    // which the signed cast shows as -25536.
    uint16_t value = 0;
    while (at < end && image[at] <= 9) value = static_cast<uint16_t>(value * 10 + image[at++]);
    if (negative) value = static_cast<uint16_t>(-value);
    *shown = std::to_string(static_cast<int16_t>(value));
    return at - pos;
}

// One statement: the elements from pos to the line end.
std::string statement_text(const uint8_t* image, uint32_t pos, uint32_t end,
                           const TokenizerTables& tables) {
    std::string text;
    while (pos < end) {
        uint8_t b = image[pos];
        uint32_t step = token_element_bytes(image, pos, end);
        if (b == '#' && pos + 1 < end) {
            uint8_t k = image[pos + 1];
            text += "#";
            text += k < keyword_count ? keyword_table[k] : "?" + std::to_string(k);
            // A three-byte element carries a function index after the keyword.
            if (step == 3) text += " " + table_name(tables.functions, image[pos + 2]);
            // The separator after the keyword is not in the image.
            if (pos + step < end) text += " ";
        } else if (is_sigil(b) && step == 2 && pos + 1 < end) {
            text += static_cast<char>(b) + table_name(table_of(b, tables), image[pos + 1]);
        } else if (b == '"') {
            for (uint32_t i = pos; i < pos + step && i < end; ++i) text += byte_shown(image[i]);
        } else if (b == '.') {
            std::string number;
            uint32_t length = number_at(image, pos, end, &number);
            // Step over the sign and digits as well, or the loop would print them again after the
            // number.
            if (length > 0) step = length;
            text += length > 0 ? number : ".";
        } else if (b <= 9) {
            text += static_cast<char>('0' + b);
        } else {
            text += byte_shown(b);
        }
        pos += step;
    }
    return text;
}

void names_line(std::string* out, const char* kind, const SymbolTable* table, int first) {
    char head[64];
    int count = table->count - first;
    std::snprintf(head, sizeof head, "%-9s %3d of %d", kind, count, table->capacity - first);
    *out += head;
    for (int i = first; i < table->count; ++i) *out += std::string(" ") + table->names[i];
    *out += "\n";
}

}  // namespace

std::string token_listing(const uint8_t* image, uint32_t length, int lines_added,
                          const TokenizerTables& tables) {
    std::string out = "  pos  line  statement\n";
    int line = 1;
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t end = pos;
        while (end < length && image[end] != TOKEN_LINE_END) {
            end += token_element_bytes(image, end, length);
        }
        if (end > length) end = length;
        // An empty statement gets no output line but still advances the line count below.
        if (end > pos) {
            char head[32];
            int shown_line = line - lines_added < 1 ? 1 : line - lines_added;
            std::snprintf(head, sizeof head, "%5u %5d  ", pos, shown_line);
            out += head + statement_text(image, pos, end, tables) + "\n";
        }
        pos = end + 1;
        ++line;
    }
    out += "\n";
    // Entry 0 of the functions is MAIN; the listing shows where each body
    // starts.
    char head[64];
    std::snprintf(head, sizeof head, "%-9s %3d of %d", "functions", tables.functions->count,
                  tables.functions->capacity);
    out += head;
    for (int f = 0; f < tables.functions->count; ++f) {
        out += std::string(" ") + tables.functions->names[f] + "@" +
               std::to_string(functions[f].body_start);
    }
    out += "\n";
    names_line(&out, "integers", tables.ints, 0);
    names_line(&out, "strings", tables.strings, 0);
    names_line(&out, "arrays", tables.arrays, 0);
    names_line(&out, "sprites", tables.sprites, 0);
    std::snprintf(head, sizeof head, "%-9s %3d of %d", "bitmaps", tables.bitmaps->count,
                  tables.bitmaps->capacity);
    out += head;
    for (int b = 0; b < tables.bitmaps->count; ++b) {
        // The bound is checked before bitmaps is read; a name whose slot is null is listed as
        // undefined.
        const uint8_t* bitmap = b < bitmap_capacity ? bitmaps[b] : nullptr;
        std::string size = bitmap == nullptr
                               ? "undefined"
                               : std::to_string(bitmap[3]) + "x" + std::to_string(bitmap[2]);
        out += std::string(" ") + tables.bitmaps->names[b] + "(" + size + ")";
    }
    out += "\n";
    return out;
}
