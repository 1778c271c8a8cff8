/*
 * Polls the keys, waits and makes random numbers for five interpreter commands, which read their
 * arguments from the token image and hand results on through store_destination. GKEY finds its key
 * through key_position_table, in which each entry is (0,0) until key_position_table_fill runs.
 * Seeding and drawing share one random state, so the order of draws decides the numbers a program
 * sees.
 */
#include "interp/input.h"

#include "interp/expr.h"
#include "interp/image_read.h"
#include "platform/hooks.h"

KeyPosition key_position_table[key_position_count] = {};

namespace {

struct KeyNumber {
    uint8_t number;
    KeyPosition position;
};

// Every listed key number; the others keep (0,0).
constexpr KeyNumber listed_keys[] = {
    {11, {10, 6}}, {12, {10, 5}}, {13, {10, 4}}, {14, {10, 3}}, {15, {10, 2}}, {21, {8, 6}},
    {22, {8, 5}},  {23, {8, 4}},  {24, {9, 6}},  {25, {9, 5}},  {26, {9, 3}},  {31, {7, 6}},
    {32, {7, 5}},  {33, {7, 4}},  {34, {9, 4}},  {41, {6, 6}},  {42, {6, 5}},  {43, {6, 4}},
    {44, {6, 3}},  {45, {6, 2}},  {51, {5, 6}},  {52, {5, 5}},  {53, {5, 4}},  {54, {5, 3}},
    {55, {5, 2}},  {61, {4, 3}},  {62, {4, 6}},  {63, {4, 5}},  {64, {4, 4}},  {65, {0, 0}},
    {71, {3, 3}},  {72, {3, 6}},  {73, {3, 5}},  {74, {3, 4}},  {75, {3, 2}},  {81, {2, 3}},
    {82, {2, 6}},  {83, {2, 5}},  {84, {2, 4}},  {85, {2, 2}},  {91, {1, 3}},  {92, {1, 6}},
    {93, {1, 5}},  {94, {1, 4}},  {95, {1, 2}},
};

constexpr KeyPosition pause_key = {1, 2};
constexpr uint32_t random_multiplier = 22695477;

uint32_t random_state = 0;

}  // namespace

void input_reset() {
    for (KeyPosition& position : key_position_table) position = {};
    random_state = 0;
}

void key_position_table_fill() {
    for (KeyPosition& position : key_position_table) position = {};
    for (const KeyNumber& key : listed_keys) key_position_table[key.number] = key.position;
}

// k comes straight from a program's expression, so both ends are tested before indexing: -1 and 96
// both give entry 0.
KeyPosition key_position_of(int16_t k) {
    if (k < 0 || k >= key_position_count) return key_position_table[0];
    return key_position_table[k];
}

void random_seed(uint16_t seed) {
    random_state = seed;
}

int16_t random_draw() {
    // The product wraps modulo 2^32 by unsigned arithmetic. After a seed of 0 the first draw
    // leaves state 1 and returns 0; the second leaves 22695478 and returns 346.
    random_state = random_state * random_multiplier + 1;
    return static_cast<int16_t>((random_state >> 16) & 0x7FFF);
}

int16_t random_in_range(int16_t r, int16_t low, int16_t high) {
    int32_t span = static_cast<int32_t>(high) - low + 1;
    // With low 1, high 6 and r 16384 this is 16384 * 6 / 32768 = 3, giving 4. The largest product,
    // 32767 * 65536, still fits in 32 bits.
    int32_t scaled = static_cast<int32_t>(r) * span / 32768;
    return static_cast<int16_t>(low + scaled);
}

void cmd_paus(uint16_t&, uint8_t) {
    for (;;) {
        if (key_test(pause_key.row, pause_key.column) != 0) return;
        if (stop_flag != 0) return;
    }
}

void cmd_wkey(uint16_t& pos, uint8_t command) {
    const uint16_t destination = pos;
    store_destination(pos, command, 0);
    for (;;) {
        pos = destination;
        // The destination is read back as an expression, so a stored key code ends the loop on the
        // next pass with pos past the argument. Both readers move pos, hence the rewinds.
        if (eval_expression(pos, command) != 0) return;
        uint8_t code = key_read();
        pos = destination;
        store_destination(pos, command, code);
        if (stop_flag != 0) {
            pos = destination;
            return;
        }
    }
}

void cmd_gkey(uint16_t& pos, uint8_t command) {
    int16_t k = eval_expression(pos, command);
    image_skip(pos);
    KeyPosition position = key_position_of(k);
    store_destination(pos, command, key_test(position.row, position.column) != 0 ? 1 : 0);
}

void cmd_wait(uint16_t& pos, uint8_t command) {
    delay_x10(static_cast<int32_t>(eval_expression(pos, command)));
}

void cmd_rndm(uint16_t& pos, uint8_t command) {
    int16_t low = eval_expression(pos, command);
    image_skip(pos);
    int16_t high = eval_expression(pos, command);
    image_skip(pos);
    // The draw comes after both bounds are read, so an error in a bound leaves the random state as
    // it was.
    store_destination(pos, command, random_in_range(random_draw(), low, high));
}
