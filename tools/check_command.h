// `vuk check FILE...`: tokenize programs without running them.
#pragma once

#include <string>

// The zone text with line `line` (from 1) emptied, its line end kept, so
// that the lines after it keep their numbers and columns.
std::string check_blank_line(const std::string& source, int line);

int tool_check(int argc, char** argv);  // check FILE...
