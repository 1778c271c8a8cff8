// Key scripts: a list of steps that press and release matrix positions, and
// the player that replays them against the key tests of a running program.
//
//   tap KEY [N]     KEY reads as held for its next N tests (default 1); the
//                   next step starts once those N tests have happened
//   hold KEY        KEY reads as held from now on
//   release KEY     KEY no longer reads as held
//   wait MS         the next step starts MS milliseconds later
//
// KEY is `row,col` (row 0-10, column 0-6) or a name: F1..F6, ESC, BREAK, UP,
// DOWN, LEFT, RIGHT, EXE, CONTRAST0, CONTRAST1 (any case). `#` starts a
// comment. A test is one read of one position, whoever makes it; only tests
// of the tapped position count towards its N. Two taps of the same key in a
// row read as one longer press: put a wait (or a tap of another key) between
// them. After the last step no key is held.
//
// The player is pure: every call takes the current time in microseconds
// (virtual or real, the caller's choice), so the same script gives the same
// key readings for the same sequence of tests and times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

// The matrix a script's positions lie on (platform/keys.h).
constexpr int key_script_rows = key_rows;
constexpr int key_script_columns = key_columns;
// Largest N of a tap and largest MS of a wait.
constexpr uint32_t key_script_max_count = 1000000000;
constexpr uint32_t key_script_max_ms = 1000000000;

enum KeyStepKind : uint8_t {
    KEY_STEP_TAP = 0,
    KEY_STEP_HOLD = 1,
    KEY_STEP_RELEASE = 2,
    KEY_STEP_WAIT = 3,
};

struct KeyStep {
    KeyStepKind kind = KEY_STEP_TAP;
    uint8_t row = 0;
    uint8_t column = 0;
    uint32_t count = 0;  // tap: tests; wait: milliseconds
    int line = 0;        // line of the script it came from
};

struct KeyScript {
    std::vector<KeyStep> steps;
};

// Parses a KEY word (`row,col` or a name); false when it names no position.
bool key_script_key(const std::string& word, uint8_t* row, uint8_t* column);
// The name a script gives the position (EXE, BREAK, ...), or nullptr.
const char* key_script_name(int row, int column);

// Parses a whole script. On a fault: false, *fault_line = its line (from 1)
// and *fault = what is wrong; `script` then holds the steps before it.
bool key_script_parse(const std::string& text, KeyScript* script, int* fault_line,
                      std::string* fault);

// Largest key script file: a script is read whole before the program
// starts, so a larger one (or an endless device such as /dev/zero) is
// refused rather than read without bound.
constexpr size_t key_script_max_bytes = 1u << 20;

// Reads and parses a script file. On a fault: false and *error =
// "FILE:LINE: fault" (or "FILE: cannot read: reason", also for a folder and
// for a file larger than key_script_max_bytes).
bool key_script_load(const std::string& path, KeyScript* script, std::string* error);

// The latest start of a step a restored player takes: the end of any wait
// from there is still a number.
constexpr uint64_t key_player_max_us = UINT64_MAX / 2;

struct KeyPlayer {
    const KeyScript* script = nullptr;
    uint32_t step = 0;            // index of the current step (= size: done)
    uint64_t step_start_us = 0;   // when the current step started
    uint32_t tap_left = 0;        // tests the current tap still holds its key for
    uint8_t held[key_rows] = {};  // held by `hold`: bit 1 << column per row
};

// Starts the script at time `now_us` (a null script holds nothing).
void key_player_start(KeyPlayer* player, const KeyScript* script, uint64_t now_us);
// Runs every step due at `now_us`: holds, releases and waits that have ended.
void key_player_advance(KeyPlayer* player, uint64_t now_us);
// One test of (row, column) at `now_us`: whether the script holds it. A test
// of the tapped position counts towards the tap.
bool key_player_test(KeyPlayer* player, int row, int column, uint64_t now_us);
// Whether the script holds any position at `now_us` (no tap is counted).
bool key_player_any_held(KeyPlayer* player, uint64_t now_us);
bool key_player_done(const KeyPlayer& player);

// The player's state as one line of numbers, for the program that this one
// starts in its place, and back. Restoring refuses text that does not fit
// the script, or whose numbers are not whole decimal numbers in range (a
// step's start at most key_player_max_us); then the player is unchanged.
std::string key_player_save(const KeyPlayer& player);
bool key_player_restore(KeyPlayer* player, const KeyScript* script, const std::string& text);
