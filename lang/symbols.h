// The tokenizer's name tables: one per kind of name, each entry up to 5
// name characters and a terminator. They live only while tokenizing; the
// token image keeps the indexes.
//
//   entry:  [c0 c1 c2 c3 c4 0]      6 bytes, the name zero-terminated
#pragma once

#include <cstdint>

constexpr int name_chars_max = 5;
constexpr int name_entry_bytes = name_chars_max + 1;
constexpr int symbol_capacity_max = 100;

// Beside the names, an open-addressing index of them: slot h holds 1 + the
// index of a name whose hash probes through h, 0 when empty. It only speeds
// up symbol_find; the names and their order are the table.
constexpr int symbol_slot_count = 128;  // a power of two above the capacity
static_assert(symbol_slot_count > symbol_capacity_max);

struct SymbolTable {
    char names[symbol_capacity_max][name_entry_bytes] = {};
    int count = 0;
    int capacity = 0;  // 1..symbol_capacity_max
    uint8_t slots[symbol_slot_count] = {};
};

// Names are equal when they agree up to and including the terminator of
// the first (at most 6 bytes).
bool name_equal(const char* first, const char* second);

void symbol_table_init(SymbolTable* table, int capacity);
// Index of an equal name, -1 when there is none.
int symbol_find(const SymbolTable* table, const char* name);
// Appends a name: its index, or -2 when the table is full.
int symbol_add(SymbolTable* table, const char* name);
// Writes `name` into entry `index` (< count), which must not be found by
// symbol_find yet (an entry reserved by writing its bytes directly).
void symbol_put(SymbolTable* table, int index, const char* name);
