// `vuk test`: recorded runs (.vukrec) and key scripts (.keys) played
// headless and compared with the expectations kept beside them.
#pragma once

#include <string>

// What a case is expected to end with, beside the case file STEM.keys or
// STEM.vukrec: STEM.screen.txt (the last screen as text), STEM.screen.png,
// STEM.console.txt (standard output; none: empty), STEM.slots.txt (the save
// slots of the image it ends with), STEM.status (the exit status; none: 0).
std::string test_expectation_path(const std::string& case_path, const char* what);

int tool_test(int argc, char** argv);  // test [PATH...] [--update]
