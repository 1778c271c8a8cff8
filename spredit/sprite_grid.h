// The sprite being edited: one editor value per pixel, painted by the
// editor (editor.cpp) and written out by the export (sprite_export.cpp).
#pragma once

#include <cstdint>

// Editor values.
constexpr uint8_t VALUE_WHITE = 0;
constexpr uint8_t VALUE_MASK = 1;
constexpr uint8_t VALUE_LIGHT_GREY = 2;
constexpr uint8_t VALUE_DARK_GREY = 3;
constexpr uint8_t VALUE_BLACK = 4;

// One editor value per pixel, pixel (x, y) at index 16 * x + y.
extern uint8_t sprite_grid[256];
