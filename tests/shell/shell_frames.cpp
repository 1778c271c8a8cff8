/*
 * Turns capture files into frames of digit rows and tells what a frame shows by comparing its
 * pixels. The readers reject malformed input as a whole, and the pixel checks rely on that, since
 * they index rows and columns without testing bounds. Checking a list row means drawing the
 * expected name with the platform's own text code, which overwrites the process's screen.
 */
#include "tests/shell/shell_frames.h"

#include <sstream>

#include "platform/display.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "tests/support/run.h"

namespace {

bool well_formed(const Frame& frame) {
    if (frame.size() != 64) return false;
    for (const std::string& row : frame) {
        if (row.size() != 128 || row.find_first_not_of("01234") != std::string::npos) return false;
    }
    return true;
}

int level(const Frame& frame, int x, int y) {
    return frame[y][x] - '0';
}

// The glyph pixels of `name` drawn as the shell draws a list row, taken from
// the platform's own text drawing.
std::vector<std::string> glyph_mask(int row, const std::string& name) {
    // The screen is shared, so glyphs left by an earlier call would otherwise end up in this mask.
    screen_clear();
    text_draw(4, static_cast<int16_t>(8 * row + 10), name.c_str(), 3, font_shell);
    std::vector<std::string> mask;
    // The mask covers the eight lines of the row, for example y 50..57 for row 5, and x 1..45, so
    // mask[0][0] is the screen pixel (1, 8 * row + 10).
    for (int y = 8 * row + 10; y <= 8 * row + 17; ++y) {
        std::string line;
        for (int x = 1; x <= 45; ++x) line += pixel_level(x, y) != 0 ? 'X' : '.';
        mask.push_back(line);
    }
    return mask;
}

}  // namespace

std::vector<FrameRun> read_frame_runs(const std::string& path) {
    std::istringstream in(read_file(path));
    std::vector<FrameRun> runs;
    std::string line;
    while (std::getline(in, line)) {
        int number = 0;
        if (std::sscanf(line.c_str(), "frame %d", &number) != 1) return {};
        Frame frame;
        // The count is tested before reading, so the loop stops after 64 rows without swallowing
        // the next frame's header.
        for (int y = 0; y < 64 && std::getline(in, line); ++y) frame.push_back(line);
        if (!well_formed(frame)) return {};
        // Number 1 opens a new run. The test for an empty list covers a capture that starts at
        // another number, because the next line needs a run to append to.
        if (number == 1 || runs.empty()) runs.emplace_back();
        runs.back().frames.push_back(frame);
    }
    return runs;
}

std::vector<Frame> read_frames(const std::string& path) {
    std::vector<FrameRun> runs = read_frame_runs(path);
    // Several runs give an empty result rather than a mixture, so a caller that counts frames
    // notices them.
    return runs.size() == 1 ? runs[0].frames : std::vector<Frame>();
}

Frame read_screen_text(const std::string& path) {
    std::istringstream in(read_file(path));
    Frame frame;
    std::string line;
    while (frame.size() < 64 && std::getline(in, line)) frame.push_back(line);
    return well_formed(frame) ? frame : Frame();
}

int bar_row(const Frame& frame) {
    int found = -1;
    for (int row = 0; row < 6; ++row) {
        bool bar = true;
        for (int y = 8 * row + 10; y <= 8 * row + 17; ++y) {
            // Left and right of any name: x 1..3 and x 45.
            for (int x : {1, 2, 3, 45}) bar = bar && level(frame, x, y) == 3;
        }
        if (!bar) continue;
        // A second bar makes the answer -1, so a frame that failed to erase the old bar does not
        // pass.
        if (found >= 0) return -1;
        found = row;
    }
    return found;
}

bool row_shows(const Frame& frame, int row, const std::string& name) {
    // Without a single clear bar, bar_row gives -1, which equals no row, and the name is then
    // expected in the colours of an unselected row.
    bool on_bar = bar_row(frame) == row;
    std::vector<std::string> mask = glyph_mask(row, name);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 45; ++x) {
            int shown = level(frame, x + 1, 8 * row + 10 + y);
            bool glyph = mask[y][x] == 'X';
            // On the bar the glyphs are 0 on a ground of 3; elsewhere they are 3 on 0. Ground
            // pixels are compared too, so leftovers of a longer name fail.
            int expected = on_bar ? (glyph ? 0 : 3) : (glyph ? 3 : 0);
            if (shown != expected) return false;
        }
    }
    return true;
}

std::string page_mismatch(const Frame& frame, const std::vector<std::string>& names) {
    for (int row = 0; row < 6; ++row) {
        // Rows past the end of the list must be blank: with one name, rows 1 to 5 are checked
        // against "".
        std::string name = row < static_cast<int>(names.size()) ? names[row] : "";
        if (!row_shows(frame, row, name)) {
            return "row " + std::to_string(row) + " does not show '" + name + "'";
        }
    }
    return "";
}

bool credits_shown(const Frame& frame) {
    // The credits are black text on a cleared screen; the picture has greys.
    for (int y = 9; y <= 62; ++y) {
        for (int x = 47; x <= 126; ++x) {
            int shade = level(frame, x, y);
            if (shade != 0 && shade != 4) return false;
        }
    }
    return true;
}

std::string right_side(const Frame& frame) {
    std::string side;
    // Row y starts at (y - 9) * 80 in the result, so dropping the first 80 characters gives the
    // picture moved up by one row.
    for (int y = 9; y <= 62; ++y) side += frame[y].substr(47, 80);
    return side;
}
