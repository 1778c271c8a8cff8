// The four assignment statements and the storage commands ARRY and FMEM.
//
// Statements (pos on the lead byte; each leaves pos after what it used):
//
//   '%' n '=' expression
//   '@' n '(' expression ')' '=' expression      subscript checked first
//   '$' n '=' text { '+' text } <one more byte, consumed>
//   '^' n '.' X|Y|DX|DY|VX|VY <byte> expression
//   '^' n '.' B M P <byte> <byte> bitmap-index
//
// Commands (pos just past the command number):
//
//   ARRY '@' n <separator> length     FMEM '%' n
//
// Beyond the language as first written:
//  - A joined string longer than 49 characters keeps its first 49.
//  - A new array's elements start at 0.
#pragma once

#include <cstdint>

void assign_int(uint16_t& pos);
void assign_array(uint16_t& pos);
void assign_string(uint16_t& pos);
void assign_sprite(uint16_t& pos);

void cmd_arry(uint16_t& pos, uint8_t command);
void cmd_fmem(uint16_t& pos, uint8_t command);
