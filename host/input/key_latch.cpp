/*
 * Keeps a count of keys down per matrix position and a separate set of unseen press counts for
 * each tester. A press raises both sets, while a test takes one only from its own, so the other
 * tester still sees the press.
 */
#include "host/input/key_latch.h"

#include <cstring>

void key_latch_down(KeyLatch* latch, int row, int column) {
    if (!key_position_inside(row, column)) return;
    if (latch->down[row][column] < UINT8_MAX) ++latch->down[row][column];
    for (auto& unseen : latch->unseen) {
        if (unseen[row][column] < key_latch_max_presses) ++unseen[row][column];
    }
}

void key_latch_up(KeyLatch* latch, int row, int column) {
    if (!key_position_inside(row, column)) return;
    // Stops at zero, since a key let go after key_latch_clear has no count left.
    if (latch->down[row][column] > 0) --latch->down[row][column];
}

void key_latch_press(KeyLatch* latch, int row, int column) {
    if (!key_position_inside(row, column)) return;
    for (auto& unseen : latch->unseen) unseen[row][column] = 1;
}

bool key_latch_test(KeyLatch* latch, int row, int column, KeyTester tester) {
    if (!key_position_inside(row, column)) return false;
    uint8_t& unseen = latch->unseen[tester == KEY_TESTER_TICK ? 1 : 0][row][column];
    // A quick press and release leaves down 0 and unseen 1: the first test gives true, the second
    // false.
    bool held = latch->down[row][column] != 0 || unseen != 0;
    if (unseen != 0) --unseen;
    return held;
}

bool key_latch_any(const KeyLatch& latch) {
    for (int row = 0; row < key_rows; ++row) {
        for (int column = 0; column < key_columns; ++column) {
            // Only the program's presses count here, not those left just for the tick.
            if (latch.down[row][column] != 0 || latch.unseen[0][row][column] != 0) return true;
        }
    }
    return false;
}

void key_latch_forget_presses(KeyLatch* latch) {
    std::memset(latch->unseen, 0, sizeof latch->unseen);
}

void key_latch_clear(KeyLatch* latch) {
    std::memset(latch->down, 0, sizeof latch->down);
    key_latch_forget_presses(latch);
}
