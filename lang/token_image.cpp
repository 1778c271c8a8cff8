#include "lang/token_image.h"

const char keyword_table[keyword_count][5] = {
    "FNCT", "FEND", "FRUN", "HALT", "FGOB", "PAUS", "TEXT", "LINE", "RECT", "PIXL", "PIXT", "CLRS",
    "WKEY", "GKEY", "IIFF", "RNDM", "WAIT", "DRAW", "FRCT", "ARRY", "FMEM", "STOP", "RCLP", "SHFT",
    "DATA", "DEND", "BITM", "DBMP", "DISP", "SPRT", "CLSN", "WRTE", "READ", "%INT", "@TAB", "^SPR",
};

// The command numbers of token_image.h index this table: keep them in step.
static_assert(KEYWORD_SPR == keyword_count - 1);
static_assert(CMD_READ == keyword_commands - 1);

const char operator_table[operator_count] = {'|', '.', '+', '-', '*', '/', '=',
                                             '!', '<', '>', '&', ')', '('};

FunctionEntry functions[function_capacity] = {};
uint8_t* bitmaps[bitmap_capacity] = {};

int keyword_find(const char* name) {
    for (int k = 0; k < keyword_commands; ++k) {
        int same = 0;
        while (same < 4 && name[same] == keyword_table[k][same]) ++same;
        if (same == 4) return k;
    }
    return -1;
}

bool is_operator(uint8_t c) {
    for (char op : operator_table) {
        if (c == static_cast<uint8_t>(op)) return true;
    }
    return false;
}

bool is_field_letter(uint8_t c) {
    return c == 'X' || c == 'Y' || c == 'B' || c == 'M' || c == 'V' || c == 'D' || c == 'P';
}

bool is_sigil(uint8_t c) {
    return c == '%' || c == '$' || c == '^' || c == '[' || c == '@';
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
