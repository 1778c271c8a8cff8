/*
 * Answers questions about the zone store in the RAM image: where a type's run begins, which zone
 * bears a name and how much room is left. These queries fetch the directory base first and give up
 * when there is none. zone_find then steps through one type's run by size words and fills a
 * ZoneDesc, from which zone_data makes a host pointer.
 */
#include "platform/zone.h"

#include "platform/private/zone_directory.h"

uint32_t zone_data_linear(const ZoneDesc& desc) {
    // data_offset already includes the header's offset: segment 0x2000, offset 5 and type 1 give
    // 26, so 0x2001A.
    return static_cast<uint32_t>(desc.header.segment) * 16 + desc.data_offset;
}

uint8_t* zone_data(const ZoneDesc& desc) {
    uint32_t linear = zone_data_linear(desc);
    return machine_ram + (linear < ram_bytes ? linear : ram_bytes);
}

FarAddr zone_type_start(uint16_t type) {
    uint32_t base = 0;
    if (type >= slot_total || !directory_base(&base)) return FarAddr{};
    uint32_t address = slot_address(base, type);
    if (address >= ram_bytes) return FarAddr{};
    return linear_to_far(address);
}

int32_t zone_find(uint16_t type, const char* name, ZoneDesc* desc) {
    uint32_t base = 0;
    if (type == 0 || type > zone_type_max || name == nullptr || !directory_base(&base)) return -1;
    uint32_t position = slot_address(base, type);
    uint32_t end = zone_run_end(base, type);
    uint16_t size = 0;
    // Every step moves on by at least zone_size_min bytes, so the walk ends.
    // A zone that reaches past its type's run is never found: its size word
    // would hand out bytes of the zones behind it.
    while (zone_probe(position, type, end, &size) == ZONE_PROBE_MATCH) {
        if (zone_name_compare(name, position + zone_offset_name) == 0) {
            if (desc != nullptr) {
                zone_describe(desc, position, linear_to_far(position), size, type);
                for (uint32_t i = 0; i < zone_tag_bytes; ++i) {
                    desc->tag[i] = type == zone_type_text
                                       ? static_cast<char>(ram_byte(position + zone_offset_tag + i))
                                       : 0;
                }
                desc->tag[zone_tag_bytes] = 0;
            }
            // A size word can reach 65535, so the result needs 32 bits to keep -1 distinct.
            return size;
        }
        position += size;
    }
    return -1;
}

int32_t zone_free_bytes() {
    uint32_t base = 0;
    if (!directory_base(&base)) return 0;
    uint32_t last = slot_address(base, slot_last_in_use);
    uint32_t limit = slot_address(base, slot_limit);
    // In a full area last equals limit, and the subtraction below would give -1.
    if (limit >= ram_bytes || last >= limit) return 0;
    return static_cast<int32_t>(limit - last - 1);
}
