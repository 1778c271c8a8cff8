// The mends for the check's diagnostics whose hint knows one: a space at
// the end of a line or two in a row, small letters in a name, a name longer
// than five characters, parts joined with + in TEXT, a missing #FEND or
// #DEND, and a bitmap outside a DATA section.
#pragma once

#include <string>
#include <vector>

#include "lsp/check_report.h"
#include "lsp/program_index.h"

struct TextEdit {
    TextSpan span;  // byte columns; an empty span inserts
    std::string text;
};

struct QuickFix {
    std::string title;
    std::vector<TextEdit> edits;
};

std::vector<QuickFix> quick_fixes(const ProgramIndex& index, const CheckDiagnostic& diagnostic);
