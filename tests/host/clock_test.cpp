// The tick schedule over the whole range of the virtual clock, against the
// plain formula worked in 128 bits.
#include "host/clock/clock.h"

#include <gtest/gtest.h>

namespace {

using wide = unsigned __int128;

uint64_t reference_tick(uint64_t n) {
    return static_cast<uint64_t>(wide{n} * 10000000 / 182);
}

uint64_t reference_after(uint64_t t) {
    uint64_t n = static_cast<uint64_t>(wide{t} * 182 / 10000000);
    while (reference_tick(n) <= t) ++n;
    return reference_tick(n);
}

TEST(ClockTicks, AgreeWithThePlainFormulaUpToTheLargestClock) {
    const uint64_t times[] = {0,
                              1,
                              54944,
                              54945,
                              54946,
                              10000000,
                              10000000 - 1,
                              100000000000000000,  // t * 182 overflows 64 bits from here
                              1000000000000000000,
                              timeout_max_ms * 1000,
                              clock_max_us - 1,
                              clock_max_us};
    for (uint64_t t : times) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tick_after_us(t), reference_after(t));
        for (uint64_t n : {t / 54945, t / 54945 + 1, uint64_t{182}}) {
            EXPECT_EQ(tick_time_us(n), reference_tick(n));
        }
    }
    // Every tick of a stretch, and the first after each microsecond of it.
    for (uint64_t t = clock_max_us - 200000; t < clock_max_us - 199000; ++t) {
        ASSERT_EQ(tick_after_us(t), reference_after(t)) << t;
    }
}

}  // namespace
