// The shell's list of VUK programs: every type-1 zone whose data begins
// "VUK:", in zone order.
#pragma once

#include <cstdint>

#include "platform/zone.h"

// Room for 200 programs; zones past the 200th are not listed.
constexpr int program_list_capacity = 200;

struct ProgramList {
    ZoneDesc entries[program_list_capacity] = {};
    int16_t count = 0;
};

// Walks the type-1 zones from the first one, ending at the first walk result
// other than 1.
void program_list_build(ProgramList* list);
