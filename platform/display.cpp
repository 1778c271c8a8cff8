/*
 * Keeps the picture being drawn apart from the picture being shown, and runs the grey mode that
 * cycles the display address. The whole-screen operations change display_planes, and screen_show
 * copies them to visible_planes, which visible_level reads. grey_mode hooks grey_refresh_tick into
 * the refresh interrupt and takes it out again, with the previous handler, phase and contrast
 * levels held in one shared state. Port writes go through port_write, which records them in
 * display_ports.
 */
#include "platform/display.h"

#include <cstring>

#include "platform/hooks.h"
#include "platform/machine.h"

alignas(32) uint8_t display_planes[plane_count][plane_bytes] = {};
uint8_t visible_planes[plane_count][plane_bytes] = {};
DisplayPorts display_ports = {};

namespace {

// The model identification byte of the ROM (C000:000C).
constexpr uint32_t ram_model_byte = 0xC000C;
constexpr uint8_t model_a = 'A';
constexpr int refresh_interrupt_model_a = 2;
constexpr int refresh_interrupt_other = 0x53;
constexpr uint16_t display_start_plane0 = 0xA200;
constexpr uint16_t refresh_phase_flip = 0x800;

struct DisplayState {
    uint8_t grey_on = 0;
    uint8_t first_use = 1;
    uint8_t saved_level = 0;
    uint8_t model_is_a = 0;
    // Until the first grey_mode the non-'A' refresh interrupt is assumed;
    // its vector is empty then, so raising it does nothing.
    int refresh_interrupt = refresh_interrupt_other;
    InterruptHandler previous_refresh = nullptr;
    uint16_t phase = 0;
    // Both entry levels are in the units contrast_set takes: 0x12 puts 0x34 in the contrast byte
    // and 0x14 puts 0x38.
    uint8_t entry_level = 0x12;
    uint8_t entry_level_model_a = 0x14;
    InterruptHandler saved_keyboard = nullptr;
    InterruptHandler saved_system_keys = nullptr;
};

DisplayState state = {};

static_assert(picture_bytes % 4 == 0, "invert works on 32-bit words");

void port_write(uint8_t port, uint16_t value) {
    switch (port) {
        case 2:
            display_ports.port2 = static_cast<uint8_t>(value);
            break;
        case 4:
            display_ports.port4 = static_cast<uint8_t>(value);
            break;
        case 5:
            display_ports.port5 = value;
            break;
        case 7:
            display_ports.port7 = static_cast<uint8_t>(value);
            break;
        default:
            break;
    }
    // The log is a ring in which the oldest entry is overwritten. A port without a field of its
    // own is still logged and counted.
    display_ports.log[display_ports.writes % display_port_log_length] = {port, value};
    ++display_ports.writes;
}

// First call of grey_mode: the contrast level and the model.
void grey_mode_first_use() {
    uint8_t contrast = ram_byte(ram_contrast_byte);
    // The level has to be taken before grey mode first changes it, because contrast_set overwrites
    // this byte.
    state.saved_level = static_cast<uint8_t>(static_cast<uint8_t>(contrast - 0x12) >> 1);
    state.model_is_a = ram_byte(ram_model_byte) == model_a;
    state.refresh_interrupt =
        state.model_is_a ? refresh_interrupt_model_a : refresh_interrupt_other;
    machine_refresh_interrupt_set(state.refresh_interrupt);
    state.first_use = 0;
}

void grey_mode_enter() {
    // Never keep our own handler as the one to chain to.
    InterruptHandler current = interrupt_vector_get(state.refresh_interrupt);
    // If the tick were saved as its own predecessor, grey_refresh_tick would call itself without
    // end.
    if (current != grey_refresh_tick) state.previous_refresh = current;
    interrupt_vector_set(state.refresh_interrupt, grey_refresh_tick);
    port_write(4, 2);
    port_write(2, 0xDB);
    std::memset(visible_planes, 0, sizeof visible_planes);
    std::memset(display_planes, 0, sizeof display_planes);
}

void grey_mode_leave() {
    interrupt_vector_set(state.refresh_interrupt, state.previous_refresh);
    port_write(4, 4);
    port_write(2, 0xC3);
    // Only visible plane 0 is cleared; the other visible planes and the drawing planes keep their
    // contents.
    std::memset(visible_planes[0], 0, plane_bytes);
    port_write(5, display_start_plane0);
    port_write(7, 1);
}

void contrast_set(uint8_t level) {
    ram_set_byte(ram_contrast_byte, static_cast<uint8_t>(2 * level + 0x10));
    adjust_step(0);
}

// One screen row of plane bytes: row y covers bytes 1008 - 16*y .. 1023 - 16*y.
void fill_row(uint8_t* plane, int y, uint8_t value) {
    std::memset(plane + (plane_bytes - 16) - 16 * y, value, 16);
}

// Fills a plane with a checkerboard: `odd` on odd rows, `even` on even rows.
void fill_checker(uint8_t* plane, uint8_t odd, uint8_t even) {
    for (int y = 0; y < screen_height; ++y) fill_row(plane, y, (y & 1) != 0 ? odd : even);
}

}  // namespace

uint8_t visible_level(int x, int y) {
    if (x < 0 || x >= screen_width || y < 0 || y >= screen_height) return 0;
    int index = plane_index(x, y);
    uint8_t bit = plane_bit(x);
    int p0 = (visible_planes[0][index] & bit) != 0;
    int p1 = (visible_planes[1][index] & bit) != 0;
    int p2 = (visible_planes[2][index] & bit) != 0;
    // Planes 0 and 2 weigh 1 and plane 1 weighs 2, so bits 1, 1, 0 give level 3.
    return static_cast<uint8_t>(p0 + 2 * p1 + p2);
}

void grey_mode(uint8_t on) {
    // This runs even when the call changes nothing: a first grey_mode(0) records the contrast
    // level and model, then returns below.
    if (state.first_use != 0) grey_mode_first_use();
    uint8_t want = on != 0 ? 1 : 0;
    if (want == state.grey_on) return;
    uint8_t level;
    if (want != 0) {
        grey_mode_enter();
        level = state.model_is_a ? state.entry_level_model_a : state.entry_level;
    } else {
        grey_mode_leave();
        level = state.saved_level;
    }
    contrast_set(level);
    state.grey_on = want;
    machine_grey_mode_changed(want != 0);
}

bool grey_mode_on() {
    return state.grey_on != 0;
}

void grey_refresh_tick() {
    // The address is written before the phase flips, so successive ticks from phase 0 show 0xA200,
    // 0xAA00, 0xA200. Leaving grey mode does not reset the phase.
    port_write(5, static_cast<uint16_t>(display_start_plane0 + state.phase));
    state.phase ^= refresh_phase_flip;
    port_write(7, 1);
    if (state.previous_refresh != nullptr) state.previous_refresh();
}

int grey_refresh_interrupt() {
    return state.refresh_interrupt;
}

uint16_t grey_refresh_phase() {
    return state.phase;
}

// The levels are only stored; they take effect the next time grey mode is entered.
void grey_mode_set_entry_levels(uint8_t level, uint8_t level_model_a) {
    state.entry_level = level;
    state.entry_level_model_a = level_model_a;
}

void system_interrupts_enable(uint8_t on) {
    if (on == 0) {
        // A second silencing keeps the system's handlers already saved
        // instead of saving the null handler over them.
        InterruptHandler keyboard = interrupt_vector_get(interrupt_keyboard);
        InterruptHandler system_keys = interrupt_vector_get(interrupt_system_keys);
        if (keyboard != null_interrupt_handler) state.saved_keyboard = keyboard;
        if (system_keys != null_interrupt_handler) state.saved_system_keys = system_keys;
        interrupt_vector_set(interrupt_keyboard, null_interrupt_handler);
        interrupt_vector_set(interrupt_system_keys, null_interrupt_handler);
    } else {
        // Silencing must come first: until then the saved handlers are null, and this would write
        // null over the system's vectors.
        interrupt_vector_set(interrupt_keyboard, state.saved_keyboard);
        interrupt_vector_set(interrupt_system_keys, state.saved_system_keys);
    }
}

void screen_show() {
    // Copy before the notice, so that the machine is told of a frame that is already complete.
    std::memcpy(visible_planes, display_planes, sizeof visible_planes);
    machine_frame_shown();
}

// The picture buffer must hold picture_bytes, the three planes one after another, and must not
// overlap display_planes.
void screen_save(uint8_t* picture) {
    std::memcpy(picture, display_planes, picture_bytes);
}

void screen_load(const uint8_t* picture) {
    std::memcpy(display_planes, picture, picture_bytes);
}

void screen_clear() {
    std::memset(display_planes, 0, sizeof display_planes);
}

void screen_fill(uint8_t colour) {
    uint8_t* p0 = display_planes[0];
    uint8_t* p1 = display_planes[1];
    uint8_t* p2 = display_planes[2];
    switch (colour) {
        case COLOUR_WHITE:
            screen_clear();
            break;
        case COLOUR_LIGHT_GREY:
            // Odd rows get 0xAA and even rows 0x55, which sets the pixels with x + y odd; swapping
            // the two bytes sets the others. Here planes 0 and 2 share the pixels between them, so
            // each pixel has level 1.
            fill_checker(p0, 0xAA, 0x55);
            std::memset(p1, 0, plane_bytes);
            fill_checker(p2, 0x55, 0xAA);
            break;
        case COLOUR_GREY:
            // Pixels with x + y odd get planes 0 and 2 (1 + 1), the others plane 1 alone (2), so
            // both kinds reach level 2.
            fill_checker(p0, 0xAA, 0x55);
            fill_checker(p1, 0x55, 0xAA);
            fill_checker(p2, 0xAA, 0x55);
            break;
        case COLOUR_DARK_GREY:
            fill_checker(p0, 0xAA, 0x55);
            // A full plane 1 adds 2 to the light grey pattern, giving level 3.
            std::memset(p1, 0xFF, plane_bytes);
            fill_checker(p2, 0x55, 0xAA);
            break;
        case COLOUR_BLACK:
            std::memset(display_planes, 0xFF, sizeof display_planes);
            break;
        case COLOUR_INVERT: {
            // Whole 32-bit words at a time; the planes are a multiple of 4.
            uint8_t* bytes = &display_planes[0][0];
            for (int i = 0; i < picture_bytes; i += 4) {
                uint32_t word;
                std::memcpy(&word, bytes + i, 4);
                word = ~word;
                std::memcpy(bytes + i, &word, 4);
            }
            break;
        }
        default:
            break;
    }
}

DisplayPortWrite display_port_recent(int back) {
    if (back < 0 || static_cast<uint32_t>(back) >= display_ports.writes ||
        back >= display_port_log_length) {
        return {};
    }
    // After 20 writes, back = 0 gives write 19, found in slot 3. The checks above keep back below
    // both the number of writes and the log length, so the subtraction cannot go below zero.
    uint32_t at = display_ports.writes - 1 - static_cast<uint32_t>(back);
    return display_ports.log[at % display_port_log_length];
}

void display_reset() {
    // Unhook before state is cleared, because the interrupt number and the previous handler are
    // lost with it.
    if (state.grey_on != 0) interrupt_vector_set(state.refresh_interrupt, state.previous_refresh);
    state = {};
    machine_refresh_interrupt_set(state.refresh_interrupt);
    display_ports = {};
    std::memset(visible_planes, 0, sizeof visible_planes);
    std::memset(display_planes, 0, sizeof display_planes);
}
