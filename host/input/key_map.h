// The PC keyboard on the key matrix: one table used by the terminal, the
// window and the page, and printed by `vuk keys`. Positions and codes come
// from platform/keys.h.
//
// Each entry names a PC key, the matrix position it holds and that
// position's key code (0 for positions without one). `usage` is the key's
// USB HID usage number (what SDL calls its scancode, so the layout follows
// the keys' places, not their labels); `ch` is the byte a terminal sends for
// it, 0 when it sends an escape sequence or nothing.
//
// The coded keys lie over the PC rows by band (the tens digit of the code):
//
//   1 2 3 4 5  ->  91 92 93 94 95      6 7 8 9 0  ->  81 82 83 84 85
//   Q W E R T  ->  71 72 73 74 75      Y U I O    ->  61 62 63 64
//   A S D F G  ->  51 52 53 54 55      H J K L ;  ->  41 42 43 44 45
//   Z X C V    ->  31 32 33 34         B N M , . / -> 21 22 23 24 25 26
//
// plus F1-F5 (11-15), the cursor keys (24 25 34 26), Enter (95), the
// break key (65) on Pause and Ctrl+C, and + (= with or without Shift, keypad
// +) and - (either minus key) on 81 and 85, the sprite editor's zoom keys.
#pragma once

#include <cstdint>
#include <cstdio>

struct KeyMapEntry {
    const char* pc_key = "";  // the PC key's name ("Q", "F1", "PageDown", "Ctrl+C")
    uint8_t row = 0;
    uint8_t column = 0;
    uint8_t code = 0;    // key code of the position
    uint16_t usage = 0;  // USB HID usage (SDL scancode); 0 for none
    char ch = 0;         // terminal byte (letters: the lower case one)
};

constexpr int key_map_length = 62;
extern const KeyMapEntry key_map[key_map_length];

// The entry of a PC key name (as in the table, any case), or null.
const KeyMapEntry* key_map_by_name(const char* pc_key);
// The entry of a terminal byte (letters in either case), or null.
const KeyMapEntry* key_map_by_char(char ch);
// The entry of a USB HID usage number, or null.
const KeyMapEntry* key_map_by_usage(int usage);

// Prints the table: PC key, matrix position, key code.
void key_map_print(FILE* out);
