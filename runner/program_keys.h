// The keys a user program reads, for the help over the picture: the keys
// its GKEY statements test with a literal key number, EXE where PAUS waits,
// and "any key" where WKEY waits. Found in the token image before the run.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// Room for every position of the matrix and the "any key" of WKEY.
constexpr int program_keys_capacity = 80;
constexpr int program_key_action_bytes = 16;

struct ProgramKeyList {
    ProgramKey keys[program_keys_capacity] = {};
    char actions[program_keys_capacity][program_key_action_bytes] = {};
    int count = 0;
};

// The position that stands for "any key" (off the matrix).
constexpr uint8_t program_key_any_row = 0xFF;

// The keys of the token image's `length` bytes, each position once, in the
// order of their first statement.
void program_keys_find(const uint8_t* image, uint32_t length, ProgramKeyList* list);

// Names them for the help under the heading "<program>: its keys"; a
// program that reads no key takes the previous program's keys away.
void program_keys_name(const char* program, const uint8_t* image, uint32_t length);
