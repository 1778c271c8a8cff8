// The key matrix and key codes: the one place that says where each key is.
//
// Positions are (row 0..10, column 0..6). A key code is two decimal digits
// (11..95), 0 for none. Key reads scan 50 positions in a fixed order and stop
// at the first held one, coded or not. A key number (the interpreter's GKEY)
// names the position it tests: the one whose code it is, but for 91..94,
// which name (1,3), (1,6), (1,5) and (1,4), coded 94, 91, 92 and 93.
//
// The host's tables (the PC key map, key scripts, the key latch) take the
// matrix size, the names and the codes from here; everything below is
// constexpr, so reading a key costs what a literal table costs.
#pragma once

#include <cstdint>

#include "platform/machine.h"

constexpr int key_rows = 11;
constexpr int key_columns = 7;

struct KeyPosition {
    uint8_t row = 0;
    uint8_t column = 0;
};

constexpr bool operator==(KeyPosition a, KeyPosition b) {
    return a.row == b.row && a.column == b.column;
}

// Whether (row, column) lies on the matrix.
constexpr bool key_position_inside(int row, int column) {
    return row >= 0 && row < key_rows && column >= 0 && column < key_columns;
}

// The keys by name, as the programs' texts and key scripts say them; the
// last six, which no text names, by the PC key that stands for them.
constexpr KeyPosition KEY_F1 = {10, 6};
constexpr KeyPosition KEY_F2 = {10, 5};
constexpr KeyPosition KEY_F3 = {10, 4};
constexpr KeyPosition KEY_F4 = {10, 3};
constexpr KeyPosition KEY_F5 = {10, 2};
constexpr KeyPosition KEY_F6 = {10, 1};
constexpr KeyPosition KEY_ESC = {7, 3};
constexpr KeyPosition KEY_BREAK = {0, 0};
constexpr KeyPosition KEY_CONTRAST_0 = {6, 1};
constexpr KeyPosition KEY_CONTRAST_1 = {5, 1};
constexpr KeyPosition KEY_LEFT = {9, 6};
constexpr KeyPosition KEY_UP = {9, 5};
constexpr KeyPosition KEY_DOWN = {9, 4};
constexpr KeyPosition KEY_RIGHT = {9, 3};
constexpr KeyPosition KEY_EXE = {1, 2};
constexpr KeyPosition KEY_Y = {4, 3};      // the sprite editor's fill
constexpr KeyPosition KEY_B = {8, 6};      // the sprite editor's paint
constexpr KeyPosition KEY_N = {8, 5};      // the sprite editor's slow pass
constexpr KeyPosition KEY_PLUS = {2, 3};   // the sprite editor's zoom in
constexpr KeyPosition KEY_MINUS = {2, 2};  // the sprite editor's zoom out
constexpr KeyPosition KEY_SPACE = {8, 3};  // no code; no program tests it

struct KeyScanEntry {
    KeyPosition position = {};
    uint8_t code = 0;
    uint8_t number = 0;  // the key number that tests this position, 0 for none
};

constexpr int key_scan_length = 50;

// The scan order of the key reads with the code and the key number of each
// position; a zero code still ends the scan while its key is held.
inline constexpr KeyScanEntry key_scan_order[key_scan_length] = {
    {{6, 6}, 41, 41},  {{6, 5}, 42, 42},  {{6, 4}, 43, 43},  {{6, 3}, 44, 44},  {{6, 2}, 45, 45},
    {{6, 1}, 0, 0},    {{5, 6}, 51, 51},  {{5, 5}, 52, 52},  {{5, 4}, 53, 53},  {{5, 3}, 54, 54},
    {{5, 2}, 55, 55},  {{5, 1}, 0, 0},    {{4, 6}, 62, 62},  {{4, 5}, 63, 63},  {{4, 4}, 64, 64},
    {{3, 5}, 73, 73},  {{3, 6}, 72, 72},  {{3, 4}, 74, 74},  {{3, 3}, 71, 71},  {{3, 2}, 75, 75},
    {{2, 6}, 82, 82},  {{2, 5}, 83, 83},  {{2, 4}, 84, 84},  {{2, 3}, 81, 81},  {{2, 2}, 85, 85},
    {{1, 6}, 91, 92},  {{9, 5}, 25, 25},  {{9, 4}, 34, 34},  {{9, 6}, 24, 24},  {{9, 3}, 26, 26},
    {{1, 2}, 95, 95},  {{1, 5}, 92, 93},  {{1, 4}, 93, 94},  {{1, 3}, 94, 91},  {{4, 3}, 61, 61},
    {{0, 0}, 65, 65},  {{7, 6}, 31, 31},  {{7, 5}, 32, 32},  {{7, 4}, 33, 33},  {{7, 3}, 0, 0},
    {{8, 6}, 21, 21},  {{8, 5}, 22, 22},  {{8, 4}, 23, 23},  {{8, 3}, 0, 0},    {{10, 6}, 11, 11},
    {{10, 5}, 12, 12}, {{10, 4}, 13, 13}, {{10, 3}, 14, 14}, {{10, 2}, 15, 15}, {{10, 1}, 0, 0},
};

// Code of a position, 0 for positions without one (or outside the matrix).
constexpr uint8_t key_code_at(uint8_t row, uint8_t column) {
    for (const KeyScanEntry& entry : key_scan_order) {
        if (entry.position.row == row && entry.position.column == column) return entry.code;
    }
    return 0;
}

// The position of a key code (11..95); the break key's for a code no key has.
constexpr KeyPosition key_code_position(uint8_t code) {
    for (const KeyScanEntry& entry : key_scan_order) {
        if (code != 0 && entry.code == code) return entry.position;
    }
    return KEY_BREAK;
}

// Key numbers run 0..key_number_count - 1.
constexpr int key_number_count = 96;

// The position key number k tests; the break key's for a number no position
// has (and for one outside 0..95).
constexpr KeyPosition key_number_position(int k) {
    for (const KeyScanEntry& entry : key_scan_order) {
        if (k != 0 && entry.number == k) return entry.position;
    }
    return KEY_BREAK;
}

// A key of the running program for the help, by its name.
constexpr ProgramKey program_key(KeyPosition key, const char* action) {
    return {key.row, key.column, action};
}

uint8_t key_test(uint8_t row, uint8_t column);
uint8_t key_read();
uint8_t key_read_released();
uint8_t key_wait();
void key_wait_code(uint8_t code);
void key_wait_none();
