// The sprite editor: an 8 x 8 or 16 x 16 sprite painted cell by cell on an
// enlarged grid, with a real-size preview, saved into one of six zones.
#pragma once

#include <cstdint>

#include "spredit/sprite_grid.h"

struct EditorState {
    uint8_t size = 8;       // 8 or 16
    int16_t cell_size = 4;  // 2..4 pixels per grid cell
    int16_t cursor_x = 0;
    int16_t cursor_y = 0;
    uint8_t current_value = VALUE_BLACK;
};

extern EditorState editor;
extern uint8_t editor_contrast_latch;

// Colour number a value is drawn with in the grid, and its preview pixel.
uint8_t value_grid_colour(uint8_t value);
uint8_t value_preview_colour(uint8_t value);

// Drawing and filling the grid; size is 8 or 16 (a larger size is taken as
// 16, the grid's side).
void fill_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void cell_draw(int16_t x, int16_t y, uint8_t value);
void grid_draw(uint8_t size);
void cells_draw(uint8_t size);
void legend_draw();
void grid_fill(uint8_t size, uint8_t value);

// Opens the editor for a sprite of this size and runs its loop until ESC.
void editor_open(uint8_t size, int16_t cell_size);
// One pass of the editing loop; false when ESC ended it.
bool editor_pass();
void save_dialog(uint8_t size);

// The program: menu, editor, menu, until F3. Returns to exit with status 0.
void spredit_run();
// The grid, the editor state and the latch as a fresh process has them.
void spredit_state_reset();

// The entry of vukspred: the editor, then status 0.
int vukspred_main(int argc, char** argv);
