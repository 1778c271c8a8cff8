// The window front end as the host sees it (window_module.cpp).
#pragma once

#include "host/front/front_end.h"

// The window front end lives in the module vuk-window.so beside the program
// or, installed, in ../lib/vuk from the program's folder (host/window),
// loaded when a window first opens; this table hands every call on to the
// module's own. Without SDL2 in the build, or without the module, its open
// fails with the reason.
extern const FrontEnd window_front_end;

// For tests: queues a key event on the open window as the window system
// would deliver it (USB HID usage, Ctrl held or not); the next pump handles
// it like any other. Does nothing without an open window.
void window_test_key(int usage, bool ctrl, bool down);
