#include "lang/symbols.h"

bool name_equal(const char* first, const char* second) {
    for (int i = 0; i < name_entry_bytes; ++i) {
        if (first[i] != second[i]) return false;
        if (first[i] == 0) return true;
    }
    return true;
}

void symbol_table_init(SymbolTable* table, int capacity) {
    *table = {};
    table->capacity = capacity < 1                     ? 1
                      : capacity > symbol_capacity_max ? symbol_capacity_max
                                                       : capacity;
}

int symbol_find(const SymbolTable* table, const char* name) {
    for (int i = 0; i < table->count; ++i) {
        if (name_equal(table->names[i], name)) return i;
    }
    return -1;
}

int symbol_add(SymbolTable* table, const char* name) {
    if (table->count >= table->capacity) return -2;
    char* entry = table->names[table->count];
    int i = 0;
    for (; i < name_chars_max && name[i] != 0; ++i) entry[i] = name[i];
    entry[i] = 0;
    return table->count++;
}
