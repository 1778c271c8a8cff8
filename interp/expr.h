// Expressions, conditions, text parameters and destinations: the readers
// through which every statement takes its arguments from the token image.
//
// Each reader starts at pos, advances it over what it consumes and leaves it
// on the first byte it did not consume. Each is given the command number of
// the statement it works for; its errors name that command by its keyword
// (33 "%INT", 34 "@TAB", 35 "^SPR" for the assignment statements).
//
// Grammar (no spaces inside; a space, like any unexpected byte, ends it):
//
//   expression  := operand { ('+' | '-' | '*' | '/' | '|') operand }
//   operand     := '%' n                        integer variable n
//                | '.' ['-'] digit bytes 0..9   number literal
//                | '@' n '(' expression ')'     array element
//                | '^' n '.' field              sprite field X Y DX DY VX VY
//   condition   := expression ('=' | '!' | '<' | '>') expression
//   condlist    := ['&'] condition { '&' condition }
//   text param  := '"' bytes '"' | '%' n | '@' n (...) | '^' n . f | '$' n
//   destination := '%' n | '@' n '(' expression ')'
//
// Values are 16-bit and wrap; evaluation is strictly left to right with no
// precedence (.2+.3*.4 is 20); '/' truncates toward zero and '|' is the
// remainder with the sign of the dividend.
//
// Beyond the language as first written:
//  - Division or remainder by zero ends the program with the statement's
//    keyword and "Division by zero!". -32768 / -1 gives -32768 and
//    -32768 | -1 gives 0 (the 16-bit wrap), never a trap.
//  - A number literal may have any number of digits; its value is the
//    number they spell modulo 65536, as for up to 10 digits.
//  - A sprite field D or V followed by a letter other than X or Y is
//    "Bad use of a sprite.", like any other bad field letter.
//  - An index byte beyond its table (which only a line of a string literal
//    holding a raw 255 byte can bring into statement position) is the
//    kind's "Bad use of ..." error.
//  - Array subscripts nest at most expr_nesting_max deep; a deeper subscript
//    ends the program with the keyword and "Too many nested array
//    subscripts!" instead of exhausting the stack.
#pragma once

#include <cstdint>

constexpr int text_buffer_bytes = 50;  // every text value with its terminator
constexpr int string_literal_max = 48;
constexpr int expr_nesting_max = 100;

int16_t eval_expression(uint16_t& pos, uint8_t command);
bool eval_condition(uint16_t& pos, uint8_t command);
bool eval_condition_list(uint16_t& pos, uint8_t command);
// Fills text (text_buffer_bytes) with a zero-terminated text.
void read_text_param(uint16_t& pos, uint8_t command, char* text);
void store_destination(uint16_t& pos, uint8_t command, int16_t value);

// The keyword that names command number `command` in error texts; for a
// number beyond the keyword table, "#" and the number in decimal.
const char* command_keyword(uint8_t command);

// Decimal text of a value: '-' for negatives, no leading zeros; at most 6
// characters. Returns the length.
int format_int(int16_t value, char* text);

// Index readers: the byte at pos (advanced past it), or the kind's
// "Bad use of ..." error when it lies beyond the table.
uint8_t take_int_index(uint16_t& pos);
uint8_t take_array_index(uint16_t& pos);
uint8_t take_sprite_index(uint16_t& pos);
uint8_t take_string_index(uint16_t& pos);

struct ArrayElement {
    uint8_t array = 0;
    uint16_t subscript = 0;
};

// An array element: pos on '@'. Reads '@', the index, '(', the subscript
// expression, checks 0 <= subscript < length (an array never created fails
// every subscript), reads ')'.
ArrayElement read_array_element(uint16_t& pos, uint8_t command);
