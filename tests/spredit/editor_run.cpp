/*
 * Turns editing actions into a key script, runs the sprite editor on it and parses the frames it
 * captured, then works out what those frames should hold. The script calls append to one text and
 * return the script itself, so they chain; they also track cursor and value, which stay right only
 * if the script starts with open(). Expected screens come from two sources: drawing calls on the
 * display planes, read back as a frame, or a grid model that computes each pixel. The difference
 * functions report the first pixel that disagrees, or an empty string.
 */
#include "tests/spredit/editor_run.h"

#include <sstream>

#include "platform/display.h"
#include "platform/draw.h"
#include "platform/text.h"

namespace {

// The key that makes each editor value current.
const char* const value_keys[5] = {"F1", "F5", "F2", "F3", "F4"};

}  // namespace

// Lines before the first "frame " header are dropped, as are rows beyond the screen height. A
// capture cut short leaves a frame with fewer rows, since nothing is padded.
std::vector<Frame> parse_frames(const std::string& text) {
    std::vector<Frame> frames;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("frame ", 0) == 0) {
            frames.emplace_back();
        } else if (!frames.empty() && frames.back().rows.size() < screen_height) {
            frames.back().rows.push_back(line);
        }
    }
    return frames;
}

EditorScript& EditorScript::tap(const std::string& key, int count) {
    text += "tap " + key + (count == 1 ? "" : " " + std::to_string(count)) + "\n";
    return *this;
}

EditorScript& EditorScript::open(int sprite_size) {
    size = sprite_size;
    x = y = 0;
    value = 4;
    return tap(sprite_size == 8 ? "F1" : "F2");
}

// The value indexes value_keys, so it must be 0 to 4. Picking 1 taps F5, unless 1 is already
// current.
EditorScript& EditorScript::pick(uint8_t new_value) {
    if (new_value != value) tap(value_keys[new_value]);
    value = new_value;
    return *this;
}

// Sideways first, then up or down: from (2,5) to (4,1) gives RIGHT 2, UP 4. The target is not
// checked against the sprite size.
EditorScript& EditorScript::move_to(int to_x, int to_y) {
    if (to_x > x) tap("RIGHT", to_x - x);
    if (to_x < x) tap("LEFT", x - to_x);
    if (to_y > y) tap("DOWN", to_y - y);
    if (to_y < y) tap("UP", y - to_y);
    x = to_x;
    y = to_y;
    return *this;
}

EditorScript& EditorScript::paint(int at_x, int at_y, uint8_t new_value) {
    pick(new_value);
    move_to(at_x, at_y);
    return tap("8,6");
}

EditorScript& EditorScript::fill(uint8_t new_value) {
    pick(new_value);
    return tap("4,3");
}

EditorScript& EditorScript::save(int slot) {
    tap("F6");
    return tap("F" + std::to_string(slot));
}

EditorScript& EditorScript::idle() {
    return tap("8,5");
}

EditorScript& EditorScript::quit() {
    tap("ESC");
    return tap("F3");
}

EditorRun run_editor(const VukImage& image, const std::string& script) {
    std::string frames = image.dir.file("frames.txt");
    // An image can serve several runs, so frames left by an earlier one must not be read as this
    // run's.
    std::remove(frames.c_str());
    EditorRun run;
    run.result = run_program({"vukspred"},
                             image.env({{"VUK_KEYS", image.keys(script)}, {"VUK_FRAMES", frames}}));
    run.frames = parse_frames(read_file(frames));
    return run;
}

// The planes are shared by all drawings, so take frame() from one before constructing the next.
Drawing::Drawing() {
    screen_clear();
}

Drawing& Drawing::text(int x, int y, const char* line, uint8_t mode) {
    text_draw_narrow(static_cast<int16_t>(x), static_cast<int16_t>(y), line, mode, font_small);
    return *this;
}

Drawing& Drawing::rect(int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            pixel_put(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
        }
    }
    return *this;
}

Frame Drawing::frame() const {
    Frame frame;
    for (int y = 0; y < screen_height; ++y) {
        std::string row;
        for (int x = 0; x < screen_width; ++x) {
            row += static_cast<char>('0' +
                                     pixel_level(static_cast<int16_t>(x), static_cast<int16_t>(y)));
        }
        frame.rows.push_back(row);
    }
    return frame;
}

GridModel::GridModel(int sprite_size, int cell_size, uint8_t all)
    : size(sprite_size), cell(cell_size) {
    for (auto& column : values) {
        for (uint8_t& v : column) v = all;
    }
}

// With 16 cells of 4 pixels the bottom row would end at y 64, off the screen, so its outlines are
// not drawn.
bool GridModel::box_drawn(int cx, int cy) const {
    return (cx + 1) * cell < screen_width && (cy + 1) * cell < screen_height;
}

int GridModel::level(int x, int y) const {
    if (save_box_cleared && x >= 64 && y <= 20) return 0;
    // The extent itself is still grid: 8 cells of 4 pixels have their closing line at 32.
    int extent = size * cell;
    if (x > extent || y > extent) return 0;
    bool on_line = x % cell == 0 || y % cell == 0;
    if (!on_line) return values[x / cell][y / cell];  // grid colour = value
    auto on_outline = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= size || cy >= size) return false;
        int left = cx * cell, top = cy * cell, right = left + cell, bottom = top + cell;
        if (x < left || x > right || y < top || y > bottom) return false;
        return x == left || x == right || y == top || y == bottom;
    };
    bool covered = false;
    // Neighbouring cells share lines, so a pixel at x 8 with cell 4 may belong to column 1 or 2.
    // Indexes outside the grid are rejected by on_outline.
    for (int cx = x / cell - 1; cx <= x / cell; ++cx) {
        for (int cy = y / cell - 1; cy <= y / cell; ++cy) {
            if (on_outline(cx, cy) && box_drawn(cx, cy)) covered = true;
        }
    }
    if (!covered) return 0;
    // Tested before the black outline, so the cursor's white wins on lines shared with a
    // neighbour.
    if (cursor_x >= 0 && on_outline(cursor_x, cursor_y) && box_drawn(cursor_x, cursor_y)) {
        return 0;
    }
    bool corner = x % cell == 0 && y % cell == 0;
    return corner ? 0 : 4;
}

std::string grid_difference(const Frame& frame, const GridModel& model) {
    // Only a grid of 16 cells of 4 pixels reaches column 64.
    int right = model.size * model.cell >= 64 ? 64 : 63;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x <= right; ++x) {
            int want = model.level(x, y);
            if (frame.level(x, y) != want) {
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       std::to_string(frame.level(x, y)) + ", wanted " + std::to_string(want);
            }
        }
    }
    return "";
}

std::string region_difference(const Frame& frame, const Frame& expected, int x1, int y1, int x2,
                              int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (frame.level(x, y) != expected.level(x, y)) {
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       std::to_string(frame.level(x, y)) + ", wanted " +
                       std::to_string(expected.level(x, y));
            }
        }
    }
    return "";
}
