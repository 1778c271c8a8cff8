// Line ends between desktop text files and zone text. Every CR and every LF
// ends a line of a VUK program, so a CR LF pair from a desktop file would
// count as two line ends; it is stored as one LF. Text taken out of a zone
// gets one LF for every CR and every LF, so that the file has the lines the
// program has, and storing it again changes no line.
#pragma once

#include <string>

// CR LF pairs become one LF; every other byte stays as it is.
std::string line_ends_to_zone(const std::string& text);

// Every CR becomes one LF (a CR LF pair so becomes two line ends); zero
// bytes at the very end are dropped; every other byte stays.
std::string line_ends_from_zone(const std::string& text);

// The text without a leading UTF-8 byte order mark (EF BB BF), which some
// editors write and which is no VUK text.
std::string text_without_bom(const std::string& text);
