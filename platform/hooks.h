// The tick hook with the break and contrast keys, the do-nothing handler,
// dropping queued keys, and the busy-wait delays.
#pragma once

#include <cstdint>

// 1 asks the running VUK program to stop. Set by the tick hook while the
// break key is held and by the interpreter; read fresh at every check.
extern volatile uint8_t stop_flag;
// 1 while a contrast key press has been handled and not yet released.
extern volatile uint8_t contrast_latch;

void tick_hook_install();
void tick_hook_remove();
// The handler on the timer tick while installed.
void tick_hook();
void adjust_step(uint8_t n);
void null_interrupt_handler();
void key_buffer_discard();
// Busy waits of 100*n + 1 and 10*n + 1 iterations (none for n < 0), the
// product taken in 32 bits with wrap-around; one SAFE_POINT_DELAY each.
void delay_x100(int32_t n);
void delay_x10(int32_t n);

// Routines of the library that no program calls.
void key_interrupt_redirect();
void key_interrupt_restore();
void null_keyboard_handler_install();
void null_keyboard_handler_restore();
uint8_t bios_byte_e3_read();
// Stores `value` in the BIOS byte 0x40:0xE3, then reads a character; the
// host has no such read, so the result is always 0.
uint8_t bios_byte_e3_write_and_read_key(uint8_t value);
void tick_hook_remove_and_stop();

// The stop flag, the latch and the saved handlers as a fresh process has
// them (nothing installed).
void hooks_reset();
