// Terminal input: characters through the key map, the escape sequences of
// the cursor, function and page keys, the quit byte and the help key. Each
// press holds its key for a short time.
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/input/key_map.h"
#include "host/term/private/term_state.h"

namespace term_state {

void toggle_help() {
    term.help_open = !term.help_open;
    std::memset(term.held_until, 0, sizeof term.held_until);
    forget_cells();
    if (!term.help_open) {
        // Back to what was there: the picture, or the console text.
        write_text(clear_sequence);
        if (!term.grey_on) write_text(term.console);
    }
}

namespace {

void press(const KeyMapEntry* entry, uint64_t now) {
    if (entry == nullptr) return;
    if (term.help_open) {
        if (std::strcmp(entry->pc_key, "Escape") == 0) toggle_help();
        return;
    }
    term.held_until[entry->row][entry->column] = now + key_hold_us;
}

// The key of a CSI or SS3 sequence: `final` byte and first number.
const KeyMapEntry* sequence_key(char final, int number) {
    switch (final) {
        case 'A':
            return key_map_by_name("Up");
        case 'B':
            return key_map_by_name("Down");
        case 'C':
            return key_map_by_name("Right");
        case 'D':
            return key_map_by_name("Left");
        case 'P':
            return key_map_by_name("F1");
        case 'Q':
            return key_map_by_name("F2");
        case 'R':
            return key_map_by_name("F3");
        case 'S':
            return key_map_by_name("F4");
        case 'M':
            return key_map_by_name("Enter");  // keypad Enter in SS3 form
        default:
            break;
    }
    if (final != '~') return nullptr;
    static const char* const tilde_keys[] = {
        nullptr, nullptr, nullptr, nullptr, nullptr, "PageUp", "PageDown", nullptr, nullptr,
        nullptr, nullptr, "F1",    "F2",    "F3",    "F4",     "F5",       nullptr, "F6"};
    if (number < 0 || number >= static_cast<int>(sizeof tilde_keys / sizeof tilde_keys[0])) {
        return nullptr;
    }
    return tilde_keys[number] != nullptr ? key_map_by_name(tilde_keys[number]) : nullptr;
}

// Decodes the escape sequence at input[i] (an ESC); returns the index after it.
size_t decode_escape(const char* input, size_t i, size_t size, uint64_t now) {
    if (i + 1 >= size || (input[i + 1] != '[' && input[i + 1] != 'O')) {
        press(key_map_by_name("Escape"), now);
        return i + 1;
    }
    size_t j = i + 2;
    if (input[i + 1] == '[' && j < size && input[j] == '[') {
        // The Linux console's F1-F5: ESC [ [ A .. E.
        if (j + 1 < size && input[j + 1] >= 'A' && input[j + 1] <= 'E') {
            static const char* const names[] = {"F1", "F2", "F3", "F4", "F5"};
            press(key_map_by_name(names[input[j + 1] - 'A']), now);
        }
        return j + 2;
    }
    int number = 0;
    bool first = true;
    while (j < size && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';')) {
        if (input[j] == ';') first = false;
        if (first && number < 1000) number = number * 10 + (input[j] - '0');
        ++j;
    }
    if (j >= size) return j;
    if (input[j] == '~' && number == help_f10) {
        toggle_help();
    } else {
        press(sequence_key(input[j], number), now);
    }
    return j + 1;
}

}  // namespace

void read_keys(uint64_t now) {
    char input[256];
    for (;;) {
        ssize_t n = read(0, input, sizeof input);
        if (n <= 0) return;
        size_t size = static_cast<size_t>(n);
        for (size_t i = 0; i < size;) {
            if (input[i] == 0x1B) {
                i = decode_escape(input, i, size, now);
                continue;
            }
            if (input[i] == quit_byte) term.quit = true;
            if (input[i] == help_byte) {
                toggle_help();
            } else {
                press(key_map_by_char(input[i]), now);
            }
            ++i;
        }
    }
}

}  // namespace term_state
