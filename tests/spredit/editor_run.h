// Running the real sprite editor headless: key scripts built from editing
// actions, the frames it shows, and what the screen should hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

// One captured frame: 64 rows of 128 grey levels '0'..'4'.
struct Frame {
    std::vector<std::string> rows;
    int level(int x, int y) const {
        return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] - '0';
    }
};

std::vector<Frame> parse_frames(const std::string& text);

// A key script for the editor, built from what the user does. The cursor and
// the current value are tracked so that moves and value keys are only as
// many as needed.
struct EditorScript {
    std::string text;
    int size = 8;
    int x = 0;
    int y = 0;
    uint8_t value = 4;

    EditorScript& tap(const std::string& key, int count = 1);
    // F1 (8 x 8) or F2 (16 x 16) in the menu; the editor opens afresh.
    EditorScript& open(int sprite_size);
    EditorScript& pick(uint8_t new_value);
    EditorScript& move_to(int to_x, int to_y);
    EditorScript& paint(int at_x, int at_y, uint8_t new_value);
    // The (4,3) key: every cell gets the current value.
    EditorScript& fill(uint8_t new_value);
    EditorScript& save(int slot);
    // A pass that changes nothing (the (8,5) key only waits).
    EditorScript& idle();
    // ESC back to the menu, then F3: the program ends.
    EditorScript& quit();
};

struct EditorRun {
    RunResult result;
    std::vector<Frame> frames;
};

// Runs vukspred on the image with the script, capturing every frame.
EditorRun run_editor(const VukImage& image, const std::string& script);

// A frame drawn with the library alone, from white: what a layout test
// compares a region of the editor's screen with.
struct Drawing {
    Drawing();  // clears the display planes
    Drawing& text(int x, int y, const char* line, uint8_t mode = 3);
    Drawing& rect(int x1, int y1, int x2, int y2, uint8_t colour);
    Frame frame() const;
};

// The grid as the editor should show it: outline pixels black with white
// corners where a cell's outline lies wholly on the screen, insides in the
// values' grid colours, and the cursor cell's outline white (a frame shown
// at the end of an editing pass). cursor_x < 0: no cursor.
struct GridModel {
    int size = 8;
    int cell = 4;
    uint8_t values[16][16] = {};  // [x][y]
    int cursor_x = -1;
    int cursor_y = -1;
    bool save_box_cleared = false;  // x 64.., y 0..20 white since a save

    explicit GridModel(int sprite_size, int cell_size, uint8_t all = 1);
    int level(int x, int y) const;
    bool box_drawn(int cx, int cy) const;
};

// First difference between the frame and the model over x 0..63 (and
// x 64 when the grid reaches it), every row; "" when there is none.
std::string grid_difference(const Frame& frame, const GridModel& model);
// First difference over a rectangle, or "".
std::string region_difference(const Frame& frame, const Frame& expected, int x1, int y1, int x2,
                              int y2);
