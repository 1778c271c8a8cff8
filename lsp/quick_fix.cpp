/*
 * Turns the hints of one diagnostic into text edits an editor can offer. quick_fixes compares the
 * wording of each hint with fixed phrases and passes it to the matching builder, which looks at
 * the line again and adds a QuickFix only when the text bears the hint out. The wording of the
 * hints is therefore a contract: a phrase changed where the hints are made no longer matches here.
 * Diagnostics count lines and columns from 1, spans from 0, and every edit is placed on the lines
 * as they stand in the index, which is never changed.
 */
#include "lsp/quick_fix.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// A text shorter than the word compares as unequal, so an empty hint or line gives false and
// nothing is read past its end.
bool starts_with(const std::string& text, const char* word) {
    return text.compare(0, std::char_traits<char>::length(word), word) == 0;
}

bool is_word_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Counts the quotes before `at`; an odd number means a string is open there. In $A="X" the X at
// column 4 has one quote before it and is inside, while the opening quote at column 3 has none and
// is not.
bool inside_quotes(const std::string& line, size_t at) {
    size_t quotes = 0;
    for (size_t i = 0; i < at && i < line.size(); ++i) quotes += line[i] == '"';
    return quotes % 2 == 1;
}

int line_count(const ProgramIndex& index) {
    return static_cast<int>(index.lines.size());
}

// An edit that puts `line_text` as a line of its own before line `before`
// (the end of the text when past the last line).
TextEdit insert_line(const ProgramIndex& index, int before, const std::string& line_text) {
    // quick_fixes has already found the diagnostic's line in the index, so there is at least one
    // line and `last` is never -1.
    int last = line_count(index) - 1;
    if (before <= last) return {{before, 0, 0}, line_text + "\n"};
    int end = static_cast<int>(index.lines[static_cast<size_t>(last)].size());
    // An empty last line is filled itself; a last line with text needs the line break first, or
    // the new command would be glued to it.
    if (end == 0) return {{last, 0, 0}, line_text + "\n"};
    return {{last, end, end}, "\n" + line_text};
}

void space_fixes(const std::string& line, int line_number, size_t at, const std::string& hint,
                 std::vector<QuickFix>* fixes) {
    if (starts_with(hint, "a space at the end of the line")) {
        size_t end = line.size();
        // The whole run of trailing spaces goes, whatever column was reported: a line of 4 bytes
        // that ends in two spaces loses columns 2 to 4.
        size_t start = end;
        while (start > 0 && line[start - 1] == ' ') --start;
        if (start < end) {
            fixes->push_back(
                {"Remove the space at the end of the line",
                 {{{line_number, static_cast<int>(start), static_cast<int>(end)}, ""}}});
        }
    } else if (starts_with(hint, "two spaces in a row")) {
        // The run is grown both ways from `at`, so the column may be on any space of the run or
        // just after it. For "A  B" with `at` 2 it is columns 1 to 3.
        size_t start = at;
        while (start > 0 && line[start - 1] == ' ') --start;
        size_t end = at;
        while (end < line.size() && line[end] == ' ') ++end;
        if (end - start >= 2) {
            fixes->push_back(
                {"Make it one space",
                 {{{line_number, static_cast<int>(start), static_cast<int>(end)}, " "}}});
        }
    }
}

void capitals_fix(const std::string& line, int line_number, size_t at,
                  std::vector<QuickFix>* fixes) {
    // Only one character is stepped over; when no letter or digit follows it, there is no word to
    // change and no mend.
    if (at < line.size() && !is_word_char(line[at])) ++at;  // the sigil or the '#'
    if (at >= line.size() || !is_word_char(line[at])) return;
    size_t start = at;
    while (start > 0 && is_word_char(line[start - 1])) --start;
    size_t end = at;
    while (end < line.size() && is_word_char(line[end])) ++end;
    std::string word = line.substr(start, end - start);
    std::string upper = word;
    // Only a to z are changed, each to one byte, so the new word has the length of the old.
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == word) return;
    fixes->push_back({"Write " + upper + " in capitals",
                      {{{line_number, static_cast<int>(start), static_cast<int>(end)}, upper}}});
}

// Every use of the long name (its sigil or its FNCT/FRUN lead the same,
// outside strings) cut to five characters.
void long_name_fix(const ProgramIndex& index, const std::string& line, size_t at,
                   std::vector<QuickFix>* fixes) {
    // The column is taken to be that of the sixth character, the first one too many, so the name
    // starts five before it. In %SCOREBOARD `at` is 6 and the name starts at 1, after its sigil.
    if (at < 5 || at > line.size()) return;
    size_t start = at - 5;
    size_t end = at;
    while (end < line.size() && is_word_char(line[end])) ++end;
    // A name at the start of the line has no lead, and without one its other uses could not be
    // told from plain text.
    if (start == 0) return;
    std::string lead = line.substr(start - 1, 1);
    if (lead == " " && start >= 6) lead = line.substr(start - 6, 6);  // "#FRUN "
    std::string name = line.substr(start, end - start);
    std::string whole = lead + name;
    QuickFix fix;
    fix.title = "Shorten " + name + " to " + name.substr(0, 5);
    for (size_t n = 0; n < index.lines.size(); ++n) {
        const std::string& text = index.lines[n];
        std::vector<std::string> forms = {whole};
        // A function is named after both keywords, so both forms are searched; cutting only one
        // would part the calls from the definition.
        if (lead == "#FRUN " || lead == "#FNCT ")
            forms.push_back((lead == "#FRUN " ? "#FNCT " : "#FRUN ") + name);
        for (const std::string& form : forms) {
            for (size_t p = text.find(form); p != std::string::npos; p = text.find(form, p + 1)) {
                size_t after = p + form.size();
                // A longer name that merely begins with this one is another name and stays whole.
                if (after < text.size() && is_word_char(text[after])) continue;
                if (inside_quotes(text, p)) continue;
                // Only the tail is deleted. For %SCOREBOARD at column 0 the cut is 0 + 11 - 10 + 5
                // = 6, so columns 6 to 11 go and %SCORE stays.
                int cut = static_cast<int>(p + form.size() - name.size() + 5);
                fix.edits.push_back({{static_cast<int>(n), cut, static_cast<int>(after)}, ""});
            }
        }
    }
    if (!fix.edits.empty()) fixes->push_back(fix);
}

// #TEXT x y PART+PART mode: the parts joined in a string variable first.
void text_join_fix(const ProgramIndex& index, const std::string& line, int line_number,
                   std::vector<QuickFix>* fixes) {
    const CommandUse* command = program_command_on(index, line_number);
    if (command == nullptr) return;
    size_t count = command->arguments.size();
    while (count > 0 && command->arguments[count - 1].start == command->arguments[count - 1].end)
        --count;  // a space at the end of the line
    // x, y, at least one part and the mode make four; the last argument left is taken as the mode,
    // and all from the third to the one before it as the parts.
    if (count < 4) return;
    const TextSpan& first = command->arguments[2];
    const TextSpan& last = command->arguments[count - 2];
    // The helper variable must be a name the program does not use yet, or the new line would
    // overwrite a value. When every candidate is taken there is no mend.
    std::set<std::string> strings;
    for (const NameUse& use : index.names) {
        if (use.kind == SYMBOL_STRING) strings.insert(use.name);
    }
    std::string name;
    for (const char* candidate : {"T", "TXT", "S", "TEXT", "T1", "T2", "T3"}) {
        if (strings.count(candidate) == 0) {
            name = candidate;
            break;
        }
    }
    if (name.empty()) return;
    std::string parts =
        line.substr(static_cast<size_t>(first.start), static_cast<size_t>(last.end - first.start));
    QuickFix fix;
    fix.title = "Join the parts in $" + name + " first";
    // For #TEXT 1 2 $A+"B" 0 the new line is $T=$A+"B" and the command becomes #TEXT 1 2 $T 0.
    // Both edits use the line numbers from before the insertion.
    fix.edits.push_back(insert_line(index, line_number, "$" + name + "=" + parts));
    fix.edits.push_back({{line_number, first.start, last.end}, "$" + name});
    fixes->push_back(fix);
}

// The line before which a function opened on `fnct_line` gets its #FEND:
// after its last line that is not empty, before the next FNCT or DATA.
int fend_line(const ProgramIndex& index, int fnct_line) {
    int next = line_count(index);
    for (int n = fnct_line + 1; n < line_count(index); ++n) {
        const std::string& text = index.lines[static_cast<size_t>(n)];
        if (starts_with(text, "#FNCT") || starts_with(text, "#DATA")) {
            next = n;
            break;
        }
    }
    while (next > fnct_line + 1 && index.lines[static_cast<size_t>(next - 1)].empty()) --next;
    return next;
}

void fend_fix(const ProgramIndex& index, const std::string& hint, std::vector<QuickFix>* fixes) {
    // "function NAME (line N) has no #FEND ..."
    size_t at = hint.find("(line ");
    if (!starts_with(hint, "function ") || at == std::string::npos) return;
    // The line comes from the hint's own text, which counts from 1. atoi gives 0 when no digits
    // follow, and that is refused below.
    int line = std::atoi(hint.c_str() + at + 6);
    if (line < 1 || line > line_count(index)) return;
    int before = fend_line(index, line - 1);
    fixes->push_back({"Add #FEND", {insert_line(index, before, "#FEND")}});
}

void bitmap_outside_fix(const ProgramIndex& index, int line_number, std::vector<QuickFix>* fixes) {
    if (program_section_of(index, line_number) != nullptr) return;
    for (const BitmapDef& bitmap : index.bitmaps) {
        int header = bitmap.span.line;
        if (bitmap.in_section || line_number < header || line_number > header + 3) continue;
        int after = std::min(header + 4, line_count(index));
        fixes->push_back(
            {"Put the bitmap in a DATA section",
             {insert_line(index, header, "#DATA"), insert_line(index, after, "#DEND")}});
        return;
    }
}

}  // namespace

std::vector<QuickFix> quick_fixes(const ProgramIndex& index, const CheckDiagnostic& diagnostic) {
    std::vector<QuickFix> fixes;
    // A diagnostic without a line (0) becomes -1 here and gets no mends.
    int line_number = diagnostic.line - 1;
    if (line_number < 0 || line_number >= line_count(index)) return fixes;
    const std::string& line = index.lines[static_cast<size_t>(line_number)];
    // Without a column the end of the line stands in, so `at` can equal the line's size and the
    // builders must test it before reading there.
    size_t at = diagnostic.column > 0 ? static_cast<size_t>(diagnostic.column - 1) : line.size();
    for (const std::string& hint : diagnostic.hints) {
        space_fixes(line, line_number, at, hint, &fixes);
        if (starts_with(hint, "names and keywords are written in capitals"))
            capitals_fix(line, line_number, at, &fixes);
        if (starts_with(hint, "a name has at most 5")) long_name_fix(index, line, at, &fixes);
        if (starts_with(hint, "TEXT draws one part"))
            text_join_fix(index, line, line_number, &fixes);
        // Searched for anywhere in the hint, since this one begins with the function's name and
        // not with a fixed phrase.
        if (hint.find("has no #FEND") != std::string::npos) fend_fix(index, hint, &fixes);
        if (starts_with(hint, "the DATA section that starts here has no #DEND")) {
            fixes.push_back({"Add #DEND", {insert_line(index, line_count(index), "#DEND")}});
        }
    }
    bitmap_outside_fix(index, line_number, &fixes);
    return fixes;
}
