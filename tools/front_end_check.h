// Tokenizing a program's text without running it and without the RAM
// image: a child process puts the text into a zone store of its own and
// tokenizes it there, so that the error report, which ends the program it
// runs in, ends only the child. Its diagnostic is the one vukrun prints;
// the child hands it back to the caller.
#pragma once

#include <string>

#include "lang/diagnostic.h"

struct FrontEndCheck {
    bool done = false;   // the child ran to its end (false: it could not be started or crashed)
    bool clean = false;  // no error
    DiagnosticRecord error;
    std::string diagnostic;      // the error's diagnostic lines, each ending in '\n'
    bool output_failed = false;  // the listing could not be written (said on standard error)
};

// Tokenizes zone text `source` ("VUK:" header included), naming `file` and
// leaving out `lines_added` lines in the diagnostic. A clean text also has a
// MAIN that the run can start. `listing`, when given, runs in the child
// after a clean tokenize (the token image and tables are there to read).
FrontEndCheck front_end_check(const std::string& source, const std::string& file, int lines_added,
                              void (*listing)(int lines_added) = nullptr);
