// The static check of a tokenized program: the errors the interpreter
// raises whenever a statement runs, found without running it.
//
// After a clean tokenize (the token image and the tables filled), each line
// of each function body is walked as the execution loop would walk it from
// the line's start, with the same readers' rules (interp/expr.h) and the
// same command forms (the parameters of each command's row, lang/commands.h),
// but without values: a variable, an array element or a sprite field is a
// value not known. A walk stops without a finding at the
// first point where what happens depends on values or on what ran before:
//
//   - an array element's subscript check (the array may not be made yet),
//   - a division or remainder by an operand that is not a literal,
//   - a save slot that is not a literal, ARRY's making of the array,
//   - a condition after the first in an IIFF list (it is read only when
//     the ones before it hold), and whatever follows IIFF's list,
//   - a jump (FRUN, FEND, FGOB, HALT).
//
// Before such a point every error is certain: a malformed operand or
// operator, a missing '=', a bad comparison byte, a parameter of the wrong
// kind, a missing parameter (its separator steps over the line end and the
// next reader meets a byte it refuses), a FRUN of a function with no body,
// a division by a literal 0, a literal slot out of 0..32, a stray byte
// where a statement must start. Expressions of literals only are folded
// with the interpreter's 16-bit wrap, so that a slot .30+.5 is out of range
// and the list .1=.1&%A=5 reads its second condition.
//
// The finding carries the image position and both texts the interpreter
// would report there, so that its diagnostic (through interp_error) is the
// one the run prints, line, column, texts and hint alike.
#pragma once

#include <cstdint>

struct StaticFinding {
    bool found = false;
    uint16_t pos = 0;    // image position, as interp_error takes it
    uint16_t start = 0;  // the start of the line whose walk found it
    const char* first = "";
    const char* second = "";
};

// The first finding in image order of the lines walked (token_image,
// token_length, functions).
StaticFinding static_check_program();

// Reports the first finding through interp_error (which does not return),
// or returns when there is none.
void static_check_report();
