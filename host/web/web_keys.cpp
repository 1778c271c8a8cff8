/*
 * Turns the browser's name for a key into its USB HID usage number by searching a fixed table from
 * the front. The match is exact, case included, so "KeyA" is found and "keya" is not. No state is
 * kept between calls, and nothing has to be set up first.
 */
#include "host/web/web_keys.h"

#include <cstdint>
#include <cstring>

namespace {

// One row of the table below; no row has usage 0, which leaves 0 free to mean "not found".
struct CodeUsage {
    const char* code = "";
    uint16_t usage = 0;
};

// Every key the key map holds, by KeyboardEvent.code (UI Events KeyboardEvent
// code values) and its USB HID usage.
constexpr CodeUsage code_usages[] = {
    {"KeyA", 4},       {"KeyB", 5},         {"KeyC", 6},       {"KeyD", 7},
    {"KeyE", 8},       {"KeyF", 9},         {"KeyG", 10},      {"KeyH", 11},
    {"KeyI", 12},      {"KeyJ", 13},        {"KeyK", 14},      {"KeyL", 15},
    {"KeyM", 16},      {"KeyN", 17},        {"KeyO", 18},      {"KeyP", 19},
    {"KeyQ", 20},      {"KeyR", 21},        {"KeyS", 22},      {"KeyT", 23},
    {"KeyU", 24},      {"KeyV", 25},        {"KeyW", 26},      {"KeyX", 27},
    {"KeyY", 28},      {"KeyZ", 29},        {"Digit1", 30},    {"Digit2", 31},
    {"Digit3", 32},    {"Digit4", 33},      {"Digit5", 34},    {"Digit6", 35},
    {"Digit7", 36},    {"Digit8", 37},      {"Digit9", 38},    {"Digit0", 39},
    {"Enter", 40},     {"Escape", 41},      {"Tab", 43},       {"Space", 44},
    {"Minus", 45},     {"Equal", 46},       {"Semicolon", 51}, {"Comma", 54},
    {"Period", 55},    {"Slash", 56},       {"F1", 58},        {"F2", 59},
    {"F3", 60},        {"F4", 61},          {"F5", 62},        {"F6", 63},
    {"F9", 66},        {"F10", 67},         {"F11", 68},       {"F12", 69},
    {"Pause", 72},     {"PageUp", 75},      {"PageDown", 78},  {"ArrowRight", 79},
    {"ArrowLeft", 80}, {"ArrowDown", 81},   {"ArrowUp", 82},   {"NumpadSubtract", 86},
    {"NumpadAdd", 87}, {"NumpadEnter", 88},
};

}  // namespace

int web_code_usage(const char* code) {
    if (code == nullptr) return 0;
    for (const CodeUsage& entry : code_usages) {
        // "KeyQ" gives 20; "F7" has no row, so the loop runs out and the result is 0.
        if (std::strcmp(entry.code, code) == 0) return entry.usage;
    }
    return 0;
}
