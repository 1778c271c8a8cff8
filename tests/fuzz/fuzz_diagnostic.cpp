// Hostile positions for the diagnostic and hostile token images for the
// token listing.
//
// The diagnostic takes a line number and a source offset from wherever the
// error was found, and the listing walks whatever bytes it is given: neither
// may read outside the text or the image, whatever they hold. Both buffers
// are heap copies of exactly their length, so AddressSanitizer sees any read
// past them.
//
// Whatever it is given, the diagnostic names a place the file has: a line
// of it (after the added lines) and a column from 1 to the line's end.
//
// Input: 2 bytes line, 4 bytes offset, 1 byte lines added (and whether a
// DATA section is open), 1 byte that picks the error's texts, then the text
// (also read as a token image).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/diagnostic.h"
#include "lang/token_listing.h"
#include "lang/tokenizer.h"

namespace {

// The texts the hints look at, and some they do not.
const char* const firsts[] = {"", "FNCT", "DATA", "BITM", "#TEXT", "%", "The maximum number of"};
const char* const seconds[] = {"",
                               "Interpreter syntax error!",
                               "The program ran past its last line. Probably no #FEND.",
                               "There is no MAIN function!",
                               "Division by zero!",
                               "Error during compiling! It may be some extra space.",
                               "No such name!",
                               "out of file! Probably no #DEND",
                               "bad DATA section!",
                               "bad bmp format!"};

bool is_line_end(uint8_t c) {
    return c == '\r' || c == '\n';
}

// Aborts unless "prog.vuk:LINE:COL: " or "prog.vuk:LINE: " names a line of
// the text after the first `lines_added` ones and a column on it.
void check_place(const std::string& out, const std::vector<uint8_t>& text, int lines_added) {
    const std::string name = "prog.vuk";
    if (out.compare(0, name.size() + 2, name + ": ") == 0) return;
    if (out.compare(0, name.size() + 1, name + ":") != 0) std::abort();
    char* end = nullptr;
    unsigned long line = std::strtoul(out.c_str() + name.size() + 1, &end, 10);
    unsigned long column = *end == ':' && end[1] != ' ' ? std::strtoul(end + 1, nullptr, 10) : 0;
    std::vector<size_t> lengths;  // of every line of the text
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_line_end(text[i])) {
            lengths.push_back(length);
            length = 0;
        } else {
            ++length;
        }
    }
    if (!text.empty() && !is_line_end(text.back())) lengths.push_back(length);
    size_t index = line + static_cast<size_t>(lines_added) - 1;
    if (line < 1 || index >= lengths.size()) std::abort();
    if (column > lengths[index] + 1) std::abort();
}

uint32_t read_le(const uint8_t* data, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t{data[i]} << (8 * i);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 65536 + 8) return 0;
    DiagnosticError error;
    error.line = static_cast<uint16_t>(read_le(data, 2));
    uint32_t pos = read_le(data + 2, 4);
    // Offsets near the text are the interesting ones; the rest stand for
    // every value (none, and far outside).
    error.pos = (pos >> 31) != 0 ? pos : pos % (size - 8 + 3);
    int lines_added = data[6] % 4;
    if ((data[6] & 4) != 0) error.section = read_le(data + 2, 2) % (size - 8 + 1);
    error.first = firsts[data[7] % (sizeof firsts / sizeof firsts[0])];
    error.second = seconds[(data[7] >> 3) % (sizeof seconds / sizeof seconds[0])];
    std::vector<uint8_t> text(data + 8, data + size);
    error.text = text.empty() ? nullptr : text.data();
    error.length = static_cast<uint32_t>(text.size());

    std::string out = diagnostic_text(error, "prog.vuk", lines_added);
    if (out.empty() || out.back() != '\n') std::abort();
    if (!text.empty()) check_place(out, text, lines_added);
    diagnostic_hint(error);

    std::string listing = token_listing(error.text, error.length, lines_added, tokenizer_tables());
    if (listing.empty()) std::abort();
    return 0;
}
