/*
 * Turns a key's usage number and the Ctrl state into a window command by two switches and one
 * range test, keeping no state; a result of WINDOW_NONE leaves the key to the caller.
 */
#include "host/window/window_keys.h"

namespace {

constexpr int usage_g = 10;
constexpr int usage_h = 11;
constexpr int usage_1 = 30;
constexpr int usage_8 = 37;
constexpr int usage_minus = 45;
constexpr int usage_equals = 46;
constexpr int usage_keypad_minus = 86;
constexpr int usage_keypad_plus = 87;

}  // namespace

WindowKey window_key_command(int usage, bool ctrl) {
    switch (usage) {
        case window_usage_f8:
            return {WINDOW_RECORD_RUN, 0};
        case window_usage_f9:
            return {WINDOW_RECORD, 0};
        case window_usage_f10:
            return {WINDOW_HELP, 0};
        case window_usage_f11:
            return {WINDOW_FULLSCREEN, 0};
        case window_usage_f12:
            return {WINDOW_SCREENSHOT, 0};
        default:
            break;
    }
    // Function keys above work with or without Ctrl; the keys below need it.
    if (!ctrl) return {};
    // Ctrl+3 is usage 32, and 32 - 30 + 1 gives scale 3.
    if (usage >= usage_1 && usage <= usage_8) return {WINDOW_SCALE_SET, usage - usage_1 + 1};
    switch (usage) {
        case usage_h:
            return {WINDOW_HELP, 0};
        case usage_g:
            return {WINDOW_RECORD, 0};
        case usage_equals:
        case usage_keypad_plus:
            return {WINDOW_SCALE_UP, 0};
        case usage_minus:
        case usage_keypad_minus:
            return {WINDOW_SCALE_DOWN, 0};
        default:
            return {};
    }
}
