// `vuk bitm-from-png` and `vuk bitm-to-png`: bitmaps between PNG pictures
// and the bitmap source text of DATA sections and sprite files.
//
// Shades: white, grey, dark grey and black are drawn as the lightness
// 255, 128, 64 and 0 (the screen's levels 0, 2, 3 and 4); a picture's pixel
// takes the nearest of them by its luma, or is transparent when its alpha
// is below half. A sheet written by bitm-to-png names its cells in a text
// chunk (`png_label_key`: a "scale N" line, then "NAME X Y SIZE" a cell),
// so bitm-from-png reads it back to the same text.
#pragma once

#include <string>
#include <vector>

#include "tools/bitm_text.h"

constexpr const char* png_label_key = "VUK bitmaps";

// The bitmaps of a PNG file as bitm-from-png reads them: its label's cells
// (unless `size` is given), else a grid of cells of `size` (0: chosen by the
// picture's sides) named after NAME (upper case; empty: the label's names).
// False with the line to show (after "vuk: ") when the picture is refused.
bool bitm_from_png(const std::string& file, const std::string& name, int size,
                   std::vector<Bitm>* bitmaps, std::string* why);

int tool_bitm_from_png(int argc, char** argv);  // FILE.png [NAME] [--size 8|16] [--zone Z|--into P]
int tool_bitm_to_png(int argc, char** argv);    // SOURCE OUT.png [--scale N]
