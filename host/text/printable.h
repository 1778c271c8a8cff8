// Text from outside (settings, file names, key script lines, zone names)
// made safe to show on a terminal: every byte that is not a printable
// ASCII character is written as \xNN, so no escape sequence, control
// character or stray byte of another encoding reaches the terminal raw.
#pragma once

#include <string>

// Bytes 33..126 stay as they are, and the space too unless `escape_space`
// (zone names, where a space is a fault to be seen); every other byte
// becomes \xNN with two upper-case hex digits.
std::string text_printable(const std::string& text, bool escape_space = false);
