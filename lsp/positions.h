// Between the byte columns of a line and the characters a client counts:
// UTF-16 code units unless the client takes UTF-8 (positionEncoding).
#pragma once

#include <string>

enum PositionEncoding : unsigned char { POSITIONS_UTF16, POSITIONS_UTF8 };

// The client's character of byte column `column` of `line` (clamped to
// the line's end).
int position_character(const std::string& line, int column, PositionEncoding encoding);
// The byte column of the client's character `character` (clamped).
int position_column(const std::string& line, int character, PositionEncoding encoding);

// The byte offset into `text` of line `line` and character `character`
// (clamped to the line's end, and to the text's end); CR LF, CR and LF
// each end a line.
size_t position_offset(const std::string& text, int line, int character, PositionEncoding encoding);
