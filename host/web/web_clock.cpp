#include "host/web/web_clock.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <ctime>

#include "host/clock/clock.h"

namespace {

uint64_t last_yield_us = 0;

// A message to itself, not a timer, so a turn costs no timer's minimum delay.
// clang-format off
EM_ASYNC_JS(void, page_turn, (), {
    await new Promise(function(resolve) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { resolve(); };
        channel.port2.postMessage(0);
    });
});
// clang-format on

}  // namespace

uint64_t clock_real_us() {
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

// clock_nanosleep would spin on the page's thread; this sleeps through
// ASYNCIFY, and the page runs meanwhile.
void clock_sleep_until_us(uint64_t when) {
    uint64_t now = clock_real_us();
    if (when > now) emscripten_sleep(static_cast<unsigned>((when - now + 999) / 1000));
    last_yield_us = clock_real_us();
}

uint32_t clock_seconds_since_midnight() {
    time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void web_clock_yield() {
    page_turn();
    last_yield_us = clock_real_us();
}

uint64_t web_clock_last_yield_us() {
    return last_yield_us;
}

#endif
