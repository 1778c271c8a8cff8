/*
 * Checks segment and offset conversion and the block move and fill over the whole memory image.
 * Each move or fill test lays a byte pattern over the image, applies the expected change, if any,
 * to a copy with plain C++ code, runs the call on the image itself and compares the two in full,
 * so a stray write anywhere shows. Ranges that leave the image are expected to change nothing,
 * while an over-long fill is cut to 65520 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/far_memory.h"
#include "platform/machine.h"

namespace {

// Fills the image with a pattern that differs at every nearby offset.
std::vector<uint8_t> fill_pattern() {
    // Neighbouring bytes differ by 7 or 8, and the added high part keeps the pattern from
    // repeating every 256 bytes: offset 0 gives 0, offset 256 gives 1.
    for (uint32_t i = 0; i < ram_bytes; ++i)
        machine_ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return std::vector<uint8_t>(machine_ram, machine_ram + ram_bytes);
}

bool ram_equals(const std::vector<uint8_t>& expected) {
    return std::memcmp(expected.data(), machine_ram, ram_bytes) == 0;
}

TEST(FarMemory, AddressConversions) {
    struct Case {
        uint16_t segment;
        uint16_t offset;
        uint32_t linear;
    } const cases[] = {
        {0x0000, 0x0000, 0x00000}, {0x004E, 0x0000, 0x004E0}, {0x1234, 0x0005, 0x12345},
        {0x1000, 0xFFFF, 0x1FFFF}, {0xFFFF, 0x000F, 0xFFFFF}, {0xFFFF, 0x0010, 0x100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linear);
        EXPECT_EQ(far_to_linear(FarAddr{c.offset, c.segment}), c.linear);
        FarAddr normal = linear_to_far(c.linear);
        EXPECT_LT(normal.offset, 16);
        // Only 20 bits survive the way back: 0xFFFF:0x0010 is 0x100000, which returns as 0.
        EXPECT_EQ(far_to_linear(normal), c.linear & 0xFFFFF);
    }
}

TEST(FarMemory, MovesAreOverlapSafeInEitherDirectionAcrossPieces) {
    struct Case {
        uint32_t source;
        uint32_t destination;
        uint32_t count;
    } const cases[] = {
        {0x10000, 0x10001, 200000},  // up by one, many pieces
        {0x10001, 0x10000, 200000},  // down by one
        {0x10000, 0x21170, 140000},  // up by more than a piece
        {0x40000, 0x30000, 65521},   // one byte over a piece
        {0x50000, 0x50000, 1000},    // onto itself
        {0x60000, 0x70000, 1},      {0xFFFFE, 0x00000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.destination));
        std::vector<uint8_t> expected = fill_pattern();
        std::memmove(expected.data() + c.destination, expected.data() + c.source, c.count);
        far_move(c.source, c.destination, c.count);
        EXPECT_TRUE(ram_equals(expected));
    }
}

TEST(FarMemory, MovesOutsideTheImageDoNothing) {
    std::vector<uint8_t> expected = fill_pattern();
    far_move(0xFFFF0, 0x10000, 0x11);
    far_move(0x10000, 0xFFFF0, 0x11);
    far_move(0x100000, 0x10000, 1);
    // In 32 bits 0x10000 + 0xFFFFFFFF wraps to 0xFFFF, which would pass a plain check of the end
    // against the image size.
    far_move(0x10000, 0x20000, 0xFFFFFFFF);
    far_move(0x10000, 0x20000, 0);
    EXPECT_TRUE(ram_equals(expected));
}

TEST(FarMemory, Fills) {
    struct Case {
        const char* what;
        uint32_t address;
        uint32_t count;
        uint16_t value;
        // When true, `address` is the end of the fill and not part of it: 5 bytes below 0x20000
        // start at 0x1FFFB.
        bool below;
        uint32_t first;   // first byte expected filled
        uint32_t filled;  // bytes expected filled
    } const cases[] = {
        {"upward", 0x20000, 5, 0x1234, false, 0x20000, 5},
        {"below", 0x20000, 5, 0x1234, true, 0x1FFFB, 5},
        {"zero count", 0x20000, 0, 0, false, 0x20000, 0},
        {"cut to one piece", 0x20000, 70000, 0, false, 0x20000, 65520},
        {"cut to one piece below", 0x40000, 70000, 0, true, 0x40000 - 65520, 65520},
        {"last byte of the image", 0xFFFFF, 1, 0, false, 0xFFFFF, 1},
        {"up to the end", 0x100000, 16, 0, true, 0xFFFF0, 16},
        {"past the end", 0xFFFFF, 2, 0, false, 0, 0},
        {"below address 0", 0x10, 0x11, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> expected = fill_pattern();
        for (uint32_t i = 0; i < c.filled; ++i) {
            // The low byte comes first, counted from the lowest filled address in both directions:
            // 0x1234 over 5 bytes gives 34 12 34 12 34.
            expected[c.first + i] = static_cast<uint8_t>(i % 2 ? c.value >> 8 : c.value);
        }
        far_fill(c.address, c.count, c.value, c.below);
        EXPECT_TRUE(ram_equals(expected));
    }
}

}  // namespace
