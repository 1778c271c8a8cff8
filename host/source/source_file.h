// A desktop file as the text of a program zone, the way `vuk run FILE`
// stores it: a byte order mark dropped, CR LF line ends folded, a "VUK:"
// line put in front when the text does not begin with one.
#pragma once

#include <cstdint>
#include <string>

// Largest data of a type-1 zone: a whole zone is at most 65,535 bytes.
constexpr unsigned source_zone_data_max = 65535 - 24;

// The source as stored.
std::string source_file_text(const std::string& text);
// The lines source_file_text puts in front of the text: 1 or 0.
int source_file_lines_added(const std::string& text);

// Reads FILE whole (at most twice the largest zone data) and gives the text
// as stored and the lines put in front of it. False with a one-line reason
// that names the file (unreadable, too large for a zone).
bool source_file_read(const std::string& path, std::string* source, int* lines_added,
                      std::string* error);

// Makes type-1 zone `name` hold `data` in the zone store of machine RAM
// (nothing is changed when it does not fit). 0 done; -1 refused, -2 no
// room, each with a one-line reason.
int source_zone_store(const std::string& name, const std::string& data, std::string* error);

// The VUK_SOURCE value that makes the diagnostics of a run of zone `name`
// name FILE and count its own lines.
std::string source_setting(const std::string& name, int lines_added, const std::string& file);
