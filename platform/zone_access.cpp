// Zone data access and the walk over the zone area.
#include "platform/zone.h"

#include <cstring>

#include "platform/private/zone_directory.h"

namespace {

// Shortens a copy of count bytes at data offset to the zone's data and to
// the image; returns the bytes that may be copied and their linear address.
uint16_t clamp_copy(const ZoneDesc& desc, uint16_t offset, uint16_t count, uint32_t* linear) {
    uint32_t length = desc.data_length;
    if (static_cast<uint32_t>(offset) + count > length) {
        if (offset >= length) return 0;
        count = static_cast<uint16_t>(length - offset);
    }
    *linear = zone_data_linear(desc) + offset;
    if (*linear >= ram_bytes) return 0;
    if (count > ram_bytes - *linear) count = static_cast<uint16_t>(ram_bytes - *linear);
    return count;
}

// Describes the zone at `position` (far form `header`) for a walk. Returns
// its type, or -1 at a size word of 0 or a zone that does not lie wholly
// inside its type's run (zone_run_end; the used area for a type byte above
// 16) and the image; then only header and size (0) are written.
int32_t describe_step(ZoneDesc* desc, uint32_t position, FarAddr header) {
    desc->header = header;
    desc->size = 0;
    uint32_t base = 0;
    if (!directory_base(&base)) return -1;
    if (position >= ram_bytes || ram_bytes - position < zone_offset_name) return -1;
    uint16_t size = ram_word(position);
    uint8_t type = ram_byte(position + zone_offset_type);
    uint32_t end = zone_run_end(base, type >= 1 && type <= zone_type_max ? type : zone_type_max);
    if (size == 0 || size < zone_min_size(type) || position >= end || size > end - position) {
        return -1;
    }
    zone_describe(desc, position, header, size, type);
    return type;
}

int16_t walk_result(int32_t type, uint16_t expected) {
    if (type < 0) return -1;
    return type == expected ? 1 : -2;
}

}  // namespace

void zone_set_tag(const ZoneDesc* desc, const char* text) {
    if (desc == nullptr || desc->type != 1) return;
    uint32_t at = far_to_linear(desc->header) + zone_offset_tag;
    if (at > ram_bytes - zone_tag_bytes) return;
    bool ended = text == nullptr;
    for (uint32_t i = 0; i < zone_tag_bytes; ++i) {
        char c = ended ? 0 : text[i];
        ram_set_byte(at + i, static_cast<uint8_t>(c));
        if (c == 0) ended = true;
    }
}

void zone_read_tag(ZoneDesc* desc) {
    if (desc == nullptr) return;
    std::memset(desc->tag, 0, sizeof desc->tag);
    uint32_t at = far_to_linear(desc->header) + zone_offset_tag;
    if (desc->type != zone_type_text || at > ram_bytes - zone_tag_bytes) return;
    for (uint32_t i = 0; i < zone_tag_bytes; ++i)
        desc->tag[i] = static_cast<char>(ram_byte(at + i));
}

uint16_t zone_read(const ZoneDesc* desc, uint8_t* destination, uint16_t offset, uint16_t count) {
    if (desc == nullptr || destination == nullptr) return 0;
    uint32_t from = 0;
    count = clamp_copy(*desc, offset, count, &from);
    if (count > 0) std::memmove(destination, machine_ram + from, count);
    return count;
}

uint16_t zone_write(const ZoneDesc* desc, const uint8_t* source, uint16_t offset, uint16_t count) {
    if (desc == nullptr || source == nullptr) return 0;
    uint32_t to = 0;
    count = clamp_copy(*desc, offset, count, &to);
    if (count > 0) std::memmove(machine_ram + to, source, count);
    return count;
}

void zone_clear(const ZoneDesc* desc) {
    if (desc == nullptr) return;
    far_fill(zone_data_linear(*desc), desc->data_length, 0, false);
}

int16_t zone_first(ZoneDesc* desc, uint16_t type) {
    if (desc == nullptr) return -1;
    uint32_t base = 0;
    uint32_t start = ram_bytes;  // no zone there: the walk ends at once
    if (type != 0 && type <= zone_type_max && directory_base(&base)) {
        start = slot_address(base, type);
    }
    return walk_result(
        describe_step(desc, start, start < ram_bytes ? linear_to_far(start) : FarAddr{}), type);
}

int16_t zone_next(ZoneDesc* desc) {
    if (desc == nullptr) return -1;
    uint16_t expected = desc->type;
    uint32_t position = far_to_linear(desc->header) + desc->size;
    // Step the far address as the handheld does (segment + size / 16,
    // offset + size % 16), normalising only before the offset could wrap.
    FarAddr header = desc->header;
    header.segment = static_cast<uint16_t>(header.segment + desc->size / 16);
    header.offset = static_cast<uint16_t>(header.offset + desc->size % 16);
    if (position >= ram_bytes || header.offset > 0x7FFF) header = linear_to_far(position);
    return walk_result(describe_step(desc, position, header), expected);
}
