#include "lang/diagnostic.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/char_codes.h"
#include "lang/run_state.h"
#include "platform/machine.h"

uint32_t front_end_pos = SOURCE_POS_NONE;
uint16_t token_origin[65536] = {};
uint32_t front_end_section = SOURCE_POS_NONE;
int error_exit_status = 0;
DiagnosticRecord diagnostic_last;

namespace {

std::string source_file;
int source_lines_added = 0;

struct LineSpan {
    uint32_t start = 0;
    uint32_t end = 0;  // the line end, or the end of the text
};

// Line `line` (from 1) of the text; past the last line end: an empty span
// at the end.
LineSpan line_span(const uint8_t* text, uint32_t length, uint16_t line) {
    uint32_t pos = 0;
    for (uint16_t n = 1; n < line && pos < length; ++pos) {
        if (is_line_end(text[pos])) ++n;
    }
    LineSpan span;
    span.start = pos;
    while (pos < length && !is_line_end(text[pos])) ++pos;
    span.end = pos;
    return span;
}

// Every byte that is not printable ASCII shows as '?', so that the line
// cannot send terminal controls and the caret stays under its byte.
char shown(uint8_t c) {
    return c >= 32 && c < 127 ? static_cast<char>(c) : '?';
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates) and
// holds no C1 control character.
bool is_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        if (c >= 0xC2 && c < 0xE0) {
            extra = 1;
        } else if (c >= 0xE0 && c < 0xF0) {
            extra = 2;
        } else if (c >= 0xF0 && c < 0xF5) {
            extra = 3;
        } else if (c >= 0x80) {
            return false;
        }
        if (i + extra >= text.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        uint8_t next = extra > 0 ? static_cast<uint8_t>(text[i + 1]) : 0;
        if ((c == 0xC2 && next < 0xA0) || (c == 0xE0 && next < 0xA0) ||
            (c == 0xED && next >= 0xA0) || (c == 0xF0 && next < 0x90) ||
            (c == 0xF4 && next >= 0x90)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The file name as editors need it: a UTF-8 name stays as it is, but for
// its control characters; any other byte that is not printable ASCII
// shows as '?'.
std::string shown_name(const std::string& name) {
    bool utf8 = is_utf8(name);
    std::string out;
    for (char ch : name) {
        uint8_t c = static_cast<uint8_t>(ch);
        out += utf8 && c >= 0x80 ? ch : shown(c);
    }
    return out;
}

bool is_name_byte(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool is_sigil_byte(uint8_t c) {
    return c == '%' || c == '$' || c == '^' || c == '[' || c == '@';
}

// The line as text, and where the fault lies in it (npos when elsewhere).
struct FaultLine {
    std::string text;
    size_t at = std::string::npos;
    uint32_t start = 0;
};

FaultLine fault_line(const DiagnosticError& e) {
    FaultLine f;
    if (e.text == nullptr || e.line == 0) return f;
    LineSpan span = line_span(e.text, e.length, e.line);
    f.start = span.start;
    f.text.assign(reinterpret_cast<const char*>(e.text + span.start), span.end - span.start);
    if (e.pos != SOURCE_POS_NONE && e.pos >= span.start && e.pos <= span.end) {
        f.at = e.pos - span.start;
    }
    return f;
}

bool starts_with(const std::string& text, const char* word) {
    return text.compare(0, std::strlen(word), word) == 0;
}

// Whether byte i of the line lies outside string literals.
bool outside_quotes(const std::string& line, size_t i) {
    size_t quotes = 0;
    for (size_t k = 0; k < i && k < line.size(); ++k) quotes += line[k] == '"';
    return quotes % 2 == 0;
}

bool has_outside_quotes(const std::string& line, char c) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == c && outside_quotes(line, i)) return true;
    }
    return false;
}

bool same(const char* text, const char* expected) {
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// Line of the text (from 1) that offset pos lies on.
uint16_t line_at(const uint8_t* text, uint32_t length, uint32_t pos) {
    uint32_t line = 1;
    for (uint32_t i = 0; i < pos && i < length; ++i) line += is_line_end(text[i]);
    return static_cast<uint16_t>(line > 65535 ? 65535 : line);
}

int file_line(uint16_t zone_line, int lines_added) {
    int line = zone_line - lines_added;
    return line < 1 ? 1 : line;
}

// The name of the last FNCT line before zone line `before` (0: to the end),
// its line, and whether a FEND line follows it before `before`.
struct LastFunction {
    std::string name;
    uint16_t line = 0;
    bool ended = false;
};

LastFunction last_function(const DiagnosticError& e, uint16_t before) {
    LastFunction last;
    uint32_t pos = 0;
    for (uint16_t line = 1; pos <= e.length && (before == 0 || line < before); ++line) {
        uint32_t start = pos;
        while (pos < e.length && !is_line_end(e.text[pos])) ++pos;
        std::string text(reinterpret_cast<const char*>(e.text + start), pos - start);
        if (starts_with(text, "#FNCT") && text.size() > 6) {
            size_t end = 6;
            while (end < text.size() && end < 11 && is_name_byte(text[end])) ++end;
            last.name = text.substr(6, end - 6);
            last.line = line;
            last.ended = false;
        } else if (starts_with(text, "#FEND")) {
            last.ended = true;
        }
        if (pos >= e.length) break;
        ++pos;
    }
    return last;
}

// The text's lines, for looking at its structure.
std::vector<std::string> text_lines(const DiagnosticError& e) {
    std::vector<std::string> lines;
    uint32_t pos = 0;
    while (e.text != nullptr && pos <= e.length) {
        uint32_t start = pos;
        while (pos < e.length && !is_line_end(e.text[pos])) ++pos;
        lines.emplace_back(reinterpret_cast<const char*>(e.text + start), pos - start);
        if (pos >= e.length) break;
        ++pos;
    }
    return lines;
}

bool is_hex_row(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// The function left open before zone line `before`: the last one whose
// lines run into the next #FNCT without ending, its last line neither an
// unconditional #FEND nor an unconditional #FGOB. Its line is 0 when none.
LastFunction open_function(const DiagnosticError& e, uint16_t before) {
    std::vector<std::string> lines = text_lines(e);
    LastFunction open, current;
    std::string last, ahead;  // the function's last statement line and the one before it
    auto closes = [&]() {
        bool ends = starts_with(last, "#FEND") || starts_with(last, "#FGOB");
        return ends && !starts_with(ahead, "#IIFF");
    };
    // The #FNCT of line `before` itself ends the function above it.
    for (size_t i = 0; i < lines.size() && i + 1 <= before; ++i) {
        const std::string& text = lines[i];
        bool fnct = starts_with(text, "#FNCT");
        if ((fnct || starts_with(text, "#DATA")) && current.line != 0 && !closes()) open = current;
        if (starts_with(text, "#DATA")) current = {};
        if (fnct) {
            current = {};
            size_t end = 6;
            while (end < text.size() && end < 11 && is_name_byte(text[end])) ++end;
            current.name = text.size() > 6 ? text.substr(6, end - 6) : "";
            current.line = static_cast<uint16_t>(i + 1);
            last.clear();
            ahead.clear();
        } else if (current.line != 0 && !text.empty()) {
            ahead = last;
            last = text;
        }
    }
    return open;
}

// The #BITM line (from 1) of the bitmap outside any DATA section that zone
// line `line` belongs to (the #BITM line itself or one of its data rows),
// else 0.
uint16_t stray_bitmap_line(const DiagnosticError& e, uint16_t line) {
    std::vector<std::string> lines = text_lines(e);
    if (line == 0 || line > lines.size()) return 0;
    size_t at = line - 1;
    while (at > 0 && is_hex_row(lines[at])) --at;
    if (!starts_with(lines[at], "#BITM")) return 0;
    bool in_data = false;
    for (size_t i = 0; i < at; ++i) {
        if (starts_with(lines[i], "#DATA")) in_data = true;
        if (starts_with(lines[i], "#DEND")) in_data = false;
    }
    return in_data ? 0 : static_cast<uint16_t>(at + 1);
}

bool has_bom_at(const uint8_t* text, uint32_t length, uint32_t pos) {
    // The tokenizer reads the middle byte 187 as the calculator's "|".
    return pos + 2 < length && text[pos] == 0xEF &&
           (text[pos + 1] == 0xBB || text[pos + 1] == '|') && text[pos + 2] == 0xBF;
}

std::string bom_hint(const DiagnosticError& e, const FaultLine& f) {
    bool at_fault = f.at != std::string::npos && has_bom_at(e.text, e.length, e.pos);
    if (!at_fault && !has_bom_at(e.text, e.length, 0)) return "";
    return "the text begins with a UTF-8 byte order mark (bytes EF BB BF), which is no VUK "
           "text: save the file without it (vuk put and vuk run leave it out)";
}

std::string fend_hint(const DiagnosticError& e, int lines_added) {
    char text[200];
    if (same(e.first, "FNCT") && same(e.second, "Interpreter syntax error!")) {
        LastFunction last = last_function(e, e.line);
        if (last.name.empty()) return "";
        std::snprintf(text, sizeof text,
                      "function %s (line %d) has no #FEND, so the run went on into the next "
                      "function: end every function with #FEND",
                      last.name.c_str(), file_line(last.line, lines_added));
        return text;
    }
    if (same(e.second, "The program ran past its last line. Probably no #FEND.")) {
        LastFunction last = last_function(e, 0);
        if (last.name.empty() || last.ended) return "";
        std::snprintf(text, sizeof text,
                      "function %s (line %d) has no #FEND: end every function with #FEND",
                      last.name.c_str(), file_line(last.line, lines_added));
        return text;
    }
    return "";
}

std::string stray_bitmap_hint(const DiagnosticError& e, int lines_added) {
    uint16_t bitm = stray_bitmap_line(e, e.line);
    if (bitm == 0) return "";
    char text[240];
    std::snprintf(text, sizeof text,
                  "the bitmap of line %d lies outside a DATA section, so its lines are read as "
                  "statements: after the last function, put #DATA before its #BITM line and "
                  "#DEND after its data lines",
                  file_line(bitm, lines_added));
    return text;
}

std::string open_function_hint(const DiagnosticError& e, int lines_added) {
    LastFunction open = open_function(e, e.line);
    if (open.line == 0) return "";
    char text[240];
    std::snprintf(text, sizeof text,
                  "function %s (line %d) has no #FEND: the lines after it up to here are read "
                  "as part of it; end every function with #FEND",
                  open.name.empty() ? "without a name" : open.name.c_str(),
                  file_line(open.line, lines_added));
    return text;
}

std::string main_hint(const DiagnosticError& e) {
    if (!same(e.second, "There is no MAIN function!")) return "";
    return "the run starts at the function MAIN: write #FNCT MAIN, its lines, then #FEND "
           "(names are in capitals)";
}

// A name of more than 5 characters: the fault is its sixth character.
std::string long_name_hint(const FaultLine& f) {
    if (f.at == std::string::npos || f.at >= f.text.size()) return "";
    const std::string& line = f.text;
    if (!is_name_byte(line[f.at]) || !outside_quotes(line, f.at)) return "";
    size_t start = f.at;
    while (start > 0 && is_name_byte(line[start - 1])) --start;
    if (f.at - start < 5) return "";
    std::string lead;
    if (start > 0 && is_sigil_byte(line[start - 1])) {
        lead = line.substr(start - 1, 1);
    } else if (start >= 6 && line[start - 6] == '#' &&
               (line.compare(start - 5, 4, "FRUN") == 0 ||
                line.compare(start - 5, 4, "FNCT") == 0)) {
        lead = "#" + line.substr(start - 5, 4) + " ";
    } else {
        return "";
    }
    size_t end = f.at;
    while (end < line.size() && is_name_byte(line[end])) ++end;
    std::string name = line.substr(start, end - start);
    return "a name has at most 5 capitals or digits: " + lead + name + " is read as " + lead +
           name.substr(0, 5) + " followed by " + name.substr(5) + "; shorten the name";
}

std::string capitals_hint(const DiagnosticError& e, const FaultLine& f) {
    if (f.at == std::string::npos) return "";
    const std::string& line = f.text;
    size_t at = f.at;
    // A no-name error stands on the sigil, an unknown command on its '#';
    // the letter follows.
    if (at < line.size() && is_sigil_byte(line[at]) && std::strstr(e.second, "name!") != nullptr) {
        ++at;
    } else if (at + 1 < line.size() && line[at] == '#' && at == 0) {
        ++at;
    }
    if (at >= line.size() || line[at] < 'a' || line[at] > 'z') return "";
    return "names and keywords are written in capitals (A-Z) and digits";
}

std::string text_join_hint(const FaultLine& f) {
    if (!starts_with(f.text, "#TEXT") || !has_outside_quotes(f.text, '+')) return "";
    return "TEXT draws one part, a string or a number, not parts joined with +: join them in a "
           "string first ($S=\"SCORE \"+%SCORE, then #TEXT .10 .10 $S .3)";
}

std::string remainder_hint(const DiagnosticError& e, const FaultLine& f) {
    if (!has_outside_quotes(f.text, '|')) return "";
    if (!same(e.second, "Division by zero!") && !starts_with(f.text, "#IIFF")) return "";
    return "| is the remainder (.7|.3 is 1), not \"or\": IIFF has no \"or\"; set a variable "
           "from each condition and test that variable";
}

// A space before or after an = of the faulty line (an assignment or a
// condition), outside its strings.
std::string equals_space_hint(const FaultLine& f) {
    if (f.at == std::string::npos) return "";
    const std::string& line = f.text;
    bool near = false;
    for (size_t i = 0; i < line.size(); ++i) {
        bool spaced = line[i] == '=' && ((i > 0 && line[i - 1] == ' ') ||
                                         (i + 1 < line.size() && line[i + 1] == ' '));
        near = near || (spaced && outside_quotes(line, i));
    }
    if (!near) return "";
    std::string written;
    for (size_t i = 0; i < line.size(); ++i) {
        bool by_equals =
            (i + 1 < line.size() && line[i + 1] == '=') || (i > 0 && line[i - 1] == '=');
        if (!(line[i] == ' ' && by_equals && outside_quotes(line, i))) written += line[i];
    }
    return "no spaces around =: write " + written;
}

std::string space_hint(const FaultLine& f) {
    if (f.at == std::string::npos || f.at >= f.text.size() || f.text[f.at] != ' ') return "";
    if (f.text.find_first_not_of(' ', f.at) == std::string::npos) {
        return "a space at the end of the line: after a number or a string nothing may follow, "
               "not even a space (after a command without arguments or after a name one space "
               "is read as the separator and passes, but none is needed)";
    }
    if (f.text.find_first_not_of(' ') > f.at) {
        return "a space at the start of the line: lines have no indentation, each begins with "
               "its # or the name it sets";
    }
    bool doubled = (f.at > 0 && f.text[f.at - 1] == ' ') ||
                   (f.at + 1 < f.text.size() && f.text[f.at + 1] == ' ');
    if (!doubled) return "";
    return "two spaces in a row: arguments are separated by exactly one space";
}

// A number written as on paper: 5 for .5, -1 for .-1, or brackets.
std::string number_hint(const FaultLine& f) {
    if (f.at == std::string::npos || f.at >= f.text.size() || !outside_quotes(f.text, f.at)) {
        return "";
    }
    const std::string& line = f.text;
    char c = line[f.at];
    char before = f.at > 0 ? line[f.at - 1] : '\0';
    if (c >= '0' && c <= '9' && before != '\0' && std::strchr(" =+-*/|<>!&", before) != nullptr) {
        size_t end = f.at;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        std::string digits = line.substr(f.at, end - f.at);
        return "a number begins with a point: write ." + digits + " for " + digits;
    }
    if (c == '-' && f.at + 1 < line.size() && line[f.at + 1] == '.' && f.at + 2 < line.size() &&
        line[f.at + 2] >= '0' && line[f.at + 2] <= '9') {
        size_t end = f.at + 2;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        std::string digits = line.substr(f.at + 2, end - f.at - 2);
        return "a negative number has its minus after the point: write .-" + digits + " for -" +
               digits;
    }
    if (c == '(' && before != '\0' && !is_name_byte(before)) {
        return "expressions have no brackets: they are worked out strictly from left to right "
               "(.2+.3*.4 is 20); use a variable for a part worked out first";
    }
    return "";
}

// A tab where a space belongs, or in front of the line.
std::string tab_hint(const FaultLine& f) {
    if (f.at == std::string::npos || f.at >= f.text.size() || f.text[f.at] != '\t') return "";
    return "a tab: lines have no indentation, and arguments are separated by one space";
}

// Whether the fault lies at the end of the text: nothing but line ends from
// it to the end.
bool at_text_end(const DiagnosticError& e) {
    if (e.pos == SOURCE_POS_NONE) return false;
    for (uint32_t i = e.pos; i < e.length; ++i) {
        if (!is_line_end(e.text[i])) return false;
    }
    return true;
}

// A DATA section that the end of the text cut short: the text ended after
// a bitmap, or after blank lines, or right after the DATA keyword.
bool is_cut_section(const DiagnosticError& e) {
    if (e.section == SOURCE_POS_NONE || e.section >= e.length || !same(e.first, "DATA")) {
        return false;
    }
    if (same(e.second, "out of file! Probably no #DEND")) return true;
    return same(e.second, "bad DATA section!") && at_text_end(e);
}

std::string section_hint(const DiagnosticError& e, int lines_added) {
    if (is_cut_section(e)) {
        return "the DATA section that starts here has no #DEND before the end of the text: end "
               "it with a line #DEND";
    }
    bool in_section = e.section != SOURCE_POS_NONE && e.section < e.length;
    if (!in_section || !same(e.first, "BITM") || !at_text_end(e)) return "";
    char text[200];
    std::snprintf(text, sizeof text,
                  "the text ends inside this bitmap of the DATA section of line %d: a bitmap has "
                  "three data lines, each ended by a line end, and the section ends with #DEND",
                  file_line(line_at(e.text, e.length, e.section), lines_added));
    return text;
}

std::string hint_with_lines(const DiagnosticError& e, int lines_added) {
    FaultLine f = fault_line(e);
    std::string hint = section_hint(e, lines_added);
    if (hint.empty()) hint = stray_bitmap_hint(e, lines_added);
    if (hint.empty()) hint = bom_hint(e, f);
    if (hint.empty()) hint = fend_hint(e, lines_added);
    if (hint.empty()) hint = main_hint(e);
    if (hint.empty()) hint = long_name_hint(f);
    if (hint.empty()) hint = capitals_hint(e, f);
    if (hint.empty()) hint = text_join_hint(f);
    if (hint.empty()) hint = remainder_hint(e, f);
    if (hint.empty()) hint = equals_space_hint(f);
    if (hint.empty()) hint = space_hint(f);
    if (hint.empty()) hint = number_hint(f);
    if (hint.empty()) hint = tab_hint(f);
    if (hint.empty()) hint = open_function_hint(e, lines_added);
    return hint;
}

// Lines of the text: each line end ends one, and bytes after the last line
// end make one more (an empty text has none).
uint32_t line_count(const uint8_t* text, uint32_t length) {
    uint32_t lines = 0;
    for (uint32_t i = 0; i < length; ++i) lines += is_line_end(text[i]);
    if (length > 0 && !is_line_end(text[length - 1])) ++lines;
    return lines;
}

// The error on the line it was found on: an offset past the text at the
// text's end, and a line that is not in the file (the added VUK: line, where a
// missing #DEND is reported) given way to the line of the fault.
DiagnosticError found_in_file(const DiagnosticError& reported, int lines_added) {
    DiagnosticError e = reported;
    if (e.text == nullptr || e.line == 0) return e;
    // The end of a text that ends with a line end is the end of its last
    // line: there is nothing after that line end.
    uint32_t end = e.length > 0 && is_line_end(e.text[e.length - 1]) ? e.length - 1 : e.length;
    if (e.pos != SOURCE_POS_NONE && e.pos > end) e.pos = end;
    if (e.line <= lines_added && e.pos != SOURCE_POS_NONE) {
        e.line = line_at(e.text, e.length, e.pos);
    }
    // A fault in the added lines themselves: the file's first line, with
    // no column.
    if (e.line <= lines_added) {
        e.line = static_cast<uint16_t>(lines_added + 1);
        e.pos = SOURCE_POS_NONE;
    }
    return e;
}

// The error moved to a place the file has, as diagnostic_text describes.
DiagnosticError shown_in_file(const DiagnosticError& found, int lines_added) {
    DiagnosticError e = found;
    if (e.text == nullptr || e.line == 0) return e;
    uint32_t lines = line_count(e.text, e.length);
    if (lines <= static_cast<uint32_t>(lines_added < 0 ? 0 : lines_added)) {
        e.line = 0;
        e.pos = SOURCE_POS_NONE;
        return e;
    }
    if (is_cut_section(e)) {
        uint16_t line = line_at(e.text, e.length, e.section);
        if (line > lines_added) {
            e.pos = e.section;
            e.line = line;
            return e;
        }
    }
    if (e.line > lines) {
        // Past the last line end (a missing MAIN, the run past the last
        // line): the end of the last line, where the text ends.
        e.line = static_cast<uint16_t>(lines);
        e.pos = line_span(e.text, e.length, e.line).end;
    }
    return e;
}

// A line of the file named as related to the error, compiler style:
// "FILE:LINE:1: note: TEXT" and the line, its caret at column 1.
std::string note(const DiagnosticError& e, uint16_t line, const char* file, int lines_added,
                 const std::string& text) {
    if (line <= lines_added) return "";
    LineSpan span = line_span(e.text, e.length, line);
    std::string number = std::to_string(file_line(line, lines_added));
    std::string shown_line;
    for (uint32_t i = span.start; i < span.end; ++i) shown_line += shown(e.text[i]);
    return std::string(file) + ":" + number + ":1: note: " + text + "\n" + " " +
           std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + " | " +
           shown_line + "\n " + std::string(number.size() < 4 ? 4 : number.size(), ' ') + " | ^\n";
}

// The places the error comes from, when they are elsewhere: the bitmap
// outside a DATA section its line belongs to, the function left open above
// it.
std::string related_notes(const DiagnosticError& e, const char* file, int lines_added) {
    if (e.text == nullptr || e.line == 0) return "";
    std::string out;
    uint16_t bitm = stray_bitmap_line(e, e.line);
    if (bitm != 0 && bitm != e.line) {
        out += note(e, bitm, file, lines_added, "the bitmap outside a DATA section begins here");
    }
    LastFunction open = open_function(e, e.line);
    if (open.line != 0) {
        std::string name =
            open.name.empty() ? "a function without a name" : "function " + open.name;
        out += note(e, open.line, file, lines_added, name + " is left open here: no #FEND");
    }
    return out;
}

}  // namespace

void diagnostic_state_reset() {
    front_end_pos = SOURCE_POS_NONE;
    front_end_section = SOURCE_POS_NONE;
    error_exit_status = 0;
    diagnostic_last = {};
    diagnostic_source_set(nullptr, 0);
}

void diagnostic_source_set(const char* file, int lines_added) {
    source_file = file != nullptr ? file : "";
    source_lines_added = source_file.empty() || lines_added < 0 ? 0 : lines_added;
}

std::string diagnostic_hint(const DiagnosticError& error) {
    return hint_with_lines(error, 0);
}

bool diagnostic_stray_bitmap(const std::string& text, int line, int* first, int* last) {
    DiagnosticError e;
    e.text = reinterpret_cast<const uint8_t*>(text.data());
    e.length = static_cast<uint32_t>(text.size());
    if (line < 1 || line > 65535) return false;
    uint16_t bitm = stray_bitmap_line(e, static_cast<uint16_t>(line));
    if (bitm == 0) return false;
    std::vector<std::string> lines = text_lines(e);
    size_t end = bitm;
    while (end < lines.size() && is_hex_row(lines[end])) ++end;
    *first = bitm;
    *last = static_cast<int>(end);
    return true;
}

std::string diagnostic_text(const DiagnosticError& reported, const char* file, int lines_added) {
    // The hints look at the place the error was found, not where it is shown.
    DiagnosticError found = found_in_file(reported, lines_added);
    std::string hint = hint_with_lines(found, lines_added);
    DiagnosticError error = shown_in_file(found, lines_added);
    FaultLine f = fault_line(error);
    std::string where = file;
    if (error.line != 0) {
        int line = file_line(error.line, lines_added);
        where += ":" + std::to_string(line);
        // The added lines are whole lines: columns stay as they are.
        if (f.at != std::string::npos) where += ":" + std::to_string(f.at + 1);
    }
    const char* gap = error.first[0] != 0 && error.second[0] != 0 ? " " : "";
    std::string out = where + ": error: " + error.first + gap + error.second + "\n";
    if (error.line != 0 && error.text != nullptr) {
        std::string number = std::to_string(file_line(error.line, lines_added));
        std::string shown_line;
        for (char c : f.text) shown_line += shown(static_cast<uint8_t>(c));
        out += " " + std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + " | " +
               shown_line + "\n";
        if (f.at != std::string::npos) {
            out += " " + std::string(number.size() < 4 ? 4 : number.size(), ' ') + " | " +
                   std::string(f.at, ' ') + "^\n";
        }
    }
    out += related_notes(found, file, lines_added);
    if (!hint.empty()) out += "hint: " + hint + "\n";
    return out;
}

void diagnostic_emit(uint16_t line, uint32_t pos, const char* first, const char* second) {
    diagnostic_last.line = line;
    diagnostic_last.pos = pos;
    std::snprintf(diagnostic_last.first, sizeof diagnostic_last.first, "%s", first);
    std::snprintf(diagnostic_last.second, sizeof diagnostic_last.second, "%s", second);
    std::string name = source_file;
    if (name.empty()) name.assign(source_name, strnlen(source_name, sizeof source_name - 1));
    name = shown_name(name);
    DiagnosticError error;
    error.text = source_text;
    error.length = source_text != nullptr ? source_length : 0;
    error.line = line;
    error.pos = pos;
    error.section = front_end_section;
    error.first = first;
    error.second = second;
    std::string text = diagnostic_text(error, name.c_str(), source_lines_added);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        machine_diagnostic(text.substr(start, end - start).c_str());
        start = end + 1;
    }
}
