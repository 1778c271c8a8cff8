/*
 * Converts between bitmaps in memory and their `#BITM` text, and merges bitmaps into a program.
 * planes_of and parse_one are opposites: one spreads pixels over three bit planes, the other joins
 * the planes to pixels, and both keep the shade under a transparent pixel. Reading a text and
 * merging into one both go through parse_one, which moves a text position and a line number
 * forward together. Line ends are single characters throughout, so text with CR LF has to be
 * converted before it is parsed.
 */
#include "tools/bitm_text.h"

#include <cstdio>

namespace {

// False past the end of the text, so a last plane line without a line end is refused by parse_one.
bool is_end(const std::string& text, size_t at) {
    return at < text.size() && (text[at] == '\r' || text[at] == '\n');
}

bool is_name_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// Gives 0 past the end, which lets parse_one read on in a text that is cut short without testing
// the length at each step.
uint8_t char_at(const std::string& text, size_t at) {
    return at < text.size() ? static_cast<uint8_t>(text[at]) : 0;
}

std::string line_error(int line, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "line %d: %s", line, what);
    return text;
}

// The G, D and T bytes of a bitmap, in plane order.
void planes_of(const Bitm& b, uint8_t* g, uint8_t* d, uint8_t* t) {
    // `halves` is the number of bytes in a row, 1 or 2. In a 16 x 16 bitmap the pixel at x 10, y 3
    // is in byte 3 * 2 + 1 = 7 with weight 0x80 >> 2 = 0x20.
    int halves = b.size / 8;
    for (int row = 0; row < b.size; ++row) {
        for (int half = 0; half < halves; ++half) {
            int byte = row * halves + half;
            // The caller's arrays come uninitialised, and the bits are only ever added below.
            g[byte] = d[byte] = t[byte] = 0;
            for (int bit = 0; bit < 8; ++bit) {
                uint8_t weight = static_cast<uint8_t>(0x80 >> bit);
                uint8_t value = b.at(half * 8 + bit, row);
                if (value == PIXEL_TRANSPARENT) {
                    t[byte] |= weight;
                    // With the T bit set, G and D go on to spell the hidden shade, so planes read
                    // from a text are written back unchanged.
                    value = b.under[row * b.size + half * 8 + bit];
                }
                // Black sets both planes, grey only G, dark grey only D, and white neither.
                if (value == PIXEL_GREY || value == PIXEL_BLACK) g[byte] |= weight;
                if (value == PIXEL_DARK_GREY || value == PIXEL_BLACK) d[byte] |= weight;
            }
        }
    }
}

void put_plane(std::string* out, const uint8_t* bytes, int count, const char* line_end) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        *out += digits[bytes[i] >> 4];
        *out += digits[bytes[i] & 0x0F];
    }
    *out += line_end;
}

// Reads one header at `at` (the "#" of "#BITM") and its planes, as the
// tokenizer does: the separator and the character after the size are
// passed over whatever they are. Returns the position after the last
// plane's line end, or npos with `error`.
size_t parse_one(const std::string& text, size_t at, int* line, Bitm* b, std::string* error) {
    b->line = *line;
    // Five characters of `#BITM` and one separator.
    size_t pos = at + 6;
    if (char_at(text, pos) != '[') {
        *error = line_error(*line, "the bitmap name has to start with '['");
        return std::string::npos;
    }
    b->name.clear();
    // Stops after five characters, so a sixth would be passed over as the separator and the size
    // read one place later.
    while (b->name.size() < bitm_name_max_chars &&
           is_name_char(static_cast<char>(char_at(text, pos + 1 + b->name.size())))) {
        b->name += text[pos + 1 + b->name.size()];
    }
    if (b->name.empty()) {
        *error = line_error(*line, "a bitmap name is 1 to 5 of 0-9 A-Z");
        return std::string::npos;
    }
    pos += 1 + b->name.size() + 1;
    // The 6 that bitm_format writes is simply one of the characters that are not 8.
    b->size = char_at(text, pos) == '8' ? 8 : 16;
    pos += 2;
    ++*line;
    int count = b->size * b->size / 8;
    // 32 bytes are the larger case, 16 * 16 / 8; an 8 x 8 bitmap uses the first 8.
    uint8_t planes[3][32] = {};
    for (auto& plane : planes) {
        for (int i = 0; i < count; ++i, pos += 2) {
            plane[i] = hex_byte(char_at(text, pos), char_at(text, pos + 1));
        }
        // The length test is just this: a line end has to stand right after 16 or 64 digits. The
        // digits themselves are not checked.
        if (!is_end(text, pos)) {
            *error = line_error(*line, "a bitmap plane line of the wrong length");
            return std::string::npos;
        }
        ++pos;
        ++*line;
    }
    int halves = b->size / 8;
    for (int y = 0; y < b->size; ++y) {
        for (int x = 0; x < b->size; ++x) {
            int byte = y * halves + x / 8;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            bool g = planes[0][byte] & bit, d = planes[1][byte] & bit, t = planes[2][byte] & bit;
            uint8_t shade = g && d ? PIXEL_BLACK
                            : g    ? PIXEL_GREY
                            : d    ? PIXEL_DARK_GREY
                                   : PIXEL_WHITE;
            // T decides what is seen, and the shade from G and D moves to `under`. An opaque pixel
            // gets white there, which planes_of does not look at.
            b->pixels[y * b->size + x] = t ? PIXEL_TRANSPARENT : shade;
            b->under[y * b->size + x] = t ? shade : PIXEL_WHITE;
        }
    }
    return pos;
}

struct Line {
    size_t start = 0;
    size_t end = 0;   // the line end's position (or the text's size)
    size_t next = 0;  // the next line's start
};

// `next` includes the line end, so copying from `start` to `next` reproduces a line exactly. For a
// last line without an end, `next` equals `end`.
std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        lines.push_back({start, end, end < text.size() ? end + 1 : end});
        start = end + 1;
    }
    return lines;
}

// Tests a prefix only, so longer words match too. The words used hold no line end, so a match
// cannot run into the next line.
bool starts(const std::string& text, const Line& l, const char* word) {
    return text.compare(l.start, std::char_traits<char>::length(word), word) == 0;
}

}  // namespace

std::string bitm_name_problem(const std::string& name) {
    // The character first: a letter of another script is more than one
    // byte of UTF-8, and the name is then not too long but wrongly spelled.
    for (size_t i = 0; i < name.size(); ++i) {
        if (is_name_char(name[i])) continue;
        size_t length = 1;
        // A lead byte of UTF-8 is followed by bytes of the form 10xxxxxx. They are gathered so
        // that the message quotes the whole letter and not a broken part of it.
        if (static_cast<unsigned char>(name[i]) >= 0xC0) {
            while (length < 4 && i + length < name.size() &&
                   (static_cast<unsigned char>(name[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
        }
        return "holds the character '" + name.substr(i, length) +
               "' (a bitmap name holds only 0-9 and A-Z)";
    }
    if (name.empty() || name.size() > bitm_name_max_chars) return "is not 1 to 5 characters long";
    return "";
}

std::string bitm_format(const Bitm& b, const char* line_end) {
    std::string out = "#BITM [" + b.name + (b.size == 8 ? " 8" : " 6") + line_end;
    uint8_t g[32], d[32], t[32];
    planes_of(b, g, d, t);
    int count = b.size * b.size / 8;
    put_plane(&out, g, count, line_end);
    put_plane(&out, d, count, line_end);
    put_plane(&out, t, count, line_end);
    return out;
}

std::string bitm_data_section(const std::vector<Bitm>& bitmaps, const char* line_end) {
    std::string out = std::string("#DATA") + line_end;
    for (const Bitm& b : bitmaps) out += bitm_format(b, line_end);
    return out + "#DEND" + line_end;
}

bool bitm_parse_all(const std::string& text, std::vector<Bitm>* bitmaps, std::string* error) {
    bitmaps->clear();
    int line = 1;
    size_t at = 0;
    while (at < text.size()) {
        // `at` is at the start of a line here: at 0, after a line end, or where parse_one stopped.
        // A `#BITM` in the middle of a line is therefore passed over.
        if (text.compare(at, 5, "#BITM") == 0) {
            Bitm b;
            size_t next = parse_one(text, at, &line, &b, error);
            if (next == std::string::npos) return false;
            bitmaps->push_back(b);
            at = next;
            continue;
        }
        while (at < text.size() && text[at] != '\r' && text[at] != '\n') ++at;
        if (at < text.size()) ++line, ++at;
    }
    return true;
}

bool bitm_into_program(const std::string& program, const std::vector<Bitm>& bitmaps,
                       std::string* result, std::string* error) {
    // One CR anywhere selects CR for the inserted lines; copied lines keep their own ends.
    const char* line_end = program.find('\r') != std::string::npos ? "\r" : "\n";
    std::vector<Line> lines = lines_of(program);
    std::vector<bool> placed(bitmaps.size(), false);
    std::string out;
    // Counted in `out` because replaced bitmaps can change length. Replacements after this point
    // do not move it.
    size_t first_dend = std::string::npos;  // in `out`
    bool in_data = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (starts(program, l, "#DATA")) in_data = true;
        if (in_data && starts(program, l, "#DEND")) {
            in_data = false;
            if (first_dend == std::string::npos) first_dend = out.size();
        }
        if (starts(program, l, "#BITM")) {
            Bitm old;
            int line = static_cast<int>(i) + 1;
            // Runs for headers whose names are not in `bitmaps` as well, since the name is known
            // only after parsing. A malformed bitmap anywhere thus refuses the merge, and
            // `*result` is not set.
            size_t end = parse_one(program, l.start, &line, &old, error);
            if (end == std::string::npos) return false;
            size_t k = 0;
            while (k < bitmaps.size() && bitmaps[k].name != old.name) ++k;
            if (k < bitmaps.size()) {
                // The old planes are dropped by skipping the lines that start before `end`. If two
                // of `bitmaps` share a name, the first is used here and the second is added as
                // new.
                out += bitm_format(bitmaps[k], line_end);
                placed[k] = true;
                while (i + 1 < lines.size() && lines[i + 1].start < end) ++i;
                continue;
            }
        }
        out.append(program, l.start, l.next - l.start);
    }
    std::string added;
    for (size_t k = 0; k < bitmaps.size(); ++k) {
        if (!placed[k]) added += bitm_format(bitmaps[k], line_end);
    }
    if (!added.empty()) {
        if (first_dend != std::string::npos) {
            out.insert(first_dend, added);
        } else {
            // Without this, `#DATA` would be joined to a last line that has no line end.
            if (!out.empty() && out.back() != '\r' && out.back() != '\n') out += line_end;
            out += std::string("#DATA") + line_end + added + "#DEND" + line_end;
        }
    }
    *result = out;
    return true;
}
