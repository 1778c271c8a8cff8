#include "host/input/key_map.h"

#include <strings.h>

#include <string>

#include "host/input/key_script.h"

namespace {

// A PC key on a named position.
constexpr KeyMapEntry on(const char* pc_key, KeyPosition at, uint16_t usage, char ch) {
    return {pc_key, at.row, at.column, key_code_at(at.row, at.column), usage, ch};
}

// A PC key on the position of a key code.
constexpr KeyMapEntry on_code(const char* pc_key, uint8_t code, uint16_t usage, char ch) {
    return on(pc_key, key_code_position(code), usage, ch);
}

}  // namespace

constinit const KeyMapEntry key_map[key_map_length] = {
    // Function, cursor and control keys.
    on("F1", KEY_F1, 58, 0),
    on("F2", KEY_F2, 59, 0),
    on("F3", KEY_F3, 60, 0),
    on("F4", KEY_F4, 61, 0),
    on("F5", KEY_F5, 62, 0),
    on("F6", KEY_F6, 63, 0),
    on("Up", KEY_UP, 82, 0),
    on("Down", KEY_DOWN, 81, 0),
    on("Left", KEY_LEFT, 80, 0),
    on("Right", KEY_RIGHT, 79, 0),
    on("Escape", KEY_ESC, 41, 0x1B),
    on("Enter", KEY_EXE, 40, '\r'),
    on("KeypadEnter", KEY_EXE, 88, 0),
    on("Pause", KEY_BREAK, 72, 0),
    on("Ctrl+C", KEY_BREAK, 0, 0x03),
    on("PageDown", KEY_CONTRAST_0, 78, 0),
    on("PageUp", KEY_CONTRAST_1, 75, 0),
    on("Tab", KEY_SPACE, 43, '\t'),
    // Bands 9 and 8 on the digit row.
    on_code("1", 91, 30, '1'),
    on_code("2", 92, 31, '2'),
    on_code("3", 93, 32, '3'),
    on_code("4", 94, 33, '4'),
    on_code("5", 95, 34, '5'),
    on_code("6", 81, 35, '6'),
    on_code("7", 82, 36, '7'),
    on_code("8", 83, 37, '8'),
    on_code("9", 84, 38, '9'),
    on_code("0", 85, 39, '0'),
    // The sprite editor's zoom keys plus and minus; the terminal sends '+'
    // for Shift+= and keypad +, '-' for both minus keys.
    on("=", KEY_PLUS, 46, '='),
    on("Keypad+", KEY_PLUS, 87, '+'),
    on("-", KEY_MINUS, 45, '-'),
    on("Keypad-", KEY_MINUS, 86, 0),
    // Bands 7 and 6 on the top letter row.
    on_code("Q", 71, 20, 'q'),
    on_code("W", 72, 26, 'w'),
    on_code("E", 73, 8, 'e'),
    on_code("R", 74, 21, 'r'),
    on_code("T", 75, 23, 't'),
    on_code("Y", 61, 28, 'y'),
    on_code("U", 62, 24, 'u'),
    on_code("I", 63, 12, 'i'),
    on_code("O", 64, 18, 'o'),
    // Bands 5 and 4 on the middle row.
    on_code("A", 51, 4, 'a'),
    on_code("S", 52, 22, 's'),
    on_code("D", 53, 7, 'd'),
    on_code("F", 54, 9, 'f'),
    on_code("G", 55, 10, 'g'),
    on_code("H", 41, 11, 'h'),
    on_code("J", 42, 13, 'j'),
    on_code("K", 43, 14, 'k'),
    on_code("L", 44, 15, 'l'),
    on_code(";", 45, 51, ';'),
    // Bands 3 and 2 on the bottom row.
    on_code("Z", 31, 29, 'z'),
    on_code("X", 32, 27, 'x'),
    on_code("C", 33, 6, 'c'),
    on_code("V", 34, 25, 'v'),
    on_code("B", 21, 5, 'b'),
    on_code("N", 22, 17, 'n'),
    on_code("M", 23, 16, 'm'),
    on_code(",", 24, 54, ','),
    on_code(".", 25, 55, '.'),
    on_code("/", 26, 56, '/'),
    on("Space", KEY_SPACE, 44, ' '),
};

const KeyMapEntry* key_map_by_name(const char* pc_key) {
    for (const KeyMapEntry& entry : key_map) {
        if (strcasecmp(entry.pc_key, pc_key) == 0) return &entry;
    }
    return nullptr;
}

const KeyMapEntry* key_map_by_char(char ch) {
    // Zero marks a row without a terminal byte, so a search for it would wrongly stop at F1.
    if (ch == 0) return nullptr;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // Enter's row holds the carriage return, so a newline finds Enter too.
    if (ch == '\n') ch = '\r';
    for (const KeyMapEntry& entry : key_map) {
        if (entry.ch == ch) return &entry;
    }
    return nullptr;
}

const KeyMapEntry* key_map_by_usage(int usage) {
    // Ctrl+C has usage 0, meaning none, and must not be found by it.
    if (usage <= 0) return nullptr;
    for (const KeyMapEntry& entry : key_map) {
        if (entry.usage == usage) return &entry;
    }
    return nullptr;
}

void key_map_print(FILE* out) {
    std::fprintf(out, "%-12s %-9s %-5s %s\n", "PC key", "position", "code", "name");
    for (const KeyMapEntry& entry : key_map) {
        // The longest position, such as "10,6", needs five bytes with its end mark.
        char position[8];
        std::snprintf(position, sizeof position, "%d,%d", entry.row, entry.column);
        std::string code = entry.code != 0 ? std::to_string(entry.code) : "-";
        // The handheld's name of the key, as programs and key scripts say it.
        const char* name = key_script_name(entry.row, entry.column);
        if (name != nullptr) {
            std::fprintf(out, "%-12s %-9s %-5s %s\n", entry.pc_key, position, code.c_str(), name);
        } else {
            // Without a name the code is printed unpadded, so the line has no trailing spaces.
            std::fprintf(out, "%-12s %-9s %s\n", entry.pc_key, position, code.c_str());
        }
    }
}
