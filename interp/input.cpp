/*
 * Runs the statements that wait for keys, test them, pause or draw random numbers, using the
 * readers of expr.h for arguments and destinations. The waiting loops poll the keyboard and the
 * shared stop flag, so a stopped program gets out of them. Key lookups need
 * key_position_table_fill to have run after a reset, and successive draws share one random state.
 */
#include "interp/input.h"

#include "interp/expr.h"
#include "interp/image_read.h"
#include "platform/hooks.h"

KeyPosition key_position_table[key_position_count] = {};

namespace {

// The positions of the key numbers, worked out once at compile time.
struct NumberedKeys {
    KeyPosition position[key_position_count] = {};
};

constexpr NumberedKeys numbered_keys = [] {
    NumberedKeys keys;
    for (int k = 0; k < key_position_count; ++k) keys.position[k] = key_number_position(k);
    return keys;
}();

constexpr uint32_t random_multiplier = 22695477;

uint32_t random_state = 0;

}  // namespace

void input_reset() {
    for (KeyPosition& position : key_position_table) position = {};
    random_state = 0;
}

void key_position_table_fill() {
    for (int k = 0; k < key_position_count; ++k) key_position_table[k] = numbered_keys.position[k];
}

KeyPosition key_position_of(int16_t k) {
    if (k < 0 || k >= key_position_count) return key_position_table[0];
    return key_position_table[k];
}

void random_seed(uint16_t seed) {
    random_state = seed;
}

// The state wraps modulo 2^32. From seed 1 it becomes 22695478, whose upper half gives 346.
int16_t random_draw() {
    random_state = random_state * random_multiplier + 1;
    return static_cast<int16_t>((random_state >> 16) & 0x7FFF);
}

// For 1..6, r = 16384 gives 16384 * 6 / 32768 = 3 and so 4; r = 32767 gives 5 and so 6. The widest
// product, 32767 * 65536, still fits 32 bits.
int16_t random_in_range(int16_t r, int16_t low, int16_t high) {
    int32_t span = static_cast<int32_t>(high) - low + 1;
    int32_t scaled = static_cast<int32_t>(r) * span / 32768;
    return static_cast<int16_t>(low + scaled);
}

void cmd_paus(uint16_t&, uint8_t) {
    for (;;) {
        if (key_test(KEY_EXE.row, KEY_EXE.column) != 0) return;
        if (stop_flag != 0) return;
    }
}

// The destination is read again as an expression to see whether a code has arrived, so pos returns
// to its start before each use. Code 0 keeps the loop waiting.
void cmd_wkey(uint16_t& pos, uint8_t command) {
    const uint16_t destination = pos;
    store_destination(pos, command, 0);
    for (;;) {
        pos = destination;
        if (eval_expression(pos, command) != 0) return;
        uint8_t code = key_read();
        pos = destination;
        store_destination(pos, command, code);
        if (stop_flag != 0) {
            // A stopped wait leaves pos on the destination, not past it.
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
    store_destination(pos, command, random_in_range(random_draw(), low, high));
}
