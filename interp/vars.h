// The run-time variables of a program: the storage that the readers
// (interp/expr.h) and the statements (interp/assign.h and the commands) use.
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
// The interpreter's files depend one way: storage (this file), then the
// readers (expr), then the statements (assign, graphics, input, save_slots,
// exec); the decoded form (decoded) reads and writes storage only.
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

// An element, little-endian in the array's storage; the caller keeps the
// subscript below the array's length.
inline int16_t array_get(uint8_t array, uint16_t subscript) {
    const uint8_t* at = arrays[array].storage + 2u * subscript;
    return static_cast<int16_t>(at[0] | (at[1] << 8));
}

inline void array_set(uint8_t array, uint16_t subscript, int16_t value) {
    uint8_t* at = arrays[array].storage + 2u * subscript;
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}
