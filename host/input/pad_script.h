// A test pad's script (VUK_TEST_PAD): what a virtual game pad does, step by
// step, in real time from when the window opens. The window attaches SDL's
// virtual game controller and plays it, so the pad's presses take the same
// way as a real pad's.
//
//   attach              the pad appears (plugged in)
//   detach              it goes (unplugged)
//   down BUTTON         BUTTON goes down (a pad_map.h name: a, start, dpup,
//   up BUTTON           lefttrigger, ...); up: it goes up
//   press BUTTON [MS]   down, and up again MS later (default 30)
//   stick X Y           the left stick moves to X, Y (-1..1; Y -1 is up)
//   wait MS             the next step comes MS milliseconds later
//
// `#` starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/input/pad_map.h"

enum PadStepKind : uint8_t {
    PAD_STEP_ATTACH = 0,
    PAD_STEP_DETACH,
    PAD_STEP_DOWN,
    PAD_STEP_UP,
    PAD_STEP_STICK,
    PAD_STEP_WAIT,
};

struct PadStep {
    PadStepKind kind = PAD_STEP_WAIT;
    PadInput input = PAD_A;  // down, up (not a stick direction)
    float x = 0, y = 0;      // stick
    uint32_t ms = 0;         // wait
};

struct PadScript {
    std::vector<PadStep> steps;
};

constexpr uint32_t pad_script_max_ms = 1000000;

// Parses a script; on a fault false and *fault = "line N: what is wrong".
bool pad_script_parse(const std::string& text, PadScript* script, std::string* fault);

struct PadPlayer {
    size_t step = 0;
    uint64_t next_us = 0;  // when the current step is due
};

// The next step due at `now_us`, or null when none is (yet, or any more).
// Waits are taken here: they only put the next step later.
const PadStep* pad_player_next(PadPlayer* player, const PadScript& script, uint64_t now_us);
bool pad_player_done(const PadPlayer& player, const PadScript& script);
