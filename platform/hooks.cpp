#include "platform/hooks.h"

#include "platform/keys.h"
#include "platform/machine.h"

volatile uint8_t stop_flag = 0;
volatile uint8_t contrast_latch = 0;

namespace {

// The BIOS data area byte 0x40:0xE3.
constexpr uint32_t ram_bios_byte_e3 = 0x4E3;
constexpr int interrupt_spare = 0xFF;

InterruptHandler saved_tick = nullptr;
InterruptHandler saved_key_redirect = nullptr;
InterruptHandler saved_null_keyboard = nullptr;

// Counts a signed 32-bit counter from 0 while it is not above factor * n,
// the product taken again in 32 bits (wrapping) on every iteration.
void delay_loop(int32_t n, int32_t factor) {
    for (int32_t i = 0;; ++i) {
        int32_t limit =
            static_cast<int32_t>(static_cast<uint32_t>(factor) * static_cast<uint32_t>(n));
        if (i > limit) break;
        machine_safe_point(SAFE_POINT_DELAY);
    }
}

}  // namespace

void tick_hook_install() {
    // Installing twice must not make the hook chain to itself.
    InterruptHandler current = interrupt_vector_get(interrupt_timer_tick);
    if (current != tick_hook) saved_tick = current;
    interrupt_vector_set(interrupt_timer_tick, tick_hook);
}

void tick_hook_remove() {
    interrupt_vector_set(interrupt_timer_tick, saved_tick);
}

void tick_hook() {
    if (saved_tick != nullptr) saved_tick();
    if (key_test(KEY_BREAK.row, KEY_BREAK.column) != 0) stop_flag = 1;
    if (key_test(KEY_CONTRAST_0.row, KEY_CONTRAST_0.column) != 0) {
        if (contrast_latch == 0) {
            adjust_step(0);
            contrast_latch = 1;
        }
    } else if (key_test(KEY_CONTRAST_1.row, KEY_CONTRAST_1.column) != 0) {
        if (contrast_latch == 0) {
            adjust_step(1);
            contrast_latch = 1;
        }
    } else {
        contrast_latch = 0;
    }
}

// The contrast step service moves the contrast byte by one step (2): BL = 0
// darker, anything else lighter, in 8 bits. Leaving grey mode writes the
// saved level as 2 * level + 0x10, two below the byte it was read from, and
// steps once with 0, so a program's run leaves the byte as it found it.
void adjust_step(uint8_t n) {
    uint8_t contrast = ram_byte(ram_contrast_byte);
    ram_set_byte(ram_contrast_byte, static_cast<uint8_t>(n == 0 ? contrast + 2 : contrast - 2));
    machine_contrast_step(n);
}

void null_interrupt_handler() {}

void hooks_reset() {
    stop_flag = 0;
    contrast_latch = 0;
    saved_tick = nullptr;
    saved_key_redirect = nullptr;
    saved_null_keyboard = nullptr;
}

// One byte, 0x40:0x1B into 0x40:0x1D; the bytes beside them are left alone.
void key_buffer_discard() {
    ram_set_byte(ram_key_buffer_tail, ram_byte(ram_key_buffer_head));
    machine_key_buffer_discard();
}

void delay_x100(int32_t n) {
    delay_loop(n, 100);
}

void delay_x10(int32_t n) {
    delay_loop(n, 10);
}

void key_interrupt_redirect() {
    saved_key_redirect = interrupt_vector_get(interrupt_keyboard);
    interrupt_vector_set(interrupt_keyboard, interrupt_vector_get(interrupt_spare));
}

void key_interrupt_restore() {
    interrupt_vector_set(interrupt_keyboard, saved_key_redirect);
}

void null_keyboard_handler_install() {
    InterruptHandler current = interrupt_vector_get(interrupt_keyboard);
    if (current != null_interrupt_handler) saved_null_keyboard = current;
    interrupt_vector_set(interrupt_keyboard, null_interrupt_handler);
}

void null_keyboard_handler_restore() {
    interrupt_vector_set(interrupt_keyboard, saved_null_keyboard);
}

uint8_t bios_byte_e3_read() {
    return ram_byte(ram_bios_byte_e3);
}

// The host has no operating-system character read; the byte is stored and
// the read gives 0 (no character).
uint8_t bios_byte_e3_write_and_read_key(uint8_t value) {
    ram_set_byte(ram_bios_byte_e3, value);
    return 0;
}

void tick_hook_remove_and_stop() {
    tick_hook_remove();
    stop_flag = 1;
}
