/*
 * Converts between byte columns in UTF-8 lines and the character counts of a client. Both line
 * conversions walk the bytes from the start, sequence by sequence, unless the client counts bytes
 * itself. position_offset finds the line in a whole text first, then leaves the column to
 * position_column.
 */
#include "lsp/positions.h"

namespace {

// The bytes of the UTF-8 sequence led by `c` (1 for a stray byte).
int sequence_bytes(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0 && c < 0xF0) return 3;
    if (c >= 0xC0 && c < 0xE0) return 2;
    return 1;
}

}  // namespace

int position_character(const std::string& line, int column, PositionEncoding encoding) {
    if (column < 0) return 0;
    size_t end =
        static_cast<size_t>(column) < line.size() ? static_cast<size_t>(column) : line.size();
    if (encoding == POSITIONS_UTF8) return static_cast<int>(end);
    int character = 0;
    for (size_t i = 0; i < end;) {
        int bytes = sequence_bytes(static_cast<unsigned char>(line[i]));
        // A four-byte sequence is a surrogate pair in UTF-16: "a" and one such character are five
        // bytes but count 3.
        character += bytes == 4 ? 2 : 1;
        i += static_cast<size_t>(bytes);
    }
    return character;
}

int position_column(const std::string& line, int character, PositionEncoding encoding) {
    if (character <= 0) return 0;
    if (encoding == POSITIONS_UTF8) {
        return static_cast<size_t>(character) < line.size() ? character
                                                            : static_cast<int>(line.size());
    }
    size_t i = 0;
    int counted = 0;
    while (i < line.size() && counted < character) {
        int bytes = sequence_bytes(static_cast<unsigned char>(line[i]));
        counted += bytes == 4 ? 2 : 1;
        i += static_cast<size_t>(bytes);
    }
    // A sequence cut short by the line's end carries i past it, hence the clamp. A count that
    // falls inside a surrogate pair gives the column after the whole sequence.
    return static_cast<int>(i < line.size() ? i : line.size());
}

size_t position_offset(const std::string& text, int line, int character,
                       PositionEncoding encoding) {
    size_t start = 0;
    for (int n = 0; n < line && start < text.size(); ++start) {
        char c = text[start];
        // Steps onto the LF so that CR LF raises n once.
        if (c == '\r' && start + 1 < text.size() && text[start + 1] == '\n') ++start;
        if (c == '\r' || c == '\n') ++n;
    }
    if (line > 0 && start == text.size()) {
        // Past the last line end: the end of the text.
        return start;
    }
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string line_text = text.substr(start, end - start);
    return start + static_cast<size_t>(position_column(line_text, character, encoding));
}
