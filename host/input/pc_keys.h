// The PC keys a front end reports going down and up (the window by SDL
// scancode, the page by KeyboardEvent.code, both as USB HID usages; the
// terminal's keyboard protocol by key map entry), held on the key matrix
// through the key map and a key latch.
//
// Each key of the map is down at most once, so an auto-repeat or a second
// key-down of a key already down adds no press. Ctrl+C is the break key for
// as long as C is down: C going up lets go of it too, whichever of Ctrl and
// C comes up first.
#pragma once

#include "host/input/key_latch.h"
#include "host/input/key_map.h"
#include "host/input/pad_map.h"

// Game pads open at once, at most; a further one is not read.
constexpr int pc_keys_max_pads = 4;

struct PcKeys {
    bool down[key_map_length] = {};   // PC keys down now
    KeyLatch latch;                   // the same per matrix position, and presses unseen
    PadState pads[pc_keys_max_pads];  // game pads, holding positions on the same latch
};

// The key of a key map entry goes down or up (a null entry: nothing).
void pc_keys_set(PcKeys* keys, const KeyMapEntry* entry, bool down);
// Every key and pad button up and every press forgotten (focus lost, help
// opened); a pad held down counts again once it is pressed again.
void pc_keys_release_all(PcKeys* keys);
// The Ctrl+C rule for a key event by USB HID usage: true when the event was
// C going down with Ctrl, which holds the break key and is done with; C
// going up also lets go of the break key, and is still the C key's (false).
bool pc_keys_ctrl_c(PcKeys* keys, int usage, bool down, bool ctrl);
// The key of a USB HID usage goes down or up; false for a key the map does
// not hold.
bool pc_keys_usage(PcKeys* keys, int usage, bool down);
