/*
 * Turns setting texts into values without ending the program: failures return false, and
 * resume_parse, which uses setting_number_parse for its clock, also words the reason for its
 * caller.
 */
#include "host/core/settings_parse.h"

#include "host/clock/clock.h"

bool setting_number_parse(const std::string& text, uint64_t max, uint64_t* value) {
    if (text.empty()) return false;
    uint64_t total = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests total * 10 + digit <= max without computing it, so nothing wraps. With max 255 and
        // total 25, digit 5 passes (250 / 10 = 25) and 6 fails (249 / 10 = 24).
        if (digit > max || total > (max - digit) / 10) return false;
        total = total * 10 + digit;
    }
    *value = total;
    return true;
}

bool resume_parse(const std::string& text, const KeyScript* script, ResumeState* state,
                  std::string* error) {
    const size_t space = text.find(' ');
    // Without a space `space` is npos, and the whole text is the clock.
    const std::string clock = text.substr(0, space);
    if (!setting_number_parse(clock, clock_max_us, &state->clock_us)) {
        *error = "VUK_RESUME: bad clock '" + clock + "' (0 to " + std::to_string(clock_max_us) +
                 " microseconds; it is set by the program that starts this one)";
        return false;
    }
    state->has_player = false;
    if (space == std::string::npos || script == nullptr || script->steps.empty()) return true;
    if (!key_player_restore(&state->player, script, text.substr(space + 1))) {
        *error = "VUK_RESUME: the key script's place '" + text.substr(space + 1) +
                 "' does not fit the key script (" + std::to_string(script->steps.size()) +
                 " steps)";
        return false;
    }
    state->has_player = true;
    return true;
}
