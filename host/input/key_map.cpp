/*
 * Ties PC keys to matrix positions in one constant table and searches it by name, terminal byte or
 * usage number. Each search walks from the top and returns the first match, as a pointer into the
 * table that stays good for the whole run. The printed listing adds the handheld's key names,
 * which come from the key script code.
 */
#include "host/input/key_map.h"

#include <strings.h>

#include <string>

#include "host/input/key_script.h"

// Rows may share a position: "5", Enter and KeypadEnter all hold 1,2 with code 95. The row count
// must equal key_map_length: more rows do not compile, and fewer leave blank entries at the end,
// which an empty name would match.
const KeyMapEntry key_map[key_map_length] = {
    // Function, cursor and control keys.
    {"F1", 10, 6, 11, 58, 0},
    {"F2", 10, 5, 12, 59, 0},
    {"F3", 10, 4, 13, 60, 0},
    {"F4", 10, 3, 14, 61, 0},
    {"F5", 10, 2, 15, 62, 0},
    {"F6", 10, 1, 0, 63, 0},
    {"Up", 9, 5, 25, 82, 0},
    {"Down", 9, 4, 34, 81, 0},
    {"Left", 9, 6, 24, 80, 0},
    {"Right", 9, 3, 26, 79, 0},
    {"Escape", 7, 3, 0, 41, 0x1B},
    {"Enter", 1, 2, 95, 40, '\r'},
    {"KeypadEnter", 1, 2, 95, 88, 0},
    {"Pause", 0, 0, 65, 72, 0},
    {"Ctrl+C", 0, 0, 65, 0, 0x03},
    {"PageDown", 6, 1, 0, 78, 0},
    {"PageUp", 5, 1, 0, 75, 0},
    {"Tab", 8, 3, 0, 43, '\t'},
    // Bands 9 and 8 on the digit row.
    {"1", 1, 6, 91, 30, '1'},
    {"2", 1, 5, 92, 31, '2'},
    {"3", 1, 4, 93, 32, '3'},
    {"4", 1, 3, 94, 33, '4'},
    {"5", 1, 2, 95, 34, '5'},
    {"6", 2, 3, 81, 35, '6'},
    {"7", 2, 6, 82, 36, '7'},
    {"8", 2, 5, 83, 37, '8'},
    {"9", 2, 4, 84, 38, '9'},
    {"0", 2, 2, 85, 39, '0'},
    // The sprite editor's zoom keys "+" (2,3) and "-" (2,2); the terminal
    // sends '+' for Shift+= and keypad +, '-' for both minus keys.
    {"=", 2, 3, 81, 46, '='},
    {"Keypad+", 2, 3, 81, 87, '+'},
    {"-", 2, 2, 85, 45, '-'},
    {"Keypad-", 2, 2, 85, 86, 0},
    // Bands 7 and 6 on the top letter row.
    {"Q", 3, 3, 71, 20, 'q'},
    {"W", 3, 6, 72, 26, 'w'},
    {"E", 3, 5, 73, 8, 'e'},
    {"R", 3, 4, 74, 21, 'r'},
    {"T", 3, 2, 75, 23, 't'},
    {"Y", 4, 3, 61, 28, 'y'},
    {"U", 4, 6, 62, 24, 'u'},
    {"I", 4, 5, 63, 12, 'i'},
    {"O", 4, 4, 64, 18, 'o'},
    // Bands 5 and 4 on the middle row.
    {"A", 5, 6, 51, 4, 'a'},
    {"S", 5, 5, 52, 22, 's'},
    {"D", 5, 4, 53, 7, 'd'},
    {"F", 5, 3, 54, 9, 'f'},
    {"G", 5, 2, 55, 10, 'g'},
    {"H", 6, 6, 41, 11, 'h'},
    {"J", 6, 5, 42, 13, 'j'},
    {"K", 6, 4, 43, 14, 'k'},
    {"L", 6, 3, 44, 15, 'l'},
    {";", 6, 2, 45, 51, ';'},
    // Bands 3 and 2 on the bottom row.
    {"Z", 7, 6, 31, 29, 'z'},
    {"X", 7, 5, 32, 27, 'x'},
    {"C", 7, 4, 33, 6, 'c'},
    {"V", 9, 4, 34, 25, 'v'},
    {"B", 8, 6, 21, 5, 'b'},
    {"N", 8, 5, 22, 17, 'n'},
    {"M", 8, 4, 23, 16, 'm'},
    {",", 9, 6, 24, 54, ','},
    {".", 9, 5, 25, 55, '.'},
    {"/", 9, 3, 26, 56, '/'},
    {"Space", 8, 3, 0, 44, ' '},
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
