/*
 * Scans a tokenized program for commands that wait for or test a key, and hands the machine layer
 * a list of those keys with short labels. program_keys_name holds the list for one call;
 * program_keys_find empties it, walks the image element by element and passes its hits to add_key.
 */
#include "runner/program_keys.h"

#include <cstdio>

#include "lang/token_image.h"
#include "platform/keys.h"

namespace {

// Adds a key unless its position is listed already.
void add_key(ProgramKeyList* list, uint8_t row, uint8_t column, const char* action) {
    // The first label wins: a GKEY on the EXE position after a PAUS leaves "PAUS waits" in place.
    for (int i = 0; i < list->count; ++i) {
        if (list->keys[i].row == row && list->keys[i].column == column) return;
    }
    if (list->count >= program_keys_capacity) return;
    // The stored key points into the list's own text, so a copied list would still refer to the
    // original.
    char* text = list->actions[list->count];
    std::snprintf(text, program_key_action_bytes, "%s", action);
    list->keys[list->count] = {row, column, text};
    ++list->count;
}

// The key number of a GKEY whose first argument is a literal ('.' and
// digits up to the separator); -1 for any other expression. A number past
// the table tests the break key's position, as the run does.
int literal_key_number(const uint8_t* image, uint32_t pos, uint32_t length) {
    if (pos >= length || image[pos] != '.') return -1;
    ++pos;
    int number = 0;
    uint32_t digits = 0;
    while (pos < length && image[pos] <= 9) {
        // Growth stops at five digits, so a long literal cannot overflow. The elements '.', 4, 7,
        // 32 give 47.
        if (number < 10000) number = number * 10 + image[pos];
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= length || image[pos] != 32) return -1;
    return number;
}

}  // namespace

void program_keys_find(const uint8_t* image, uint32_t length, ProgramKeyList* list) {
    list->count = 0;
    // Stepping by whole elements keeps a '#' byte inside a longer element from being taken for a
    // command.
    for (uint32_t pos = 0; pos < length; pos += token_element_bytes(image, pos, length)) {
        if (image[pos] != '#' || pos + 1 >= length) continue;
        const uint8_t command = image[pos + 1];
        if (command == CMD_PAUS) {
            add_key(list, KEY_EXE.row, KEY_EXE.column, "PAUS waits");
        } else if (command == CMD_WKEY) {
            add_key(list, program_key_any_row, 0, "WKEY waits");
        } else if (command == CMD_GKEY) {
            const int number = literal_key_number(image, pos + 2, length);
            if (number < 0) continue;
            const KeyPosition key =
                number < key_number_count ? key_number_position(number) : KEY_BREAK;
            char action[program_key_action_bytes];
            std::snprintf(action, sizeof action, "GKEY %d", number);
            add_key(list, key.row, key.column, action);
        }
    }
}

void program_keys_name(const char* program, const uint8_t* image, uint32_t length) {
    // Duplicates are dropped, so one entry per matrix position plus the any-key entry is enough.
    static_assert(program_keys_capacity >= key_rows * key_columns + 1);
    ProgramKeyList list;
    program_keys_find(image, length, &list);
    char heading[32];
    std::snprintf(heading, sizeof heading, "%s: its keys", program);
    // The heading and labels live in this stack frame, so their pointers end with this call.
    machine_program_keys(heading, list.keys, list.count);
}
