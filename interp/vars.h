// The run-time variables of a program, the four assignment statements and
// the storage commands ARRY and FMEM.
//
// Variables are only their index bytes in the token image; the tokenizer
// keeps every index below its table's capacity.
//
//   int_vars     100 x int16
//   string_vars   10 x 52 bytes: a zero-terminated text of at most 49
//   sprites       50 x SpriteRecord (seven int16 fields, below)
//   arrays        20 x ArraySlot: length (0 = not created) and storage of
//                 length int16 elements taken from the heap (lang/heap.h)
//
// Statements (pos on the lead byte; each leaves pos after what it used):
//
//   '%' n '=' expression
//   '@' n '(' expression ')' '=' expression      subscript checked first
//   '$' n '=' text { '+' text } <one more byte, consumed>
//   '^' n '.' X|Y|DX|DY|VX|VY <byte> expression
//   '^' n '.' B M P <byte> <byte> bitmap-index
//
// Beyond the language as first written:
//  - A joined string longer than 49 characters keeps its first 49.
//  - A new array's elements start at 0.
#pragma once

#include <cstdint>

#include "lang/token_image.h"

constexpr int string_var_bytes = 52;
constexpr int string_var_max = 49;

struct SpriteRecord {
    int16_t x = 0;
    int16_t y = 0;
    int16_t dx = 0;  // hundredths of a pixel, kept in -99..99 by DISP
    int16_t dy = 0;
    int16_t vx = 0;  // hundredths of a pixel per DISP
    int16_t vy = 0;
    int16_t bmp = 0;  // bitmap slot
};

struct ArraySlot {
    uint16_t length = 0;
    uint8_t* storage = nullptr;  // 2 * length bytes, little-endian int16
};

extern int16_t int_vars[int_var_capacity];
extern char string_vars[string_var_capacity][string_var_bytes];
extern SpriteRecord sprites[sprite_capacity];
extern ArraySlot arrays[array_capacity];

// Every table to its start contents: zero, empty texts, no arrays (storage
// of an earlier run is forgotten, not freed: the heap may have been reset).
void vars_reset();
// Gives every array's storage back to the heap; all lengths become 0.
void arrays_release();

int16_t array_get(uint8_t array, uint16_t subscript);
void array_set(uint8_t array, uint16_t subscript, int16_t value);

void assign_int(uint16_t& pos);
void assign_array(uint16_t& pos);
void assign_string(uint16_t& pos);
void assign_sprite(uint16_t& pos);

void cmd_arry(uint16_t& pos, uint8_t command);
void cmd_fmem(uint16_t& pos, uint8_t command);
