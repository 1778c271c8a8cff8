// Time at the safe points: the virtual clock of a headless run, real time
// with the front end pumped otherwise, and the tick.
#include <algorithm>
#include <csignal>
#include <string>

#include "host/clock/clock.h"
#include "host/core/host.h"
#include "host/core/private/host_state.h"
#include "host/core/private/record_run.h"

namespace host_state {

namespace {

constexpr uint64_t virtual_cost_us[3] = {virtual_statement_us, virtual_key_test_us,
                                         virtual_delay_us};
// A second of the program's time.
constexpr uint32_t key_wait_tests = 1000000 / virtual_key_test_us;

void headless_event() {
    if (pending_signal != 0) leave_on_signal();
    if (host.clock_us > host.limit_us) leave_on_time_limit();
    if (host.clock_us >= host.next_tick_us && !machine_in_tick()) {
        host.next_tick_us = tick_after_us(host.clock_us);
        host.next_event_us = std::min(host.next_tick_us, host.limit_us + 1);
        watch_safe_point();
        record_tick();
        machine_tick();
    }
}

void pump(uint64_t now) {
    host.next_pump_us = now + pump_every_us;
    watch_safe_point();
    host.front->pump(now);
    if (host.front->quit_requested()) {
        pending_signal = SIGTERM;
        leave_on_signal();
    }
    if (host.front->record_requested != nullptr && host.front->record_requested()) {
        record_key_pressed(now);
    }
    record_key_due(now);
}

bool paused() {
    return host.front_open && host.front->paused != nullptr && host.front->paused();
}

// While the help is shown the program stands still: only the front end is
// pumped (and signals heard). Afterwards its time goes on from where it
// stood: the tick, a delay that was running and the key script's waits are
// moved on by the time the help was open, so nothing is made up for.
void wait_while_paused(uint64_t now) {
    uint64_t start = now;
    while (paused()) {
        if (pending_signal != 0) leave_on_signal();
        clock_sleep_until_us(now + pump_every_us);
        now = clock_real_us();
        pump(now);
    }
    uint64_t stood = now - start;
    host.next_tick_us += stood;
    host.sleep_until_us += stood;
    host.player.step_start_us += stood;
}

void real_event(uint64_t now) {
    if (pending_signal != 0) leave_on_signal();
    if (now >= host.next_tick_us && !machine_in_tick()) {
        host.next_tick_us += tick_period_us;
        if (host.next_tick_us <= now) host.next_tick_us = now + tick_period_us;
        record_tick();
        machine_tick();
    }
    if (now >= host.next_pump_us && host.front_open) {
        pump(now);
        if (paused()) wait_while_paused(now);
    }
}

// Sleeps off the real time owed by key tests and delay iterations.
void real_sleep() {
    uint64_t now = clock_real_us();
    // A wait that follows other work starts from now; one that continues a
    // wait keeps its schedule, so long delays keep their length.
    if (host.sleep_until_us + 2 * real_sleep_chunk_us < now) host.sleep_until_us = now;
    host.sleep_until_us += host.owed_us;
    host.owed_us = 0;
    while (now < host.sleep_until_us && pending_signal == 0) {
        clock_sleep_until_us(host.sleep_until_us);
        now = clock_real_us();
    }
    real_event(now);
}

// Key tests one after another, with no statement or delay between them, are
// a wait for a key (#PAUS, WKEY, the shell's list). Headless by default,
// once the key script (if any) has played its last key, none can end it.
void count_key_test(SafePoint kind) {
    if (kind != SAFE_POINT_KEY_TEST) {
        host.key_tests_in_a_row = 0;
        return;
    }
    if (!host.headless_by_default || ++host.key_tests_in_a_row < key_wait_tests) return;
    host.key_tests_in_a_row = 0;
    if (key_player_done(host.player) && !watch_active()) leave_waiting_for_no_key();
}

}  // namespace

void headless_safe_point(SafePoint kind) {
    count_key_test(kind);
    host.clock_us += virtual_cost_us[kind < 3 ? kind : 0];
    if (host.clock_us >= host.next_event_us || pending_signal != 0) headless_event();
}

void real_safe_point(SafePoint kind) {
    if (kind == SAFE_POINT_STATEMENT) {
        if (--host.countdown > 0 && pending_signal == 0) return;
        host.countdown = real_check_every;
        real_event(clock_real_us());
        return;
    }
    host.owed_us += kind == SAFE_POINT_DELAY ? real_delay_us : real_key_test_us;
    if (host.owed_us >= real_sleep_chunk_us || pending_signal != 0) real_sleep();
}

uint32_t headless_statement_budget() {
    if (pending_signal != 0) return 0;
    return statements_before_us(host.clock_us, host.next_event_us);
}

void headless_statements_passed(uint32_t count) {
    host.key_tests_in_a_row = 0;
    host.clock_us += virtual_statement_us * count;
    if (host.clock_us >= host.next_event_us || pending_signal != 0) headless_event();
}

uint32_t real_statement_budget() {
    if (pending_signal != 0) return 0;
    return static_cast<uint32_t>(host.countdown - 1);
}

void real_statements_passed(uint32_t count) {
    host.countdown -= static_cast<int>(count);
    if (host.countdown > 0 && pending_signal == 0) return;
    host.countdown = real_check_every;
    real_event(clock_real_us());
}

uint64_t now_us() {
    return host.front == nullptr ? host.clock_us : clock_real_us();
}

}  // namespace host_state

void host_stand_still(bool (*waiting)(void* context, int timeout_ms), void* context) {
    using namespace host_state;
    if (host.front == nullptr || !host.front_open) {
        while (waiting(context, -1)) {
            if (pending_signal != 0) leave_on_signal();
        }
        return;
    }
    uint64_t start = clock_real_us();
    if (host.front->owns_terminal) {
        // The one who waits reads the terminal: the picture gives it back
        // meanwhile and takes it again, drawn whole, after.
        host.front->close(false);
        host.front_open = false;
        while (waiting(context, -1)) {
            if (pending_signal != 0) leave_on_signal();
        }
        std::string error;
        if (!host.front->open(host.program.c_str(), &error)) {
            report("cannot take the terminal back: " + error);
            leave(1);
        }
        host.front_open = true;
    } else {
        while (waiting(context, static_cast<int>(pump_every_us / 1000))) {
            if (pending_signal != 0) leave_on_signal();
            pump(clock_real_us());
        }
    }
    // Time goes on from where it stood.
    uint64_t stood = clock_real_us() - start;
    host.next_tick_us += stood;
    host.sleep_until_us += stood;
    host.player.step_start_us += stood;
}
