#include "lang/symbols.h"

#include <cstring>

namespace {

// An entry's six bytes as one integer. Entries hold their name, its
// terminator and zeros after it (symbol_add and table init write them so).
inline uint64_t entry_code(const char* entry) {
    uint32_t low = 0;
    uint16_t high = 0;
    std::memcpy(&low, entry, sizeof low);
    std::memcpy(&high, entry + sizeof low, sizeof high);
    return low | uint64_t{high} << 32;
}

// A name in the same form: its characters up to the terminator, zeros after.
inline uint64_t name_code(const char* name) {
    uint64_t code = 0;
    for (int i = 0; i < name_chars_max && name[i] != 0; ++i) {
        code |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * i);
    }
    return code;
}

inline int slot_of(uint64_t code) {
    return static_cast<int>((code * 0x9E3779B97F4A7C15ull) >> 57);  // 7 bits
}

void index_entry(SymbolTable* table, int index) {
    int slot = slot_of(entry_code(table->names[index]));
    while (table->slots[slot] != 0) slot = (slot + 1) & (symbol_slot_count - 1);
    table->slots[slot] = static_cast<uint8_t>(index + 1);
}

void write_entry(char* entry, const char* name) {
    int i = 0;
    for (; i < name_chars_max && name[i] != 0; ++i) entry[i] = name[i];
    for (; i < name_entry_bytes; ++i) entry[i] = 0;
}

}  // namespace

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
    // Names of up to five characters, compared whole as 48-bit integers;
    // the same answer as name_equal on zero-padded entries.
    // Earlier names sit earlier on a probe chain, so the first match is the
    // lowest index, as a scan from the start would find.
    const uint64_t code = name_code(name);
    for (int slot = slot_of(code); table->slots[slot] != 0;
         slot = (slot + 1) & (symbol_slot_count - 1)) {
        const int i = table->slots[slot] - 1;
        if (i < table->count && entry_code(table->names[i]) == code) return i;
    }
    return -1;
}

int symbol_add(SymbolTable* table, const char* name) {
    if (table->count >= table->capacity) return -2;
    write_entry(table->names[table->count], name);
    index_entry(table, table->count);
    return table->count++;
}

void symbol_put(SymbolTable* table, int index, const char* name) {
    if (index < 0 || index >= table->count) return;
    write_entry(table->names[index], name);
    index_entry(table, index);
}
