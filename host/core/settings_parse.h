// The texts of the host's settings read into values, apart from the
// environment, so that the host, its tests and the fuzzer read them alike.
// Every number is checked against its range before any arithmetic.
#pragma once

#include <cstdint>
#include <string>

#include "host/input/key_script.h"

// A whole decimal number: digits only (no sign, no space), at most `max`.
bool setting_number_parse(const std::string& text, uint64_t max, uint64_t* value);

// What VUK_RESUME hands on: "CLOCK" or "CLOCK PLAYER", the virtual clock in
// microseconds (at most clock_max_us) and the key player's place in the
// script (key_player_save's text).
struct ResumeState {
    uint64_t clock_us = 0;
    bool has_player = false;  // the player was restored into `player`
    KeyPlayer player;
};

// Reads `text` (not empty) for `script` (the script of this run, possibly
// without steps). A place in the script is taken only when the script has
// steps (a run without a script has nothing to carry on). False with
// *error = the line to refuse the start with: a clock that is not a number
// or out of range, a place that does not fit the script.
bool resume_parse(const std::string& text, const KeyScript* script, ResumeState* state,
                  std::string* error);
