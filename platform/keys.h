// The key matrix and key codes.
//
// Positions are (row 0..10, column 0..6). A key code is two decimal digits
// (11..95), 0 for none. Key reads scan 50 positions in a fixed order and stop
// at the first held one, coded or not.
#pragma once

#include <cstdint>

struct KeyPosition {
    uint8_t row = 0;
    uint8_t column = 0;
};

struct KeyScanEntry {
    KeyPosition position = {};
    uint8_t code = 0;
};

constexpr int key_scan_length = 50;
extern const KeyScanEntry key_scan_order[key_scan_length];

// Keys the programs name.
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

// Code of a position, 0 for positions without one (or outside the matrix).
uint8_t key_code_at(uint8_t row, uint8_t column);

uint8_t key_test(uint8_t row, uint8_t column);
uint8_t key_read();
uint8_t key_read_released();
uint8_t key_wait();
void key_wait_code(uint8_t code);
void key_wait_none();
