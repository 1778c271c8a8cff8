// Line ends between desktop text files and zone text. Every CR and every LF
// ends a line of a VUK program, so a CR LF pair from a desktop file would
// count as two line ends; it is stored as one LF. Text taken out of a zone
// gets LF line ends, whatever the zone used.
#pragma once

#include <string>

// CR LF pairs become one LF; every other byte stays as it is.
std::string line_ends_to_zone(const std::string& text);

// CR LF pairs and lone CRs become one LF; zero bytes at the very end are
// dropped; every other byte stays.
std::string line_ends_from_zone(const std::string& text);
