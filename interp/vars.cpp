#include "interp/vars.h"

#include <cstring>

#include "lang/heap.h"

int16_t int_vars[int_var_capacity] = {};
char string_vars[string_var_capacity][string_var_bytes] = {};
SpriteRecord sprites[sprite_capacity] = {};
ArraySlot arrays[array_capacity] = {};

void vars_reset() {
    std::memset(int_vars, 0, sizeof int_vars);
    std::memset(string_vars, 0, sizeof string_vars);
    for (SpriteRecord& sprite : sprites) sprite = {};
    for (ArraySlot& slot : arrays) slot = {};
}

void arrays_release() {
    for (ArraySlot& slot : arrays) {
        if (slot.length != 0) heap_free(slot.storage);
        slot = {};
    }
}

int16_t array_get(uint8_t array, uint16_t subscript) {
    const uint8_t* at = arrays[array].storage + 2u * subscript;
    return static_cast<int16_t>(at[0] | (at[1] << 8));
}

void array_set(uint8_t array, uint16_t subscript, int16_t value) {
    uint8_t* at = arrays[array].storage + 2u * subscript;
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}
