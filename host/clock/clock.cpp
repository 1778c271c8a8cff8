/*
 * Reads and sleeps on the monotonic clock, so the two microsecond functions share one time base
 * that setting the system date does not move; the time of day comes from the wall clock instead.
 */
#include "host/clock/clock.h"

#include <time.h>

uint64_t clock_real_us() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

// The deadline is absolute, so one already past returns at once: 2,500,000 becomes 2 s and
// 500,000,000 ns.
void clock_sleep_until_us(uint64_t when) {
    timespec at;
    at.tv_sec = static_cast<time_t>(when / 1000000);
    at.tv_nsec = static_cast<long>(when % 1000000) * 1000;
    // An interruption (EINTR) returns early so the caller sees the signal.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

uint32_t clock_seconds_since_midnight() {
    time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}
