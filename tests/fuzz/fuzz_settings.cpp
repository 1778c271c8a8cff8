// Hostile settings: the numbers of the VUK_* settings, VUK_RESUME (the clock
// and the key script's place a program hands on) and key scripts.
//
// Whatever the texts hold:
//
// - a number is taken exactly when it is digits only and at most its
//   range, and then it is the number the digits say;
// - a key script's steps keep their counts in range and their keys on the
//   matrix;
// - a VUK_RESUME that is taken has a clock of at most clock_max_us, whose
//   next tick lies after it and within a tick period; a place taken fits
//   the script and saves back to the same numbers; and the player driven
//   on from there, at the clock and beyond, stays inside its script.
//
// Input: 1 byte that picks the number's range, then the setting's text up
// to the first 0 byte, then the key script's text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/clock/clock.h"
#include "host/core/settings_parse.h"
#include "host/input/key_script.h"

namespace {

constexpr uint64_t ranges[] = {0, 9, 65535, UINT32_MAX, timeout_max_ms, clock_max_us, UINT64_MAX};

void check(bool ok) {
    if (!ok) std::abort();
}

// What setting_number_parse should say, worked out another way: the value
// in 128 bits, saturated past the range.
void check_number(const std::string& text, uint64_t max) {
    bool digits = !text.empty();
    unsigned __int128 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > max) value = static_cast<unsigned __int128>(max) + 1;
    }
    uint64_t parsed = 12345;
    bool taken = setting_number_parse(text, max, &parsed);
    check(taken == (digits && value <= max));
    if (taken) check(parsed == static_cast<uint64_t>(value));
    if (!taken) check(parsed == 12345);
}

void check_script(const KeyScript& script) {
    for (const KeyStep& step : script.steps) {
        check(step.row < key_script_rows && step.column < key_script_columns);
        if (step.kind == KEY_STEP_WAIT) check(step.count <= key_script_max_ms);
        if (step.kind == KEY_STEP_TAP) check(step.count >= 1 && step.count <= key_script_max_count);
    }
}

void check_resume(const std::string& text, const KeyScript& script) {
    ResumeState state;
    std::string error;
    if (!resume_parse(text, &script, &state, &error)) {
        check(!error.empty());
        return;
    }
    check(state.clock_us <= clock_max_us);
    const uint64_t tick = tick_after_us(state.clock_us);
    check(tick > state.clock_us && tick - state.clock_us <= tick_period_us + 1);
    if (!state.has_player) return;
    KeyPlayer& player = state.player;
    check(player.script == &script && player.step <= script.steps.size());
    check(player.step_start_us <= key_player_max_us);
    // The place saves back to the numbers it was read from.
    KeyPlayer again;
    check(key_player_restore(&again, &script, key_player_save(player)));
    check(key_player_save(again) == key_player_save(player));
    // Driven on: every test and every time stays inside the script.
    uint64_t now = state.clock_us;
    for (int i = 0; i < 64 && !key_player_done(player); ++i) {
        key_player_test(&player, i % key_script_rows, i % key_script_columns, now);
        key_player_any_held(&player, now);
        check(player.step <= script.steps.size());
        now += uint64_t{1} << (i % 48);
        if (now > clock_max_us) now = clock_max_us;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint64_t max = ranges[data[0] % (sizeof ranges / sizeof ranges[0])];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t rest_size = size - 1;
    const char* zero = static_cast<const char*>(std::memchr(rest, 0, rest_size));
    const size_t text_size = zero != nullptr ? static_cast<size_t>(zero - rest) : rest_size;
    const std::string text(rest, text_size);
    const std::string script_text =
        zero != nullptr ? std::string(zero + 1, rest + rest_size) : std::string();

    check_number(text, max);
    KeyScript script;
    int fault_line = 0;
    std::string fault;
    key_script_parse(script_text, &script, &fault_line, &fault);
    check_script(script);
    check_resume(text, script);
    return 0;
}
