// zone_change: create, resize or delete one zone, moving every later zone
// and shifting the directory behind it.
#include "platform/zone.h"

#include <cstring>

#include "platform/private/zone_directory.h"

namespace {

// The work list: the addresses of one type's zones, then the address where
// the next type begins. No store fits more zones than this in the image.
constexpr uint32_t work_list_entries = ram_bytes / zone_size_min + 1;
uint32_t work_list[work_list_entries] = {};

// What a change needs from the directory, checked so that every address
// the change reads or writes lies inside the image.
struct ChangeDirectory {
    uint32_t base = 0;
    uint32_t type_start = 0;  // slot `type`: where the type's zones begin
    uint32_t type_end = 0;    // slot `type + 1`: where the next type begins
    uint32_t top = 0;         // last byte in use + 1
    uint32_t limit = 0;       // the last byte in use may grow up to this
    uint16_t count = 0;
};

// False for a directory the change cannot trust: outside the image, slots
// `type`..16 out of order or beyond the used area, last byte in use above
// the limit or the limit outside the image.
bool read_directory(uint16_t type, ChangeDirectory* dir) {
    if (!directory_base(&dir->base)) return false;
    uint32_t last = slot_address(dir->base, slot_last_in_use);
    dir->limit = slot_address(dir->base, slot_limit);
    if (dir->limit >= ram_bytes || last > dir->limit) return false;
    dir->top = last + 1;
    uint32_t previous = slot_address(dir->base, type);
    for (int slot = type + 1; slot <= zone_type_max; ++slot) {
        uint32_t address = slot_address(dir->base, slot);
        if (address < previous) return false;
        previous = address;
    }
    if (previous > dir->top) return false;
    dir->type_start = slot_address(dir->base, type);
    dir->type_end = slot_address(dir->base, type + 1);
    dir->count = slot_count(dir->base, type);
    return true;
}

// Fills the work list with the type's zones; false when they do not match
// the directory (a count that disagrees, a zone that does not fit, a run
// that does not end where the next type begins).
bool walk_type(const ChangeDirectory& dir, uint16_t type, uint32_t* zones) {
    uint32_t position = dir.type_start;
    uint32_t n = 0;
    uint16_t size = 0;
    for (;;) {
        ZoneProbe probe = zone_probe(position, type, dir.type_end, &size);
        if (probe == ZONE_PROBE_DAMAGED) return false;
        if (probe == ZONE_PROBE_OTHER) break;
        if (n == dir.count) return false;
        work_list[n++] = position;
        position += size;
    }
    if (n != dir.count || position != dir.type_end) return false;
    work_list[n] = position;
    *zones = n;
    return true;
}

struct SearchResult {
    bool found = false;
    uint32_t index = 0;  // the zone found, or the one the name goes before
};

// Binary search of the work list by name order. Indices are 32-bit so that a
// type with more than 32767 zones searches correctly.
SearchResult search_zones(const char* name, uint32_t zones) {
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(zones) - 1;
    int32_t mid = 0;
    int order = 0;
    while (lo <= hi) {
        mid = (lo + hi) >> 1;
        order = zone_name_compare(name, work_list[mid] + zone_offset_name);
        if (order == 0) return SearchResult{true, static_cast<uint32_t>(mid)};
        if (order < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return SearchResult{false, static_cast<uint32_t>(order > 0 ? mid + 1 : mid)};
}

// Zeroes count bytes in full (far_fill stops at one piece, which would leave
// stale bytes in a large new zone or in the free room).
void zero_bytes(uint32_t address, uint32_t count) {
    std::memset(machine_ram + address, 0, count);
}

void write_header(uint32_t zone, uint16_t type, const char* name, uint16_t size, bool new_zone) {
    ram_set_word(zone, size);
    ram_set_byte(zone + zone_offset_type, static_cast<uint8_t>(type));
    if (new_zone) {
        for (uint32_t i = 0; i < zone_name_bytes; ++i) {
            ram_set_byte(zone + zone_offset_name + i, static_cast<uint8_t>(name[i]));
            if (name[i] == 0) break;
        }
    }
    ram_set_byte(zone + size - 3u, 0);
    ram_set_word(zone + size - 2u, size);
}

}  // namespace

int16_t zone_change(uint16_t type, const char* name, uint16_t size, int16_t mode) {
    bool deleting = mode == ZONE_DELETE;
    if (!deleting && size < zone_size_min) return -1;
    if (name == nullptr || name[0] == 0) return -1;
    if (type > zone_type_max_change) return -1;
    if (type == 0) return 0;
    // A type-1 zone smaller than its header and trailer would have a
    // negative data length.
    if (!deleting && size < zone_min_size(type)) return -1;
    if (deleting) size = 0;

    ChangeDirectory dir;
    if (!read_directory(type, &dir)) return -1;
    if (static_cast<uint32_t>(dir.count) + 1 > work_list_entries) return -2;
    uint32_t zones = 0;
    if (!walk_type(dir, type, &zones)) return -1;

    bool found = false;
    uint32_t zone = dir.type_start;  // the changed zone, or where the new one goes
    uint32_t position = zone;        // everything from here to the top moves
    uint16_t old_size = 0;
    if (zones == 0) {
        if (deleting) {
            slot_copy_type3(dir.base);
            return 0;
        }
    } else {
        SearchResult hit = search_zones(name, zones);
        found = hit.found;
        zone = work_list[hit.index];
        position = zone;
        if (found) {
            if (mode == ZONE_CREATE) return -1;
            old_size = ram_word(zone);
            if (size == old_size) return 0;
            position = work_list[hit.index + 1];
        } else if (deleting) {
            return -1;
        }
    }

    int32_t delta = static_cast<int32_t>(size) - old_size;
    if (!deleting && static_cast<int64_t>(dir.top) + delta > dir.limit) return -2;
    // The count is a 16-bit word: one more zone would wrap it.
    if (!found && dir.count == 0xFFFF) return -2;

    far_move(position, position + static_cast<uint32_t>(delta), dir.top - position);
    if (delta > 0) {
        zero_bytes(found ? zone + old_size - 3 : zone, static_cast<uint32_t>(delta));
    } else {
        zero_bytes(dir.top + static_cast<uint32_t>(delta), static_cast<uint32_t>(-delta));
    }
    if (!deleting) write_header(zone, type, name, size, !found);

    if (!found) slot_set_count(dir.base, type, static_cast<uint16_t>(dir.count + 1));
    if (deleting) slot_set_count(dir.base, type, static_cast<uint16_t>(dir.count - 1));
    for (int slot = type + 1; slot <= slot_last_in_use; ++slot) slot_shift(dir.base, slot, delta);
    slot_copy_type3(dir.base);
    return 0;
}
