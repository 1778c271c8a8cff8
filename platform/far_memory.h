// Far addresses and block moves inside the RAM image.
//
// The handheld addresses memory as segment:offset; the linear address is
// segment * 16 + offset (20 bits). A normalised far address has an offset of
// 0..15. Moves and fills work on linear addresses into machine_ram.
#pragma once

#include <cstdint>

struct FarAddr {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

// The largest piece a move or fill handles at once (one segment's worth).
constexpr uint32_t far_piece_bytes = 65520;

// segment * 16 + offset, in 32 bits (may exceed 1 MiB for a far address
// near the top).
uint32_t far_to_linear(FarAddr address);
// Normalised: segment = linear / 16, offset = linear % 16. The linear
// address wraps inside 1 MiB first, as the handheld's address bus does.
FarAddr linear_to_far(uint32_t linear);

// Moves count bytes from source to destination as memmove does (overlap
// safe: downward from the end when source < destination, else upward), in
// pieces of at most far_piece_bytes. Does nothing when either range does not
// lie wholly inside the RAM image.
void far_move(uint32_t source, uint32_t destination, uint32_t count);

// Stores count bytes of the 16-bit value (low byte at even distances from
// the first byte filled, high byte at odd ones) starting at address, or with
// `below` ending just before it (the first byte filled is address - count).
// A count above far_piece_bytes is cut to far_piece_bytes; 0 does nothing.
// Does nothing when the range does not lie wholly inside the RAM image.
void far_fill(uint32_t address, uint32_t count, uint16_t value, bool below);
