/*
 * Collects the zones marked as programs and tells which can be started by name.
 */
#include "shell/program_list.h"

#include <cstring>

void program_list_build(ProgramList* list) {
    list->count = 0;
    ZoneDesc desc;
    for (int16_t result = zone_first(&desc, 1); result == 1; result = zone_next(&desc)) {
        uint8_t header[4] = {};
        if (zone_read(&desc, header, 0, 4) != 4 || std::memcmp(header, "VUK:", 4) != 0) continue;
        list->entries[list->count++] = desc;
        // Stopping right at the 200th entry keeps the next store inside the array.
        if (list->count == program_list_capacity) return;
    }
}

bool program_startable(const ZoneDesc& entry) {
    return entry.name[0] != '\0' && std::strchr(entry.name, ' ') == nullptr;
}
