// Terminal input: characters through the key map, the escape sequences of
// the cursor, function and page keys, the quit byte, the help key, and the
// keyboard enhancement protocol's key events with the terminal's answers.
//
// Plain bytes and legacy sequences are presses only: the key reads as held
// until its position has been tested once (an auto-repeat presses it again).
// With the protocol pushed, a key is down from its press to its release
// event, and a press is seen even when the release comes before the test
// (host/key_latch.h).
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/clock/clock.h"
#include "host/input/key_map.h"
#include "host/term/private/term_state.h"

namespace term_state {

void keys_clear() {
    pc_keys_release_all(&term.keys);
}

void toggle_help() {
    term.help_open = !term.help_open;
    keys_clear();
    forget_cells();
    if (term.help_open) {
        clear_screen();  // the kitty picture would stay over the help
    } else {
        // Back to what was there: the picture, or the console text.
        clear_screen();
        if (!term.grey_on) write_text(term.console);
    }
}

namespace {

enum KeyEvent : uint8_t { KEY_PRESS = 1, KEY_REPEAT = 2, KEY_RELEASE = 3 };

// Kitty's codes of keys that have no character.
constexpr int code_pause = 57362;
constexpr int code_keypad_minus = 57412;
constexpr int code_keypad_plus = 57413;
constexpr int code_keypad_enter = 57414;
constexpr int modifier_shift = 1;
constexpr int modifier_ctrl = 4;

bool discarding_input = false;

// One key event. A press without a release to come (`has_release` false)
// holds the key for one test.
void key_event(const KeyMapEntry* entry, KeyEvent event, bool has_release) {
    if (entry == nullptr) return;
    if (event == KEY_RELEASE) {
        pc_keys_set(&term.keys, entry, false);
        return;
    }
    if (discarding_input) return;
    if (term.help_open) {
        if (event == KEY_PRESS && std::strcmp(entry->pc_key, "Escape") == 0) toggle_help();
        return;
    }
    if (event == KEY_PRESS && std::strcmp(entry->pc_key, "Escape") == 0) term.escape = true;
    if (!has_release) {
        key_latch_press(&term.keys.latch, entry->row, entry->column);
    } else if (!term.keys.down[entry - key_map]) {
        pc_keys_set(&term.keys, entry, true);  // a repeat whose press was missed counts as one
    }
}

void plain_press(const KeyMapEntry* entry) {
    key_event(entry, KEY_PRESS, false);
}

void help_key(KeyEvent event) {
    if (event == KEY_PRESS && !discarding_input) toggle_help();
}

// The numbers of a CSI sequence's parameters: fields split by ';', each of
// up to three parts split by ':'. Missing numbers are 0.
struct CsiFields {
    int count = 0;
    int value[4][3] = {};
};

CsiFields parse_fields(const std::string& parameters) {
    CsiFields fields;
    fields.count = 1;
    int field = 0, part = 0;
    for (char c : parameters) {
        if (c == ';') {
            if (++field >= 4) break;
            part = 0;
            fields.count = field + 1;
        } else if (c == ':') {
            if (part < 2) ++part;
        } else if (c >= '0' && c <= '9') {
            int& number = fields.value[field][part];
            if (number < 10000000) number = number * 10 + (c - '0');
        }
    }
    return fields;
}

// The event type and modifiers of field 1 ("modifiers:event"): a press
// when absent.
KeyEvent field_event(const CsiFields& fields) {
    int event = fields.count > 1 ? fields.value[1][1] : 0;
    return event == KEY_REPEAT || event == KEY_RELEASE ? static_cast<KeyEvent>(event) : KEY_PRESS;
}

int field_modifiers(const CsiFields& fields) {
    int value = fields.count > 1 ? fields.value[1][0] : 0;
    return value > 0 ? value - 1 : 0;
}

// The key of a legacy CSI or SS3 sequence: its final byte and first number.
const KeyMapEntry* legacy_key(char final, int number) {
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

// CSI code[:shifted[:base]] ; modifiers[:event] [; text] u
void protocol_key(const CsiFields& fields) {
    int code = fields.value[0][0];
    int shifted = fields.value[0][1];
    int modifiers = field_modifiers(fields);
    KeyEvent event = field_event(fields);
    bool release = event == KEY_RELEASE;
    if ((modifiers & modifier_shift) != 0 && shifted == '?') {
        help_key(event);
        return;
    }
    if ((modifiers & modifier_ctrl) != 0 && code == '\\') {
        if (event == KEY_PRESS && !discarding_input) term.quit = true;
        return;
    }
    const KeyMapEntry* ctrl_c = key_map_by_name("Ctrl+C");
    if (code == 'c' || code == 'C') {
        // C's release lets go of the break key too, whichever came up first.
        if (release) pc_keys_set(&term.keys, ctrl_c, false);
        if ((modifiers & modifier_ctrl) != 0 && !release) {
            key_event(ctrl_c, event, term.enhanced != 0);
            return;
        }
    }
    const KeyMapEntry* entry = nullptr;
    switch (code) {
        case 27:
            entry = key_map_by_name("Escape");
            break;
        case code_pause:
            entry = key_map_by_name("Pause");
            break;
        case code_keypad_minus:
            entry = key_map_by_name("Keypad-");
            break;
        case code_keypad_plus:
            entry = key_map_by_name("Keypad+");
            break;
        case code_keypad_enter:
            entry = key_map_by_name("KeypadEnter");
            break;
        default:
            if (code > 0 && code < 0x7F) entry = key_map_by_char(static_cast<char>(code));
            break;
    }
    key_event(entry, event, term.enhanced != 0);
}

// A whole CSI sequence: `parameters` (bytes 0x30-0x3F) and the final byte.
void csi_sequence(const std::string& parameters, char final) {
    if (!parameters.empty() && parameters[0] == '?') {
        if (final == 'u' && term.enhanced == 0 && term.open) {
            // The terminal has the protocol: ask for its key events (not
            // when the answer comes as the terminal is being given back).
            write_all(keyboard_push, sizeof keyboard_push - 1);
            term.enhanced = 1;
        }
        if (final == 'c') {
            attributes_answer(parameters.substr(1));
            term.answer_owed = false;
        }
        return;
    }
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) return;
    CsiFields fields = parse_fields(parameters);
    bool enhanced = term.enhanced != 0;
    if (final == 'u') {
        protocol_key(fields);
        return;
    }
    if (final == 't') {
        size_answer(fields.value[0][0], fields.value[1][0], fields.value[2][0]);
        return;
    }
    // The cursor position asked for; else (CSI 1 ; modifiers R) F3.
    if (final == 'R' && fields.count == 2 &&
        position_answer(fields.value[0][0], fields.value[1][0])) {
        return;
    }
    if (final == 'O' || final == 'I') {
        if (final == 'O') keys_clear();  // focus lost: no key stays down
        return;
    }
    KeyEvent event = field_event(fields);
    if (final == '~' && fields.value[0][0] == help_f10) {
        help_key(event);
        return;
    }
    key_event(legacy_key(final, fields.value[0][0]), event, enhanced);
}

// An application program command (ESC _ ... ST) at input[i]: the graphics
// protocol's answers. Another ESC ends it too (then that one is read on
// its own), so a stray ESC _ swallows no keys after it.
size_t decode_string(const std::string& input, size_t i, bool* partial) {
    size_t size = input.size();
    size_t j = i + 2;
    while (j < size && input[j] != 0x1B && input[j] != 0x07) ++j;
    if (j >= size || (input[j] == 0x1B && j + 1 >= size)) {
        *partial = true;
        return size;
    }
    graphics_answer(input.substr(i + 2, j - i - 2));
    if (input[j] == 0x07) return j + 1;
    return input[j + 1] == '\\' ? j + 2 : j;
}

// Decodes the escape sequence at input[i] (an ESC). Returns the index after
// it, or `size` with *partial set when the sequence goes on past the input.
size_t decode_escape(const std::string& input, size_t i, bool* partial) {
    size_t size = input.size();
    if (i + 1 < size && input[i + 1] == '_') return decode_string(input, i, partial);
    if (i + 1 >= size || (input[i + 1] != '[' && input[i + 1] != 'O')) {
        plain_press(key_map_by_name("Escape"));
        return i + 1;
    }
    size_t j = i + 2;
    if (input[i + 1] == 'O') {
        // SS3: one final byte.
        if (j >= size) {
            *partial = true;
            return size;
        }
        key_event(legacy_key(input[j], 0), KEY_PRESS, false);
        return j + 1;
    }
    if (j < size && input[j] == '[') {
        // The Linux console's F1-F5: ESC [ [ A .. E.
        if (j + 1 >= size) {
            *partial = true;
            return size;
        }
        if (input[j + 1] >= 'A' && input[j + 1] <= 'E') {
            static const char* const names[] = {"F1", "F2", "F3", "F4", "F5"};
            plain_press(key_map_by_name(names[input[j + 1] - 'A']));
        }
        return j + 2;
    }
    size_t start = j;
    while (j < size && input[j] >= 0x30 && input[j] <= 0x3F) ++j;
    size_t end = j;
    while (j < size && input[j] >= 0x20 && input[j] <= 0x2F) ++j;
    if (j >= size) {
        *partial = true;
        return size;
    }
    char final = input[j];
    if (final >= 0x40 && final <= 0x7E) {
        csi_sequence(input.substr(start, end - start), final);
        return j + 1;
    }
    return j;  // not a sequence: the byte is read on its own
}

void decode(std::string* input) {
    size_t i = 0;
    while (i < input->size()) {
        char c = (*input)[i];
        if (c == 0x1B) {
            bool partial = false;
            size_t next = decode_escape(*input, i, &partial);
            if (partial) {
                // Kept for the rest to come, unless it never ends.
                if (input->size() - i > partial_keep_bytes) i = input->size();
                break;
            }
            i = next;
            continue;
        }
        if (c == quit_byte) {
            if (!discarding_input) term.quit = true;
        } else if (c == help_byte) {
            help_key(KEY_PRESS);
        } else {
            plain_press(key_map_by_char(c));
        }
        ++i;
    }
    input->erase(0, i);
}

// Reads what is there; true when something was read.
bool read_input() {
    char buffer[256];
    bool any = false;
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) return any;
        term.partial.append(buffer, static_cast<size_t>(n));
        any = true;
    }
}

}  // namespace

void read_keys(bool discarding) {
    discarding_input = discarding;
    if (read_input()) decode(&term.partial);
    discarding_input = false;
}

void await_answers() {
    uint64_t end = clock_real_us() + answer_wait_us;
    while (term.answer_owed) {
        uint64_t now = clock_real_us();
        if (now >= end) break;
        pollfd input = {0, POLLIN, 0};
        int wait_ms = static_cast<int>((end - now + 999) / 1000);
        if (poll(&input, 1, wait_ms) <= 0) break;
        read_keys(true);
    }
    term.answer_owed = false;
}

}  // namespace term_state
