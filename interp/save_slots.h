// The save slots: 33 slots of 3 bytes at the start of the save zone's data
// (save_area), kept from one run of a program to the next.
//
//   slot k at bytes 3k .. 3k+2:
//     +0  sign        0 positive; anything else zero or negative (WRTE: 1)
//     +1  magnitude   high byte
//     +2  magnitude   low byte
//
// The magnitude is |value| as an unsigned 16-bit number, so -32768 is sign 1
// with magnitude 0x8000 and every 16-bit value survives WRTE and READ.
//
//   WRTE slot value      READ slot dest          slot 0..32, else an error
//
// save_area holds all 99 bytes (the runner grows a smaller save zone before
// the run) or is null for a run without a save zone, where WRTE changes
// nothing and READ gives 0.
#pragma once

#include <cstdint>

#include "platform/zone.h"

constexpr int save_slot_count = 33;
constexpr int save_slot_bytes = 3;
// The save zone as the runner makes it (and `vuk slots` when it sets a
// slot): a text zone of the slots' 99 bytes of data, tagged "vuksave".
constexpr uint16_t save_area_bytes = save_slot_count * save_slot_bytes;
constexpr uint16_t save_zone_size = save_area_bytes + zone_overhead_type1;
constexpr const char* save_zone_tag = "vuksave";

void save_slot_write(uint8_t* area, int slot, int16_t value);
int16_t save_slot_read(const uint8_t* area, int slot);

void cmd_wrte(uint16_t& pos, uint8_t command);
void cmd_read(uint16_t& pos, uint8_t command);
