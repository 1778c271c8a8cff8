// The window module, vuk-window.so: the one symbol the host looks up in it
// (host/core/window_module.cpp loads it, window_front.cpp defines it).
#pragma once

#include "host/front/front_end.h"

// The module's one symbol: its table, or null when `front_end_size` shows
// that the program was built with another FrontEnd than the module.
using WindowModuleEntry = const FrontEnd* (*)(unsigned front_end_size);
constexpr const char* window_module_file = "vuk-window.so";
constexpr const char* window_module_entry = "vuk_window_module";
