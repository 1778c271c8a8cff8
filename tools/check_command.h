// `vuk check FILE...`: tokenize programs without running them.
#pragma once

#include <string>
#include <vector>

// The zone text with line `line` (from 1) emptied, its line end kept, so
// that the lines after it keep their numbers and columns.
std::string check_blank_line(const std::string& source, int line);

// What `vuk check` finds in a file's text (as read from the file, with or
// without its "VUK:" line), naming the file `label`: the diagnostics in line
// order, each its lines ending in '\n' (the first "LABEL:LINE:COL: error:
// ...", then the source line, the caret and a hint). `over`: the file was
// longer than could be read, so it is refused as too large.
struct CheckReport {
    bool checked = true;  // false: refused or could not be checked (refusal says why)
    std::string refusal;
    std::vector<std::string> diagnostics;
};
CheckReport check_text(const std::string& text, const std::string& label, bool over = false);

int tool_check(int argc, char** argv);  // check FILE...
