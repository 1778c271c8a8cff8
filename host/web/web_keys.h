// The page's keys: KeyboardEvent.code names on the key map, and the press
// rule the canvas front end keeps.
//
// A browser names a key by its place on the keyboard (KeyboardEvent.code:
// "KeyQ", "Digit1", "ArrowUp", "Enter", ...), as the window names it by its
// USB HID usage; web_code_usage turns one into the other, so the page uses
// the window's key map (host/input/key_map.h) unchanged.
//
// Press rule: a key that went down reads as held at least until its
// position has been tested once, then it follows the real key. A press and
// its release that both arrive while the program is busy are still seen by
// the next test. The keyboard and the on-screen keys hold positions
// together: a position is held while any of them holds it.
#pragma once

#include <cstdint>

#include "host/input/key_script.h"

// The USB HID usage of a KeyboardEvent.code name, 0 for a key the map does
// not know.
int web_code_usage(const char* code);

struct WebKeys {
    uint8_t holders[key_script_rows][key_script_columns] = {};  // keys down on the position
    uint8_t unseen[key_script_rows] = {};  // pressed, not yet tested: bit 1 << column
};

void web_keys_press(WebKeys* keys, int row, int column);
void web_keys_release(WebKeys* keys, int row, int column);
// Lets every key go; presses not yet tested are still seen once.
void web_keys_release_all(WebKeys* keys);
// One test of (row, column): held, or pressed since the last test.
bool web_keys_test(WebKeys* keys, int row, int column);
// Whether any position is held or pressed and not yet tested (no test is
// counted).
bool web_keys_any(const WebKeys& keys);
