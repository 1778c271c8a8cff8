// The page's keys by KeyboardEvent.code.
//
// A browser names a key by its place on the keyboard (KeyboardEvent.code:
// "KeyQ", "Digit1", "ArrowUp", "Enter", ...), as the window names it by its
// USB HID usage; web_code_usage turns one into the other, so the page uses
// the window's key map (host/input/key_map.h) and its handling of PC keys
// (host/input/pc_keys.h) unchanged.
#pragma once

// The USB HID usage of a KeyboardEvent.code name, 0 for a key the map does
// not know.
int web_code_usage(const char* code);
