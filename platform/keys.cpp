#include "platform/keys.h"

#include "platform/machine.h"

namespace {

constexpr uint8_t key_rows = 11;
constexpr uint8_t key_columns = 7;

}  // namespace

// The scan order of the key reads with the code of each position; a zero
// code still ends the scan while its key is held.
const KeyScanEntry key_scan_order[key_scan_length] = {
    {{6, 6}, 41},  {{6, 5}, 42}, {{6, 4}, 43},  {{6, 3}, 44},  {{6, 2}, 45},  {{6, 1}, 0},
    {{5, 6}, 51},  {{5, 5}, 52}, {{5, 4}, 53},  {{5, 3}, 54},  {{5, 2}, 55},  {{5, 1}, 0},
    {{4, 6}, 62},  {{4, 5}, 63}, {{4, 4}, 64},  {{3, 5}, 73},  {{3, 6}, 72},  {{3, 4}, 74},
    {{3, 3}, 71},  {{3, 2}, 75}, {{2, 6}, 82},  {{2, 5}, 83},  {{2, 4}, 84},  {{2, 3}, 81},
    {{2, 2}, 85},  {{1, 6}, 91}, {{9, 5}, 25},  {{9, 4}, 34},  {{9, 6}, 24},  {{9, 3}, 26},
    {{1, 2}, 95},  {{1, 5}, 92}, {{1, 4}, 93},  {{1, 3}, 94},  {{4, 3}, 61},  {{0, 0}, 65},
    {{7, 6}, 31},  {{7, 5}, 32}, {{7, 4}, 33},  {{7, 3}, 0},   {{8, 6}, 21},  {{8, 5}, 22},
    {{8, 4}, 23},  {{8, 3}, 0},  {{10, 6}, 11}, {{10, 5}, 12}, {{10, 4}, 13}, {{10, 3}, 14},
    {{10, 2}, 15}, {{10, 1}, 0},
};

namespace {

// Index of the first held position in the scan order, or -1.
int key_scan() {
    for (int i = 0; i < key_scan_length; ++i) {
        const KeyPosition& at = key_scan_order[i].position;
        if (key_test(at.row, at.column) != 0) return i;
    }
    return -1;
}

}  // namespace

uint8_t key_code_at(uint8_t row, uint8_t column) {
    for (const KeyScanEntry& entry : key_scan_order) {
        if (entry.position.row == row && entry.position.column == column) return entry.code;
    }
    return 0;
}

uint8_t key_test(uint8_t row, uint8_t column) {
    machine_safe_point(SAFE_POINT_KEY_TEST);
    // A row outside the matrix selects no key line; a column outside it has
    // no bit in the byte read back.
    if (row >= key_rows || column >= key_columns) return 0;
    return machine_key_held(row, column) ? static_cast<uint8_t>(1u << column) : 0;
}

uint8_t key_read() {
    int found = key_scan();
    return found < 0 ? 0 : key_scan_order[found].code;
}

uint8_t key_read_released() {
    int found = key_scan();
    if (found < 0) return 0;
    const KeyPosition& at = key_scan_order[found].position;
    while (key_test(at.row, at.column) != 0) {
    }
    return key_scan_order[found].code;
}

uint8_t key_wait() {
    for (;;) {
        uint8_t code = key_read();
        if (code != 0) return code;
    }
}

void key_wait_code(uint8_t code) {
    while (key_read_released() != code) {
    }
}

void key_wait_none() {
    // Two all-rows reads in a row must both find nothing held.
    for (;;) {
        machine_safe_point(SAFE_POINT_KEY_TEST);
        if (machine_key_any_held()) continue;
        machine_safe_point(SAFE_POINT_KEY_TEST);
        if (!machine_key_any_held()) return;
    }
}
