// The diagnostics of `vuk check` read back from their text, so that an
// editor shows exactly what the check prints: each diagnostic's place, its
// message, its hints and the notes that point elsewhere in the text.
//
//   LABEL:LINE:COL: error: FIRST SECOND
//      LINE | the source line
//           |      ^
//   hint: ...
//   LABEL:LINE:COL: note: ...      (a place the error relates to)
#pragma once

#include <string>
#include <vector>

struct CheckNote {
    int line = 0;    // from 1; 0: none
    int column = 0;  // byte column from 1; 0: none
    std::string message;
};

struct CheckDiagnostic {
    int line = 0;    // from 1; 0: the text as a whole
    int column = 0;  // byte column from 1; 0: the whole line
    std::string message;
    std::vector<std::string> hints;
    std::vector<CheckNote> notes;
};

// Reads the diagnostics `texts` that named their file `label`; a text that
// does not begin with the label's error line is taken whole as a message.
std::vector<CheckDiagnostic> check_report_read(const std::string& label,
                                               const std::vector<std::string>& texts);
