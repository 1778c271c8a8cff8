// The decoded form of a program: operations decoded once from the token
// image, run in place of the byte loop where that cannot change what
// happens.
//
// Nothing writes the token image while a program runs, so an operation
// decoded from the bytes at a position behaves exactly like reading those
// bytes again each time. Each position is decoded on its first execution
// into one operation, or marked for the byte loop (interp/exec.cpp), which
// then runs it one statement at a time as always. Only forms that cannot
// fail become operations:
//
//   %a=expression        operands %n, .literal, @t(expression) (subscripts
//                        nested up to 7 deep; (%v), (%v+.n), (%v-.n) and
//                        (.n) each one term) and ^s.X Y DX DY VX VY,
//                        operators + - * / |
//   @t(expression)=expression  and  ^s.X=expression (the six number fields)
//   $s=part+part...      parts "literal" (at most 48 bytes), %v and $s
//   #TEXT x y part mode  x, y and mode such expressions, part as above
//   #CLRS
//   #IIFF list           conditions of such expressions
//   #FRUN f              f a function with a body
//   #FEND  #FGOB  #HALT
//   255 ...              line ends
//
// A statement takes the line ends after it into its operation, and IIFF
// its line end and a following FGOB; each operation carries the number of
// statements on each of its paths. FRUN leaves its line ends to the return:
// FEND goes on past them through the calling operation, counting them, while
// the function's return record is still that call's. Every other statement, and every form
// with an error in it (a bad index, a missing '=', a bad comparison, a
// division by the literal 0), stays with the byte loop, which raises the
// same error at the same place. A division by an operand that holds 0, or
// a subscript outside its array (or of an array not made yet), leaves the
// statement undone, before anything is stored, for the byte loop to replay.
//
// The decoder reads through image_byte (interp/image_read.h) only, so no
// position at or past token_length is read; positions index a table of
// 65,536 entries, and operations and terms come from fixed pools (a
// position that finds the pools full stays with the byte loop).
#pragma once

#include <cstdint>

// Forgets every decoded position: the start of each run.
void decoded_reset();

// Runs operations from pos while the statement budget covers the longest
// path of the next one, and until the stop flag is set, the next position
// is one for the byte loop (or lies at or past the end of the image) or the
// host asks for attention (machine_attention). Moves pos and function (the
// current function) as the statements do; returns the statements run.
uint32_t decoded_run(uint16_t& pos, uint16_t& function, uint32_t budget);

// Division by a literal without a divide: the quotient and remainder of a
// 16-bit dividend by a non-zero 16-bit divisor, truncated toward zero and
// wrapped to 16 bits (-32768 / -1 is -32768), exactly as the 32-bit divide.
struct LiteralDivisor {
    uint32_t magnitude = 1;   // |d|, 1..32768
    uint32_t multiplier = 0;  // floor(2^31 / |d|) + 1
    int32_t sign = 0;         // -1 for a negative divisor, else 0
};
LiteralDivisor literal_divisor(int16_t divisor);
int16_t literal_quotient(int16_t dividend, LiteralDivisor divisor);
int16_t literal_remainder(int16_t dividend, LiteralDivisor divisor);
