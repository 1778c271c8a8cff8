// Real keys on the key matrix: which positions are down now, and the presses
// that have not been seen yet.
//
// The programs poll, once a pass; a key pressed and let go between two tests
// would be lost, and a press held for a fixed time would be seen twice. So a
// press stays held for a position until that position has been tested once,
// then the position follows the keys really down on it. The tick and the
// program each see every press once (the break and contrast keys are tested
// by both, and the tick must not miss a break key that a program's key read
// took, nor the other way round).
//
// The window and a terminal that reports releases call key_latch_down and
// key_latch_up; a terminal that reports presses only calls key_latch_press
// for each press or auto-repeat (the key is then never down, only pressed).
#pragma once

#include <cstdint>

#include "platform/keys.h"

// Presses of one position not yet seen, at most (a key held down by the
// window system's repeat is one press).
constexpr uint8_t key_latch_max_presses = 8;

enum KeyTester : uint8_t {
    KEY_TESTER_PROGRAM = 0,
    KEY_TESTER_TICK = 1,
};

struct KeyLatch {
    uint8_t down[key_rows][key_columns] = {};       // PC keys down on it now
    uint8_t unseen[2][key_rows][key_columns] = {};  // presses, per tester
};

// A PC key on (row, column) went down: one more press to be seen.
void key_latch_down(KeyLatch* latch, int row, int column);
// A PC key on (row, column) went up.
void key_latch_up(KeyLatch* latch, int row, int column);
// A press or an auto-repeat from a terminal that reports presses only: the
// position reads as held until its next test. A repeat that comes before
// that test adds nothing, so a held key moves at the program's pace.
void key_latch_press(KeyLatch* latch, int row, int column);
// One test of (row, column) by `tester`: held while a key is down on it, or
// when a press has not been seen by that tester yet (which it now is).
bool key_latch_test(KeyLatch* latch, int row, int column, KeyTester tester);
// Whether any key is down or any press is unseen (nothing is taken).
bool key_latch_any(const KeyLatch& latch);
// Drops the presses not yet seen (queued input); keys down stay down.
void key_latch_forget_presses(KeyLatch* latch);
// Everything up and forgotten (focus lost, help opened, front end opened).
void key_latch_clear(KeyLatch* latch);
