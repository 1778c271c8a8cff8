/*
 * Keeps the state the platform library shares with its host: the RAM image, the hook table and the
 * interrupt vectors. Library calls go outward through the machine_ functions, which forward to the
 * host's function pointer or settle for a default when it is null. Time comes back inward: a safe
 * point lets the host call machine_tick, which runs the handlers on the vectors.
 */
#include "platform/machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

uint8_t machine_ram[ram_bytes] = {};
MachineHooks machine = {};
volatile sig_atomic_t machine_attention = 0;

namespace {
// Needed because a handler can reach a safe point itself: tick_hook calls key_test, which passes
// one, and a host that ticks from there would otherwise re-enter the handlers without end.
bool in_tick = false;
int refresh_interrupt = 0x53;
InterruptHandler vectors[256] = {};
}  // namespace

InterruptHandler interrupt_vector_get(int number) {
    // The mask keeps the index inside the 256 entries, so 0x11C reads vector 0x1C.
    return vectors[number & 0xFF];
}

void interrupt_vector_set(int number, InterruptHandler handler) {
    vectors[number & 0xFF] = handler;
}

void interrupt_raise(int number) {
    InterruptHandler handler = vectors[number & 0xFF];
    if (handler != nullptr) handler();
}

bool machine_key_held(int row, int column) {
    return machine.key_held != nullptr && machine.key_held(row, column);
}

bool machine_key_any_held() {
    return machine.key_any_held != nullptr && machine.key_any_held();
}

void machine_safe_point(SafePoint kind) {
    if (machine.safe_point != nullptr) machine.safe_point(kind);
}

uint32_t machine_statement_budget() {
    return machine.statement_budget != nullptr ? machine.statement_budget() : 0;
}

void machine_statements_passed(uint32_t count) {
    // A count of 0 is dropped here, so the host's hook sees only real progress.
    if (machine.statements_passed != nullptr && count != 0) machine.statements_passed(count);
}

void machine_frame_shown() {
    if (machine.frame_shown != nullptr) machine.frame_shown();
}

void machine_grey_mode_changed(bool on) {
    if (machine.grey_mode_changed != nullptr) machine.grey_mode_changed(on);
}

void machine_contrast_step(int n) {
    if (machine.contrast_step != nullptr) machine.contrast_step(n);
}

void machine_key_buffer_discard() {
    if (machine.key_buffer_discard != nullptr) machine.key_buffer_discard();
}

void machine_console_clear() {
    if (machine.console_clear != nullptr) machine.console_clear();
}

void machine_console_write(const char* text) {
    if (machine.console_write != nullptr) machine.console_write(text);
}

void machine_console_printf(const char* format, ...) {
    // Longer text is cut to 1023 characters plus the terminator.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    machine_console_write(text);
}

void machine_diagnostic(const char* line) {
    if (machine.diagnostic != nullptr) machine.diagnostic(line);
}

void machine_program_keys(const char* heading, const ProgramKey* keys, int count) {
    if (machine.program_keys != nullptr) machine.program_keys(heading, keys, count);
}

uint32_t machine_time_of_day() {
    return machine.time_of_day != nullptr ? machine.time_of_day() : 0;
}

// The defaults go in before the hook runs, so a hook may fill in only the fields it knows. The
// pointer must not be null.
void machine_run_settings(const char* zone, RunSettings* settings) {
    *settings = {};
    if (machine.run_settings != nullptr) machine.run_settings(zone, settings);
}

void machine_exec(const char* const* argv) {
    if (machine.exec != nullptr) machine.exec(argv);
}

namespace {
void (*forced_exit_work)() = nullptr;
}  // namespace

void machine_set_forced_exit_work(void (*work)()) {
    forced_exit_work = work;
}

void machine_forced_exit_work() {
    void (*work)() = forced_exit_work;
    // Once: a second way out from inside the work does not run it again.
    forced_exit_work = nullptr;
    if (work != nullptr) work();
}

void machine_exit(int status) {
    if (machine.exit != nullptr) machine.exit(status);
    std::exit(status);
}

void machine_store_release() {
    if (machine.store_release != nullptr) machine.store_release();
}

bool machine_store_claim() {
    // An unset hook counts as a successful claim, since without a host nobody else holds the
    // store.
    return machine.store_claim == nullptr || machine.store_claim();
}

void machine_tick() {
    if (in_tick) return;
    in_tick = true;
    interrupt_raise(interrupt_timer_tick);
    // The number is read after the timer handlers return, so a change they make to it counts in
    // this same tick.
    interrupt_raise(refresh_interrupt);
    in_tick = false;
}

bool machine_in_tick() {
    return in_tick;
}

void machine_refresh_interrupt_set(int number) {
    refresh_interrupt = number;
}

// RAM, the hook table and machine_attention keep their values.
void machine_reset() {
    for (InterruptHandler& handler : vectors) handler = nullptr;
    in_tick = false;
    refresh_interrupt = 0x53;
    forced_exit_work = nullptr;
}
