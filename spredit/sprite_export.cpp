#include "spredit/sprite_export.h"

#include <cstring>

#include "platform/zone.h"
#include "spredit/sprite_grid.h"

namespace {

constexpr int header_bytes = 14;

// G, D, T bits of each editor value.
struct ValueBits {
    bool g, d, t;
};
// Indexed by the editor value, so the order must follow the VALUE_ constants.
constexpr ValueBits value_bits[5] = {
    {false, false, false},  // white
    {false, false, true},   // mask
    {true, false, false},   // light grey
    {false, true, false},   // dark grey
    {true, true, false},    // black
};

void zone_name_for(uint8_t slot, char* name) {
    std::memcpy(name, "AVUKSPR", 7);
    name[7] = static_cast<char>('0' + slot);
    name[8] = '\0';
}

// Appends the hex digits of `count` bytes and a carriage return.
char* put_line(char* out, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        *out++ = hex_digit(bytes[i], 0);
        *out++ = hex_digit(bytes[i], 1);
    }
    *out++ = '\r';
    return out;
}

}  // namespace

// A zero `low` picks the upper half: 0xB4 gives 'B', then '4' with `low` set.
char hex_digit(uint8_t byte, uint8_t low) {
    uint8_t half = low != 0 ? (byte & 0x0F) : (byte >> 4);
    return static_cast<char>(half < 10 ? '0' + half : 'A' + half - 10);
}

int sprite_plane_bytes(uint8_t size, uint8_t* g, uint8_t* d, uint8_t* t) {
    int halves = size == 16 ? 2 : 1;
    int groups = 0;
    for (int row = 0; row < size; ++row) {
        for (int half = 0; half < halves; ++half, ++groups) {
            g[groups] = d[groups] = t[groups] = 0;
            for (int n = 0; n < 8; ++n) {
                // For size 16, row 3, half 1, n 2 is pixel (10, 3): index 163, group 7, weight
                // 0x20.
                uint8_t value = sprite_grid[16 * (8 * half + n) + row];
                // A value beyond the table sets no bits, the same as white.
                if (value > VALUE_BLACK) continue;
                uint8_t weight = static_cast<uint8_t>(0x80 >> n);
                if (value_bits[value].g) g[groups] |= weight;
                if (value_bits[value].d) d[groups] |= weight;
                if (value_bits[value].t) t[groups] |= weight;
            }
        }
    }
    return groups;
}

int16_t sprite_export(uint8_t size, uint8_t slot) {
    if ((size != 8 && size != 16) || slot < 1 || slot > 6) return -1;
    char name[9];
    zone_name_for(slot, name);
    uint8_t g[32], d[32], t[32];
    int groups = sprite_plane_bytes(size, g, d, t);
    uint16_t zone_size = size == 8 ? sprite_zone_size_8 : sprite_zone_size_16;

    // Make sure the new zone fits before the old one is given up, so a
    // failed save never loses the sprite saved there before.
    ZoneDesc desc;
    int32_t old_size = zone_find(zone_type_text, name, &desc);
    int32_t room = zone_free_bytes() + (old_size > 0 ? old_size : 0);
    if (room < zone_size) return -2;
    if (old_size != -1) zone_change(zone_type_text, name, 0, ZONE_DELETE);
    if (zone_change(zone_type_text, name, zone_size, ZONE_CREATE) != 0) return -2;
    if (zone_find(zone_type_text, name, &desc) == -1) return -2;

    char header[header_bytes + 1] = "#BITM [NAME 8 ";
    header[12] = size == 8 ? '8' : '6';
    header[13] = '\r';
    char lines[3 * 65];
    char* end = put_line(lines, g, groups);
    end = put_line(end, d, groups);
    end = put_line(end, t, groups);
    zone_write(&desc, reinterpret_cast<const uint8_t*>(header), 0, header_bytes);
    zone_write(&desc, reinterpret_cast<const uint8_t*>(lines), header_bytes,
               static_cast<uint16_t>(end - lines));
    return 0;
}
