/*
 * Converts between segment:offset and linear addresses, and moves or fills blocks of machine_ram.
 * Moves and fills test the whole range before writing the first byte, so a range that does not fit
 * changes nothing.
 */
#include "platform/far_memory.h"

#include <cstring>

#include "platform/machine.h"

namespace {

// Subtracting avoids a 32-bit wrap: start 0xFFFFFFFF with count 2 would add up to 1 and pass.
bool inside_image(uint32_t start, uint32_t count) {
    return start <= ram_bytes && count <= ram_bytes - start;
}

}  // namespace

// FFFF:FFFF gives 0x10FFEF, past the image; the result is not wrapped here.
uint32_t far_to_linear(FarAddr address) {
    return static_cast<uint32_t>(address.segment) * 16 + address.offset;
}

FarAddr linear_to_far(uint32_t linear) {
    // After the mask the segment fits 16 bits: 0x12345 becomes 1234:0005.
    linear &= ram_bytes - 1;
    FarAddr address;
    address.offset = static_cast<uint16_t>(linear & 15);
    address.segment = static_cast<uint16_t>(linear >> 4);
    return address;
}

void far_move(uint32_t source, uint32_t destination, uint32_t count) {
    if (count == 0 || !inside_image(source, count) || !inside_image(destination, count)) return;
    // The direction is decided once; each piece is itself overlap safe, and
    // taking the pieces from the end when moving up keeps later pieces'
    // source bytes intact.
    bool from_end = source < destination;
    // Both addresses now stand one past their ranges, so each piece steps back before it is
    // copied.
    if (from_end) {
        source += count;
        destination += count;
    }
    while (count > 0) {
        uint32_t piece = count < far_piece_bytes ? count : far_piece_bytes;
        if (from_end) {
            source -= piece;
            destination -= piece;
        }
        std::memmove(machine_ram + destination, machine_ram + source, piece);
        if (!from_end) {
            source += piece;
            destination += piece;
        }
        count -= piece;
    }
}

void far_fill(uint32_t address, uint32_t count, uint16_t value, bool below) {
    // Cutting first means a long fill with below still ends just before address.
    if (count > far_piece_bytes) count = far_piece_bytes;
    if (count == 0) return;
    if (below) {
        // The unsigned subtraction would wrap below zero.
        if (address < count) return;
        address -= count;
    }
    if (!inside_image(address, count)) return;
    uint8_t low = static_cast<uint8_t>(value);
    uint8_t high = static_cast<uint8_t>(value >> 8);
    if (low == high) {
        std::memset(machine_ram + address, low, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) machine_ram[address + i] = (i & 1) ? high : low;
}
