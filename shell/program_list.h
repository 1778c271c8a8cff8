// The shell's list of VUK programs: every type-1 zone whose data begins
// "VUK:", in zone order (the store keeps type-1 zones sorted by name).
#pragma once

#include <cstdint>

#include "platform/zone.h"

// Room for 200 programs. With more than 200 "VUK:" zones the first 200 in
// zone order are listed and the rest are left out; the walk stops there.
constexpr int program_list_capacity = 200;

struct ProgramList {
    ZoneDesc entries[program_list_capacity] = {};
    int16_t count = 0;
};

// Walks the type-1 zones from the first one, ending at the first walk result
// other than 1. A zone is listed when 4 data bytes can be read from it and
// they are "VUK:".
void program_list_build(ProgramList* list);

// Whether the shell may start this entry. The start command is split into
// words at spaces, so an empty name or one holding a space would hand the
// interpreter other words than the zone's name (another source zone, or a
// return program of the name's choosing). Such an entry is listed but not
// started.
bool program_startable(const ZoneDesc& entry);
