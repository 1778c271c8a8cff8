// Host time: the virtual clock of the headless front end, the real clock of
// the others, and the timer tick schedule.
//
// Headless, every safe point advances a virtual clock by a fixed amount of
// its kind and nothing sleeps. With a window or a terminal, statements run
// at full speed and key tests and delay-loop iterations take real time,
// slept in chunks of about a millisecond. The timer tick runs 18.2 times a
// second of either clock: tick n falls at n * 10,000,000 / 182 us.
#pragma once

#include <cstdint>

// Virtual microseconds per safe point, headless.
constexpr uint64_t virtual_statement_us = 20;
constexpr uint64_t virtual_key_test_us = 5;
constexpr uint64_t virtual_delay_us = 50;
// Real microseconds per safe point with a window or a terminal (statements
// take what they take).
constexpr uint64_t real_key_test_us = 5;
constexpr uint64_t real_delay_us = 50;
// Owed real time is slept once it reaches this much. A browser's timers
// wake no sooner than about 4 ms, so there the chunks are longer and a
// delay keeps its length.
#ifdef __EMSCRIPTEN__
constexpr uint64_t real_sleep_chunk_us = 8000;
#else
constexpr uint64_t real_sleep_chunk_us = 1000;
#endif

// Default bound of a headless run, virtual milliseconds (VUK_TIMEOUT_MS).
constexpr uint64_t default_timeout_ms = 600000;

// The largest virtual clock the host keeps, in microseconds (about 292,000
// years): above every time limit VUK_TIMEOUT_MS can set, and low enough that
// no sum of it with the time of a few safe points, nor the tick arithmetic
// below, overflows. A handed-on clock above it is refused.
constexpr uint64_t clock_max_us = UINT64_MAX / 2;
// The largest VUK_TIMEOUT_MS: its limit in microseconds is at most clock_max_us.
constexpr uint64_t timeout_max_ms = clock_max_us / 1000;

// The tick arithmetic splits its products so that no intermediate value
// overflows for any time up to clock_max_us (n * 10,000,000 would for n
// above 1.8e12, t * 182 for t above 1e17).
constexpr uint64_t tick_time_us(uint64_t n) {
    return n / 182 * 10000000 + n % 182 * 10000000 / 182;
}
// The first tick time strictly after `t` (t <= clock_max_us). Tick
// n = floor(t * 182 / 10,000,000) + 1 is the first whose exact time lies
// after t; rounded down to whole microseconds it can fall on t, and then
// the next one is the first.
constexpr uint64_t tick_after_us(uint64_t t) {
    uint64_t n = t / 10000000 * 182 + t % 10000000 * 182 / 10000000 + 1;
    if (tick_time_us(n) <= t) ++n;
    return tick_time_us(n);
}
constexpr uint64_t tick_period_us = 54945;  // 1,000,000 / 18.2, rounded down
static_assert(tick_time_us(182) == 10000000 && tick_after_us(0) == tick_period_us);
static_assert(tick_after_us(clock_max_us) > clock_max_us);

// Headless: how many statements from virtual time `now` on have their safe
// points strictly before `event` (statement i's falls at now + i * 20 us),
// capped so that the count fits a statement budget.
constexpr uint32_t statements_before_us(uint64_t now, uint64_t event) {
    if (event <= now) return 0;
    uint64_t count = (event - now - 1) / virtual_statement_us;
    return count < 0x40000000 ? static_cast<uint32_t>(count) : 0x40000000;
}

// CLOCK_MONOTONIC in microseconds.
uint64_t clock_real_us();
// Sleeps until clock_real_us() reaches `when`, or a signal arrives.
void clock_sleep_until_us(uint64_t when);
// Local time of day in seconds since midnight.
uint32_t clock_seconds_since_midnight();
