// The single exit for every error of vukrun.
//
// report_error, on the text console (after grey mode and the interrupts
// are given back and the tick hook is removed):
//
//   <the source line, at most 40 characters>
//   ERROR <line>: <first text> <second text>
//   Insert "ERR:" tag at
//   error? Y(F1)/N(F6)
//
// F1 (also with F6) inserts "ERR:" at the start of the line, F6 declines.
// report_fatal, for the runner's errors that belong to no line, prints
// "ERROR: <first> <second>" and "[ESC]" and waits for ESC. Both then delete
// "~VUKTMP~" if it exists, drop queued keys and end the process with
// error_exit_status (0 unless the desktop asks otherwise). Each also emits
// the diagnostic for editors and tools (lang/diagnostic.h),
// "NAME:LINE:COL: error: FIRST SECOND" with the source line, a caret and a
// hint (report_fatal: "NAME: error: ..."), the empty texts left out.
//
// Control bytes of the source line and the zone name are shown as '?', so
// that a program's text cannot send terminal controls to the console.
//
// The ERR tag on line 1: line 1 begins with the "VUK:" header, and a tag in
// front of it would hide the program from the shell; when the zone data
// begins with "VUK:", the tag goes right after the header (VUK:ERR:...).
#pragma once

#include <cstdint>

[[noreturn]] void report_error(const char* first_text, const char* second_text, uint16_t line);
// The line of a token image position is 1 + the 255 bytes before it that
// end lines (walking the image element by element, so that a 255 inside a
// string literal is not taken for one).
[[noreturn]] void report_error_at(uint16_t token_position, const char* first_text,
                                  const char* second_text);
[[noreturn]] void report_fatal(const char* first_text, const char* second_text);

constexpr int source_line_shown = 40;
// Copies at most 40 bytes of source line `line` (counted from 1 at the
// first data byte, each CR or LF ending one line) up to its line end or the
// end of the text, and terminates the copy; an empty text for a line past
// the last line end.
void fetch_source_line(uint16_t line, char* buffer);  // buffer of 41
// Inserts "ERR:" at the start of source line `line`: the source zone grows
// by 4 bytes and the text from there moves 4 places towards the end. When
// the store has no room (or the zone is already as large as a zone can be)
// it prints "\nI can't add the tag  [ESC]", waits for ESC and ends the
// program like the report; when the zone is gone it does nothing.
void insert_err_tag(uint16_t line);
