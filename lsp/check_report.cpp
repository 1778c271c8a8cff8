/*
 * Turns the printed text of check reports back into structured diagnostics, one per text. A text
 * is split into lines, and its first line must be the label's error line; otherwise the whole
 * text, less its trailing line breaks, becomes the message. The lines after it are sorted by form
 * into hints, placed notes, source excerpts, which are dropped, and continuations, which are
 * joined to the text before them.
 */
#include "lsp/check_report.h"

#include <cstdlib>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A number of digits at `at`, moving `at` past them; -1 when there is none.
int number_at(const std::string& text, size_t* at) {
    // The limit of 9 digits keeps value at 999999999 or below, which fits an int; a tenth digit is
    // left unread.
    size_t start = *at;
    int value = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 9) {
        value = value * 10 + (text[*at] - '0');
        ++*at;
    }
    return *at > start ? value : -1;
}

// "LABEL[:LINE[:COL]]: KIND: MESSAGE": true when `line` is one, of `kind`.
bool read_located(const std::string& line, const std::string& label, const std::string& kind,
                  int* line_number, int* column, std::string* message) {
    if (line.compare(0, label.size(), label) != 0) return false;
    size_t at = label.size();
    *line_number = 0;
    *column = 0;
    // This colon may also be the one that opens ": error: ". Then number_at finds no digit and
    // `at` stays on the colon, so the lead below still matches and the place stays 0.
    if (at < line.size() && line[at] == ':') {
        size_t after = at + 1;
        int n = number_at(line, &after);
        if (n >= 0) {
            *line_number = n;
            at = after;
            if (at < line.size() && line[at] == ':') {
                after = at + 1;
                int c = number_at(line, &after);
                if (c >= 0) {
                    *column = c;
                    at = after;
                }
            }
        }
    }
    std::string lead = ": " + kind + ": ";
    if (line.compare(at, lead.size(), lead) != 0) return false;
    *message = line.substr(at + lead.size());
    return true;
}

// True for both excerpt lines, such as "  12 | %A=1" and the caret line under it. An indented line
// without " | " is kept as a continuation.
bool is_source_line(const std::string& line) {
    return !line.empty() && line[0] == ' ' && line.find(" | ") != std::string::npos;
}

}  // namespace

std::vector<CheckDiagnostic> check_report_read(const std::string& label,
                                               const std::vector<std::string>& texts) {
    std::vector<CheckDiagnostic> diagnostics;
    for (const std::string& text : texts) {
        std::vector<std::string> lines = lines_of(text);
        CheckDiagnostic d;
        size_t first = 0;
        if (lines.empty() ||
            !read_located(lines[0], label, "error", &d.line, &d.column, &d.message)) {
            d.message = text;
            while (!d.message.empty() && d.message.back() == '\n') d.message.pop_back();
            diagnostics.push_back(d);
            continue;
        }
        for (size_t i = first + 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            CheckNote note;
            if (line.compare(0, 6, "hint: ") == 0) {
                d.hints.push_back(line.substr(6));
            } else if (read_located(line, label, "note", &note.line, &note.column, &note.message)) {
                d.notes.push_back(note);
            } else if (line.compare(0, 6, "note: ") == 0) {
                // A note without a place has nowhere to point, so it is kept among the hints.
                d.hints.push_back(line.substr(6));
            } else if (!is_source_line(line) && !line.empty()) {
                // A line of a form this reader does not know stays with the
                // message rather than being lost.
                if (!d.hints.empty()) {
                    // The latest hint takes the line even when a placed note was read after it.
                    d.hints.back() += "\n" + line;
                } else {
                    d.message += "\n" + line;
                }
            }
        }
        diagnostics.push_back(d);
    }
    return diagnostics;
}
