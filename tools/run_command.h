// `vuk run FILE`: put a VUK source file into a zone named after it and start
// vukrun on it. `vuk keys`: the PC key map.
#pragma once

#include <string>

// The zone a file is run from: its base name without the extension, in
// upper case, at most 8 characters; empty when nothing is left.
std::string run_zone_name(const std::string& path);

// The source as stored: a byte order mark dropped, line ends folded, and a
// "VUK:" line in front when the text does not begin with one.
std::string run_source_text(const std::string& text);
// The lines run_source_text puts in front of the text: 1 or 0.
int run_source_lines_added(const std::string& text);

int tool_run(int argc, char** argv);   // run FILE [--strict] [--watch]
int tool_keys(int argc, char** argv);  // keys
