// The diagnostic for editors and tools that goes with every error report.
//
// The console shows the system's own report; beside it, on standard error
// (through machine_diagnostic), goes the same error in the usual compiler
// form, with the line and column of the file the user edits, the source
// line with a caret under the fault and, for the common mistakes, a hint:
//
//   game.vuk:3:7: error: Error during compiling! It may be some extra space.
//       3 | %COUNTER=.1
//         |       ^
//   hint: a name has at most 5 capitals or digits: COUNTER is read as COUNT ...
//
// The column comes from where the front end stopped: the tokenizer keeps
// the source offset it works at in front_end_pos, and records for every
// byte of the token image the source offset it came from (token_origin), so
// that an error the interpreter reports at an image position points into
// the source too. Neither changes what the system reads, writes or shows.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t SOURCE_POS_NONE = 0xFFFFFFFF;

// Source offset of the element the tokenizer is reading (SOURCE_POS_NONE
// outside tokenize).
extern uint32_t front_end_pos;
// Source offset each token image byte was written for.
extern uint16_t token_origin[65536];
// Source offset of the "#" of the DATA keyword whose section the tokenizer
// is reading (SOURCE_POS_NONE outside a section), so that a section the end
// of the text cuts short is shown where it was opened.
extern uint32_t front_end_section;

// How the diagnostic names the source: `file` in place of the zone name,
// and the lines that were put in front of the file's text in the zone (the
// "VUK:" line `vuk run` adds), which the line numbers leave out. A null or
// empty file names the zone, with no lines left out.
void diagnostic_source_set(const char* file, int lines_added);

// The status every error exit ends the process with: 0, as on the
// handheld, unless the desktop asks for a telling one (VUK_ERROR_STATUS).
extern int error_exit_status;
constexpr int ERROR_EXIT_STATUS_STRICT = 4;

// What an error knows, for building its diagnostic.
struct DiagnosticError {
    const uint8_t* text = nullptr;  // the source zone's data
    uint32_t length = 0;
    uint16_t line = 0;                   // zone line of the report (0: none)
    uint32_t pos = SOURCE_POS_NONE;      // offset of the fault, when known
    uint32_t section = SOURCE_POS_NONE;  // offset of the open DATA section's "#DATA"
    const char* first = "";
    const char* second = "";
};

// The diagnostic lines, each ending in '\n', naming `file` and leaving out
// `lines_added` lines (as diagnostic_source_set). The place named is always
// in the file: a line of it and a column from 1 to the line's length + 1
// (its end). A fault found at the end of the text is shown at the end of
// the last line, one in a DATA section that the end of the text cuts short
// on the line that opened the section, and a file without lines (empty, or
// only the added lines) gets no line at all.
std::string diagnostic_text(const DiagnosticError& error, const char* file, int lines_added);
// The hint for a common mistake, or an empty text.
std::string diagnostic_hint(const DiagnosticError& error);
// The lines (from 1) of the bitmap outside any DATA section that zone line
// `line` of `text` belongs to: its #BITM line and its data rows. False when
// the line is no part of one.
bool diagnostic_stray_bitmap(const std::string& text, int line, int* first, int* last);

// Everything above as a fresh process has it (a program started in the
// same process begins afresh).
void diagnostic_state_reset();

// Builds the diagnostic for an error of this run (source_text, the name set
// by diagnostic_source_set or source_name) and hands it to the host line by
// line.
void diagnostic_emit(uint16_t line, uint32_t pos, const char* first, const char* second);

// The last error diagnostic_emit was given (texts cut to fit), for tools
// that tokenize a text to check it.
struct DiagnosticRecord {
    uint16_t line = 0;
    uint32_t pos = SOURCE_POS_NONE;
    char first[96] = {};
    char second[96] = {};
};
extern DiagnosticRecord diagnostic_last;
