// Reading the shell's frames from a VUK_FRAMES capture and telling what
// they show: where the selection bar is, which name a row holds, and whether
// the credits or the background picture are behind the list.
#pragma once

#include <string>
#include <vector>

// 64 rows of 128 grey levels '0'..'4'.
using Frame = std::vector<std::string>;

// The frames of one program, in the order shown.
struct FrameRun {
    std::vector<Frame> frames;
};

// Every frame of the capture, split into runs where the numbering starts
// again at 1 (each program that wrote into the file). Empty when the file
// is missing or holds anything but whole frames.
std::vector<FrameRun> read_frame_runs(const std::string& path);
// All frames of a capture that one program wrote.
std::vector<Frame> read_frames(const std::string& path);
// A VUK_SCREEN_TEXT capture.
Frame read_screen_text(const std::string& path);

// The row 0..5 whose selection bar (dark grey at x 1..45 over rows
// 8 * row + 10 .. 8 * row + 17) the frame shows; -1 when none or several.
int bar_row(const Frame& frame);

// Whether list row 0..5 shows exactly `name` in the shell font at x 4 (white
// on the bar, dark grey elsewhere), and nothing else; "" for an empty row.
bool row_shows(const Frame& frame, int row, const std::string& name);

// The names shown in rows 0..5 as they should be ("" for an empty row):
// empty when all match, else which row failed.
std::string page_mismatch(const Frame& frame, const std::vector<std::string>& names);

// Whether the right side shows the credits (white with black text) rather
// than the background picture.
bool credits_shown(const Frame& frame);

// The right side x 47..126, rows 9..62, as one string (to compare frames).
std::string right_side(const Frame& frame);
