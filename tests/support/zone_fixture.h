// A formatted zone store in machine_ram for tests.
//
// zone_fixture_format clears the whole image, sets P = zone_fixture_paragraph
// (directory at linear 0x2D20), points the slots of every type at
// area_start with count 0, makes area_start - 1 the last byte in use, sets
// the limit and forgets the store's cached P. area_start must lie above the
// directory (0x2D85) and limit below 1 MiB; the free room is then
// limit - area_start bytes.
#pragma once

#include <cstdint>

constexpr uint16_t zone_fixture_paragraph = 0x0100;

void zone_fixture_format(uint32_t area_start, uint32_t limit);

// Linear address of the fixture's directory.
uint32_t zone_fixture_directory();
// Byte of slot `slot` in the directory (5 * t; 17..19 one byte further).
uint32_t zone_fixture_slot_at(int slot);
// B * 4096 + W of a slot, and its count word.
uint32_t zone_fixture_slot_address(int slot);
uint16_t zone_fixture_slot_count(int slot);
// Stores an address as B = 16 * (address / 64 KiB), W = address % 64 KiB.
void zone_fixture_set_slot_address(int slot, uint32_t address);
void zone_fixture_set_slot_count(int slot, uint16_t count);
