// The help that the window (F10, Ctrl+H) and the terminal (F10, ?) show over
// the picture: the running program's keys, the PC keys of the key names
// programs print, the key map (host/key_map.h) and the keys of the front end
// itself, laid out in as many columns as the width allows.
//
//   Key names in programs
//   EXE    Enter            UP     Up               ...
//   BREAK  Pause, Ctrl+C    DOWN   Down             ...
//
//   Pad buttons (Xbox Controller)        while a game pad is connected
//   D-pad  cursor keys     Y  EXE      ...
//
//   VUK keys: PC key, matrix position, key code
//
//   PC key      pos   code  PC key      pos   code  ...
//   F1          10,6  11    Right       9,3   26    ...
//   ...
//
//   Window keys
//   F10, Ctrl+H  help      F11  full screen      ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

enum HelpFor : unsigned char {
    HELP_WINDOW = 0,
    HELP_TERM = 1,
    HELP_PAGE = 2,  // the browser edition's page
};

// Width of one column of the key table, without the gap between columns.
constexpr int help_cell_width = 22;
constexpr int help_column_gap = 2;

// The handheld's key names, as programs say them ("Press EXE", "BREAK
// ends"), and the PC keys that stand for them: in the window and the page,
// and in the terminal, where Ctrl+C is the break key (most terminals send
// nothing for Pause). "F1-F6" stands for the six function keys.
struct HandheldKey {
    const char* name;
    const char* pc_keys;
    const char* term_keys;
};

constexpr int handheld_key_count = 10;
extern const HandheldKey handheld_keys[handheld_key_count];

// The running program's own keys, listed first under their heading: one
// cell a key, the PC key that stands for its position (the first of the key
// map; "any key" for a position off the matrix) and what it does. count 0 (or no heading) takes
// them away.
void help_set_program_keys(const char* heading, const ProgramKey* keys, int count);

// The game pad connected (its name) and its buttons as cells ("A  EXE"),
// shown beside the key names; a null name takes them away.
void help_set_pad(const char* name, const std::vector<std::string>& cells);

// The help as lines of at most `width` characters.
std::vector<std::string> help_lines(int width, HelpFor who);

// How the window lays the help over a picture of `width` x `height` screen
// pixels: text in 6 x 8 cells of the console font, each font pixel a `dot`
// x `dot` square, the largest dot (up to 4) at which every line fits, else
// dot 1 and the lines scroll.
struct HelpLayout {
    int dot = 1;
    int columns = 0;  // characters a line
    int rows = 0;     // lines on the screen
};

HelpLayout help_layout(int width, int height, HelpFor who);
// Draws `lines` from `first_line` on into an ARGB buffer of `width` x
// `height` font pixels (one per buffer pixel): `paper` everywhere, `ink`
// where the glyphs are. When lines are left below, the last row says so.
void help_raster(uint32_t* pixels, int width, int height, const std::vector<std::string>& lines,
                 int first_line, uint32_t ink, uint32_t paper);
