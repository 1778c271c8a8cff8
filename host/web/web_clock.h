// The clock in the browser: the same functions as host/clock/clock.h (the
// page's monotonic clock, the local time of day), with sleeps that give the
// browser its turn (emscripten_sleep, through ASYNCIFY) instead of blocking
// the page's only thread, and a turn of the event loop without sleeping.
#pragma once

#include <cstdint>

// Gives the browser one turn of its event loop (input, drawing) and comes
// back as soon as it is done.
void web_clock_yield();
// When the program last gave the browser its turn (clock_real_us()).
uint64_t web_clock_last_yield_us();
