// The execution loop and control flow of a tokenized program.
//
// run_program walks the token image (lang/token_image.h) statement by
// statement from the body of MAIN. The byte loop decodes every statement
// straight from the image each time it runs; exec_pos is the one cursor that
// the loop, the statement handlers and the argument readers share and
// advance. Where the host hands out a statement budget (platform/machine.h),
// the statements that the decoded form (interp/decoded.h) holds run as its
// operations instead, with the same effect, statement count and time; the
// byte loop stays the reference, and a host without a budget runs it alone.
//
// A statement starts with its lead byte:
//
//   '#' k ...   command k, dispatched through one table of handlers, made
//               from the rows of lang/command_list.h
//   '%' '@' '$' '^'   integer, array element, string, sprite field assignment
//   255         an empty line
//
// Control flow: FRUN f sets f's return record (return_pos = the byte after
// f, caller = the current function) and jumps to f's body_start; FEND jumps
// back, or sets the stop flag in MAIN, whose return_pos is NO_CALLER; FGOB
// jumps to the current body_start; HALT sets the stop flag; IIFF skips the
// rest of its line and the next line when its conditions fail.
//
// Each function has one return record, so a function called while it is
// active (recursion, MAIN included) overwrites it: the inner call's return
// point is the only one kept. Such a program runs on without harm, but its
// FENDs no longer unwind the calls (MAIN called from itself ends only with
// HALT or the break key).
//
// Beyond the language as first written:
//  - Control that reaches the end of the image (a last function without
//    FEND, FGOB or HALT) ends the program on the last line with "FEND" and
//    "The program ran past its last line. Probably no #FEND."; no byte at or
//    past token_length is ever read.
//  - FRUN of a function with no FNCT line in the image (a FRUN written
//    without a name, or a name declared only inside a string literal) is
//    "FRUN is trying to execute non-existing function", and a MAIN declared
//    only inside a string literal is "There is no MAIN function!" on line 1.
//  - A command number beyond the keyword table is reported with "#" and the
//    number as its first text.
//  - The first text of "Syntax error!" shows a digit byte as its digit and
//    any other control byte as '?', so no program byte reaches the console
//    as a terminal control.
#pragma once

#include <cstdint>

#include "lang/token_image.h"  // NO_CALLER

// Offset in the token image of the next byte to read.
extern uint16_t exec_pos;
// Function whose body is executing (0..99; MAIN is 0).
extern uint16_t current_function;

// Runs the program from MAIN until the stop flag is set (HALT, FEND in MAIN,
// the break key), then frees the arrays, deletes "~VUKTMP~", leaves grey mode,
// gives the interrupts back, removes the tick hook and drops queued keys.
// Errors end the process through report_error_at and never come back here.
void run_program();
// Every value the interpreter keeps between statements (the cursor, the
// variables, the picture store, the key table, the random state) as a fresh
// process has it.
void interp_state_reset();

// pos on a '#': steps over it; returns at once if the stop flag is set,
// otherwise reads the command number and runs its handler.
void execute_command(uint16_t& pos);
void set_stop_flag();
// Moves pos past the next line end (255), searching from pos itself; to the
// end of the image when no line end follows.
void skip_line(uint16_t& pos);
// The first text of a "Syntax error!": the stray byte itself. Digit bytes
// show as their digit and other control bytes as '?', so that no byte of a
// program reaches the console as a terminal control.
const char* stray_byte_text(uint8_t b);
