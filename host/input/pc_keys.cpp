/*
 * Keeps the state of the PC keys and passes only real changes on to the key latch, with Ctrl+C
 * held as a map entry of its own.
 */
#include "host/input/pc_keys.h"

#include <cstring>

namespace {

constexpr int usage_c = 6;  // the C key, whose Ctrl chord is the break key

}  // namespace

void pc_keys_set(PcKeys* keys, const KeyMapEntry* entry, bool down) {
    if (entry == nullptr) return;
    // The index is a pointer difference, so entry must point into key_map itself, not to a copy.
    bool& is_down = keys->down[entry - key_map];
    if (is_down == down) return;
    is_down = down;
    if (down) {
        key_latch_down(&keys->latch, entry->row, entry->column);
    } else {
        key_latch_up(&keys->latch, entry->row, entry->column);
    }
}

void pc_keys_release_all(PcKeys* keys) {
    std::memset(keys->down, 0, sizeof keys->down);
    key_latch_clear(&keys->latch);
    for (PadState& pad : keys->pads) pad_state_forget(&pad);
}

bool pc_keys_ctrl_c(PcKeys* keys, int usage, bool down, bool ctrl) {
    if (usage != usage_c) return false;
    const KeyMapEntry* ctrl_c = key_map_by_name("Ctrl+C");
    if (down && ctrl) {
        pc_keys_set(keys, ctrl_c, true);
        return true;
    }
    // ctrl is not looked at here, so the chord ends even when Ctrl came up first.
    if (!down) pc_keys_set(keys, ctrl_c, false);
    return false;
}

bool pc_keys_usage(PcKeys* keys, int usage, bool down) {
    const KeyMapEntry* entry = key_map_by_usage(usage);
    pc_keys_set(keys, entry, down);
    return entry != nullptr;
}
