// The execution loop and control flow of a tokenized program.
//
// run_program walks the token image (lang/token_image.h) statement by
// statement from the body of MAIN. Every statement is decoded straight from
// the image each time it runs; exec_pos is the one cursor that the loop, the
// statement handlers and the argument readers share and advance.
#pragma once

#include <cstdint>

// MAIN's return_pos at start: no call can store it, since a return point is
// a position inside the image and the image is shorter than 65535 bytes.
constexpr uint16_t NO_CALLER = 0xFFFF;

// Offset in the token image of the next byte to read.
extern uint16_t exec_pos;
// Function whose body is executing (0..99; MAIN is 0).
extern uint16_t current_function;

// Runs the program from MAIN until the stop flag is set (HALT, FEND in MAIN,
// the break key), then frees the arrays, deletes "~VUKTMP~", leaves grey mode,
// gives the interrupts back, removes the tick hook and drops queued keys.
// Errors end the process through report_error_at and never come back here.
void run_program();

// pos on a '#': steps over it; returns at once if the stop flag is set,
// otherwise reads the command number and runs its handler.
void execute_command(uint16_t& pos);
void set_stop_flag();
// Moves pos past the next line end (255), searching from pos itself; to the
// end of the image when no line end follows.
void skip_line(uint16_t& pos);
