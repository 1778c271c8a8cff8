#include "platform/keys.h"

#include "platform/machine.h"

namespace {

// The scan table holds each position once, on the matrix, and each code and
// key number once (0 apart), so the lookups above have one answer.
constexpr bool key_scan_order_sound() {
    for (int i = 0; i < key_scan_length; ++i) {
        const KeyScanEntry& a = key_scan_order[i];
        if (!key_position_inside(a.position.row, a.position.column)) return false;
        if ((a.code == 0) != (a.number == 0)) return false;
        for (int j = i + 1; j < key_scan_length; ++j) {
            const KeyScanEntry& b = key_scan_order[j];
            if (a.position == b.position) return false;
            if (a.code != 0 && a.code == b.code) return false;
            if (a.number != 0 && a.number == b.number) return false;
        }
    }
    return true;
}
static_assert(key_scan_order_sound());
static_assert(key_code_at(KEY_F1.row, KEY_F1.column) == 11 &&
                  key_code_at(KEY_EXE.row, KEY_EXE.column) == 95 &&
                  key_code_at(KEY_BREAK.row, KEY_BREAK.column) == 65,
              "the named keys lie where their codes say");

// Index of the first held position in the scan order, or -1.
int key_scan() {
    for (int i = 0; i < key_scan_length; ++i) {
        const KeyPosition& at = key_scan_order[i].position;
        if (key_test(at.row, at.column) != 0) return i;
    }
    return -1;
}

}  // namespace

uint8_t key_test(uint8_t row, uint8_t column) {
    machine_safe_point(SAFE_POINT_KEY_TEST);
    // A row outside the matrix selects no key line; a column outside it has
    // no bit in the byte read back.
    if (!key_position_inside(row, column)) return 0;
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
