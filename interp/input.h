// Keys, timing and chance: PAUS, WKEY, GKEY, WAIT and RNDM.
//
//   PAUS                 wait for the key at (1,2) (code 95) or the stop flag
//   WKEY dest            dest := 0, then the code of the first held key
//   GKEY k dest          dest := 1 while the key of table entry k is held
//   WAIT n               delay_x10(n)
//   RNDM low high dest   dest := low + r * (high - low + 1) / 32768
//
// GKEY with a key number outside 0..95 tests entry 0, the break key's
// position (0,0), like the numbers the table does not list.
#pragma once

#include <cstdint>

#include "platform/keys.h"

constexpr int key_position_count = key_number_count;
// Key number -> matrix position, filled from the key numbers of the scan
// table (platform/keys.h); unlisted numbers hold (0,0), the break key.
extern KeyPosition key_position_table[key_position_count];
void key_position_table_fill();
// The key table empty and the random state 0, as before the first run.
void input_reset();
// The table entry GKEY tests for key number k.
KeyPosition key_position_of(int16_t k);

// The random generator: a 32-bit state; each draw sets
// state := state * 22695477 + 1 and returns bits 16..30 (0..32767).
void random_seed(uint16_t seed);
int16_t random_draw();
// RNDM's mapping of a draw r onto low..high. The span high - low + 1 is
// taken in 32 bits: a 16-bit span would wrap for ranges wider than 32767
// values (a zero span for -32768..32767) and give numbers outside the range.
// Every span that fits in 16 bits gives what the 16-bit formula gives.
int16_t random_in_range(int16_t r, int16_t low, int16_t high);

void cmd_paus(uint16_t& pos, uint8_t command);
void cmd_wkey(uint16_t& pos, uint8_t command);
void cmd_gkey(uint16_t& pos, uint8_t command);
void cmd_wait(uint16_t& pos, uint8_t command);
void cmd_rndm(uint16_t& pos, uint8_t command);
