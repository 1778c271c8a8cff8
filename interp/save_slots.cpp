/*
 * Stores 16-bit values in the save area as a sign byte and a big-endian magnitude, and reads them
 * back. WRTE and READ both check the slot number first, since the two slot functions index the
 * area unchecked.
 */
#include "interp/save_slots.h"

#include "interp/error_texts.h"
#include "interp/expr.h"
#include "interp/image_read.h"
#include "lang/run_state.h"

namespace {

// The slot expression at pos, checked against 0..32.
int16_t take_slot(uint16_t& pos, uint8_t command) {
    int16_t slot = eval_expression(pos, command);
    if (slot < 0 || slot >= save_slot_count) {
        interp_error(pos, command_keyword(command), TEXT_BAD_SLOT);
    }
    return slot;
}

}  // namespace

void save_slot_write(uint8_t* area, int slot, int16_t value) {
    uint8_t* at = area + save_slot_bytes * slot;
    uint16_t magnitude = static_cast<uint16_t>(value > 0 ? value : -value);
    // Zero gets sign 1 too, which is harmless because negating 0 gives 0. The value -300 becomes
    // the bytes 1, 1, 44.
    at[0] = value > 0 ? 0 : 1;
    at[1] = static_cast<uint8_t>(magnitude >> 8);
    at[2] = static_cast<uint8_t>(magnitude);
}

int16_t save_slot_read(const uint8_t* area, int slot) {
    const uint8_t* at = area + save_slot_bytes * slot;
    uint16_t magnitude = static_cast<uint16_t>(at[1] << 8 | at[2]);
    // Magnitude 0x8000 negates to itself in 16 bits and so reads back as -32768.
    if (at[0] != 0) magnitude = static_cast<uint16_t>(-magnitude);
    return static_cast<int16_t>(magnitude);
}

void cmd_wrte(uint16_t& pos, uint8_t command) {
    int16_t slot = take_slot(pos, command);
    image_skip(pos);
    int16_t value = eval_expression(pos, command);
    // The value is evaluated even without a save area, so its errors still show and pos still
    // passes it.
    if (save_area != nullptr) save_slot_write(save_area, slot, value);
}

void cmd_read(uint16_t& pos, uint8_t command) {
    int16_t slot = take_slot(pos, command);
    image_skip(pos);
    int16_t value = save_area != nullptr ? save_slot_read(save_area, slot) : 0;
    store_destination(pos, command, value);
}
