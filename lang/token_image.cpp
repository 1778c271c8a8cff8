#include "lang/token_image.h"

#include <initializer_list>

// The numbers the image and its readers know stay where they are: a new
// row of lang/command_list.h goes after READ.
static_assert(CMD_FNCT == 0 && CMD_FRUN == 2 && CMD_DATA == 24 && CMD_READ == 32,
              "command numbers moved: add new commands at the end of lang/command_list.h");

FunctionEntry functions[function_capacity] = {};
uint8_t* bitmaps[bitmap_capacity] = {};

namespace {

// Four characters as one integer, so a keyword is found by whole compares.
constexpr uint32_t four_chars(const char* text) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

struct KeywordCodes {
    uint32_t code[keyword_commands] = {};
    constexpr KeywordCodes() {
        for (int k = 0; k < keyword_commands; ++k) code[k] = four_chars(keyword_table[k]);
    }
};

// Classes of the 256 byte values, one bit each.
constexpr uint8_t CLASS_OPERATOR = 1;
constexpr uint8_t CLASS_SIGIL = 2;
constexpr uint8_t CLASS_FIELD = 4;

struct ByteClasses {
    uint8_t of[256] = {};
    constexpr ByteClasses() {
        for (char op : operator_table) of[static_cast<uint8_t>(op)] |= CLASS_OPERATOR;
        for (uint8_t c : {'%', '$', '^', '[', '@'}) of[c] |= CLASS_SIGIL;
        for (uint8_t c : {'X', 'Y', 'B', 'M', 'V', 'D', 'P'}) of[c] |= CLASS_FIELD;
    }
};

constexpr KeywordCodes keyword_codes;
constexpr ByteClasses byte_classes;

}  // namespace

int keyword_find(const char* name) {
    // The four characters up to a terminator; a shorter name keeps a zero
    // byte, which no keyword holds, so it is found nowhere.
    uint32_t code = 0;
    for (int i = 0; i < 4 && name[i] != 0; ++i) {
        code |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
    }
    for (int k = 0; k < keyword_commands; ++k) {
        if (keyword_codes.code[k] == code) return k;
    }
    return -1;
}

bool is_operator(uint8_t c) {
    return (byte_classes.of[c] & CLASS_OPERATOR) != 0;
}

bool is_field_letter(uint8_t c) {
    return (byte_classes.of[c] & CLASS_FIELD) != 0;
}

bool is_sigil(uint8_t c) {
    return (byte_classes.of[c] & CLASS_SIGIL) != 0;
}

uint32_t token_element_bytes(const uint8_t* image, uint32_t pos, uint32_t length) {
    uint8_t lead = image[pos];
    if (lead == '#') {
        uint8_t k = pos + 1 < length ? image[pos + 1] : TOKEN_LINE_END;
        // A function index is below 100; FNCT or FRUN right before the line
        // end has none.
        bool indexed = (k == CMD_FNCT || k == CMD_FRUN) && pos + 2 < length &&
                       image[pos + 2] != TOKEN_LINE_END;
        return indexed ? 3 : 2;
    }
    if (lead == '"') {
        uint32_t end = pos + 1;
        while (end < length && image[end] != '"') ++end;
        return end + 1 - pos;
    }
    return is_sigil(lead) ? 2 : 1;
}
