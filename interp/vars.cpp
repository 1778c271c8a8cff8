/*
 * Holds the running program's integers, strings, sprites and arrays. vars_reset clears array slots
 * without freeing their storage, while arrays_release frees it first.
 */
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
        // Length 0 marks a slot without storage.
        if (slot.length != 0) heap_free(slot.storage);
        slot = {};
    }
}
