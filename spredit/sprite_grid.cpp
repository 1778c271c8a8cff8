#include "spredit/sprite_grid.h"

uint8_t sprite_grid[256] = {};
