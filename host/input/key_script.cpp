/*
 * Turns lines of tap, hold, release and wait into a list of steps, then plays the list as key
 * states against a clock the caller passes in. A player points at the parsed script, which must
 * outlive it, and keeps its current step, that step's start time, the tests left of a tap and the
 * held columns of each row. Waits, holds and releases are worked through when a call brings the
 * time, while a tap moves on only through tests of its key.
 */
#include "host/input/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "host/input/input_file.h"

namespace {

struct NamedKey {
    const char* name;
    KeyPosition position;
};

// The names a script may give a key: those the programs' texts use.
constexpr NamedKey named_keys[] = {
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F3", KEY_F3},
    {"F4", KEY_F4},
    {"F5", KEY_F5},
    {"F6", KEY_F6},
    {"ESC", KEY_ESC},
    {"BREAK", KEY_BREAK},
    {"UP", KEY_UP},
    {"DOWN", KEY_DOWN},
    {"LEFT", KEY_LEFT},
    {"RIGHT", KEY_RIGHT},
    {"EXE", KEY_EXE},
    {"CONTRAST0", KEY_CONTRAST_0},
    {"CONTRAST1", KEY_CONTRAST_1},
};

}  // namespace

const char* key_script_name(int row, int column) {
    for (const NamedKey& key : named_keys) {
        if (key.position.row == row && key.position.column == column) return key.name;
    }
    return nullptr;
}

namespace {

std::string upper(const std::string& word) {
    std::string out = word;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// A decimal number of digits only, at most `max`.
bool parse_number(const std::string& word, uint32_t max, uint32_t* value) {
    // Ten digits at most cannot overflow 64 bits, so the range check can wait until the end.
    if (word.empty() || word.size() > 10) return false;
    uint64_t total = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        total = total * 10 + static_cast<uint64_t>(c - '0');
    }
    if (total > max) return false;
    *value = static_cast<uint32_t>(total);
    return true;
}

// A decimal number of digits only, at most `max`, of any width.
bool parse_wide(const std::string& word, uint64_t max, uint64_t* value) {
    if (word.empty()) return false;
    uint64_t total = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the total cannot overflow. With max 255 and total 25, a
        // digit 5 passes because (255 - 5) / 10 is 25, while a 6 gives 24 and is refused.
        if (digit > max || total > (max - digit) / 10) return false;
        total = total * 10 + digit;
    }
    *value = total;
    return true;
}

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // A # ends the line even inside a word: "tap F1#x" gives tap and F1.
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// One line's step; false with a fault text when it is not one.
bool parse_step(const std::vector<std::string>& words, KeyStep* step, std::string* fault) {
    std::string verb = upper(words[0]);
    if (verb == "WAIT") {
        step->kind = KEY_STEP_WAIT;
        if (words.size() != 2) {
            *fault = "'wait' takes one number of milliseconds";
            return false;
        }
        if (!parse_number(words[1], key_script_max_ms, &step->count)) {
            *fault = "bad milliseconds '" + words[1] + "'";
            return false;
        }
        return true;
    }
    if (verb == "TAP") {
        step->kind = KEY_STEP_TAP;
    } else if (verb == "HOLD") {
        step->kind = KEY_STEP_HOLD;
    } else if (verb == "RELEASE") {
        step->kind = KEY_STEP_RELEASE;
    } else {
        *fault = "unknown step '" + words[0] + "' (tap, hold, release or wait)";
        return false;
    }
    size_t most = step->kind == KEY_STEP_TAP ? 3 : 2;
    if (words.size() < 2 || words.size() > most) {
        *fault = step->kind == KEY_STEP_TAP ? "'tap' takes a key and an optional count"
                                            : "'" + words[0] + "' takes one key";
        return false;
    }
    if (!key_script_key(words[1], &step->row, &step->column)) {
        *fault = "unknown key '" + words[1] + "'";
        return false;
    }
    // A hold, a release or a tap without a number keeps this 1. Zero is refused below because
    // key_player_test takes one off before it compares with zero.
    step->count = 1;
    if (words.size() == 3 &&
        (!parse_number(words[2], key_script_max_count, &step->count) || step->count == 0)) {
        *fault = "bad count '" + words[2] + "' (1 or more)";
        return false;
    }
    return true;
}

bool is_held(const KeyPlayer& player, int row, int column) {
    // Bit n of a row's byte is column n: a byte of 5 holds columns 0 and 2.
    return (player.held[row] >> column & 1) != 0;
}

// Moves on to the next step at `now_us`.
void next_step(KeyPlayer* player, uint64_t now_us) {
    ++player->step;
    player->step_start_us = now_us;
    const std::vector<KeyStep>& steps = player->script->steps;
    // Set together with the step, so tap_left is nonzero only while the current step is a tap;
    // key_player_restore checks the same rule.
    player->tap_left = player->step < steps.size() && steps[player->step].kind == KEY_STEP_TAP
                           ? steps[player->step].count
                           : 0;
}

}  // namespace

bool key_script_key(const std::string& word, uint8_t* row, uint8_t* column) {
    size_t comma = word.find(',');
    // A comma marks a position: "0,1" is row 0, column 1. Both numbers are checked before either
    // output is written.
    if (comma != std::string::npos) {
        uint32_t r = 0, c = 0;
        if (!parse_number(word.substr(0, comma), key_rows - 1, &r)) return false;
        if (!parse_number(word.substr(comma + 1), key_columns - 1, &c)) return false;
        *row = static_cast<uint8_t>(r);
        *column = static_cast<uint8_t>(c);
        return true;
    }
    std::string name = upper(word);
    for (const NamedKey& key : named_keys) {
        if (name == key.name) {
            *row = key.position.row;
            *column = key.position.column;
            return true;
        }
    }
    return false;
}

bool key_script_parse(const std::string& text, KeyScript* script, int* fault_line,
                      std::string* fault) {
    // After a fault the steps before the bad line stay in the script, so a false result means it
    // is incomplete.
    script->steps.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words = split_words(line);
        // Blank and comment lines make no step but are counted, so a fault's line number matches
        // the file.
        if (words.empty()) continue;
        KeyStep step;
        step.line = number;
        if (!parse_step(words, &step, fault)) {
            *fault_line = number;
            return false;
        }
        script->steps.push_back(step);
    }
    return true;
}

bool key_script_load(const std::string& path, KeyScript* script, std::string* error) {
    std::string text;
    std::string reason =
        input_file_read(path, key_script_max_bytes, ", the limit of a key script", &text);
    if (!reason.empty()) {
        *error = path + ": cannot read: " + reason;
        return false;
    }
    int line = 0;
    std::string fault;
    if (!key_script_parse(text, script, &line, &fault)) {
        *error = path + ":" + std::to_string(line) + ": " + fault;
        return false;
    }
    return true;
}

void key_player_start(KeyPlayer* player, const KeyScript* script, uint64_t now_us) {
    *player = {};
    // Stands in for a null script, so a null pointer in a player means it was not started.
    static const KeyScript empty;
    player->script = script != nullptr ? script : &empty;
    player->step_start_us = now_us;
    const std::vector<KeyStep>& steps = player->script->steps;
    // next_step fills tap_left for later steps only, so the first step's count is set here.
    if (!steps.empty() && steps[0].kind == KEY_STEP_TAP) player->tap_left = steps[0].count;
    key_player_advance(player, now_us);
}

void key_player_advance(KeyPlayer* player, uint64_t now_us) {
    if (player->script == nullptr) return;
    const std::vector<KeyStep>& steps = player->script->steps;
    while (player->step < steps.size()) {
        const KeyStep& step = steps[player->step];
        uint8_t bit = static_cast<uint8_t>(1u << step.column);
        // A tap stands however much time passes; key_player_test counts it down and moves on.
        if (step.kind == KEY_STEP_TAP) return;
        if (step.kind == KEY_STEP_WAIT) {
            // The next step starts when the wait ends, not when it is noticed.
            uint64_t end = player->step_start_us + uint64_t{step.count} * 1000;
            if (now_us < end) return;
            next_step(player, end);
            continue;
        }
        if (step.kind == KEY_STEP_HOLD) {
            player->held[step.row] |= bit;
        } else {
            player->held[step.row] &= static_cast<uint8_t>(~bit);
        }
        // Holds and releases take no time, so a following wait runs from the same start.
        next_step(player, player->step_start_us);
    }
    // Past the last step no key stays held, so a hold with no tap or wait after it is cleared
    // before a test can see it.
    std::memset(player->held, 0, sizeof player->held);
}

// Combines the held bits with a tap standing on this key. Testing a tapped key uses up one of its
// counts; tests of other keys leave it alone.
bool key_player_test(KeyPlayer* player, int row, int column, uint64_t now_us) {
    if (player->script == nullptr || !key_position_inside(row, column)) return false;
    key_player_advance(player, now_us);
    bool held = is_held(*player, row, column);
    const std::vector<KeyStep>& steps = player->script->steps;
    if (player->step < steps.size()) {
        const KeyStep& step = steps[player->step];
        if (step.kind == KEY_STEP_TAP && step.row == row && step.column == column) {
            held = true;
            // A count of 3 gives three true tests, going 3, 2, 1, 0. The last starts the next step
            // at now_us, so a wait after a tap runs from that test; held is already set and stays
            // true.
            if (--player->tap_left == 0) {
                next_step(player, now_us);
                key_player_advance(player, now_us);
            }
        }
    }
    return held;
}

bool key_player_any_held(KeyPlayer* player, uint64_t now_us) {
    if (player->script == nullptr) return false;
    key_player_advance(player, now_us);
    const std::vector<KeyStep>& steps = player->script->steps;
    // A standing tap counts as held before its key is tested, and asking here uses none of its
    // count.
    if (player->step < steps.size() && steps[player->step].kind == KEY_STEP_TAP) return true;
    for (uint8_t row_bits : player->held) {
        if (row_bits != 0) return true;
    }
    return false;
}

// Does not advance the player, so a final wait that has run out shows as done only after a call
// that brings the time.
bool key_player_done(const KeyPlayer& player) {
    return player.script == nullptr || player.step >= player.script->steps.size();
}

// Writes the step index, start time, tap tests left and one number per row. The script is not
// included, so key_player_restore needs the same one again.
std::string key_player_save(const KeyPlayer& player) {
    std::string text = std::to_string(player.step) + " " + std::to_string(player.step_start_us) +
                       " " + std::to_string(player.tap_left);
    for (uint8_t row_bits : player.held) text += " " + std::to_string(row_bits);
    return text;
}

bool key_player_restore(KeyPlayer* player, const KeyScript* script, const std::string& text) {
    // Each number whole and in range before it is used: the text comes from
    // the environment.
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    if (words.size() != 3 + key_rows || script == nullptr) return false;
    uint64_t step = 0, start = 0, tap_left = 0;
    // The step may equal the number of steps, which is a finished player.
    if (!parse_wide(words[0], script->steps.size(), &step) ||
        !parse_wide(words[1], key_player_max_us, &start) ||
        !parse_wide(words[2], key_script_max_count, &tap_left)) {
        return false;
    }
    uint8_t held[key_rows] = {};
    for (int row = 0; row < key_rows; ++row) {
        uint64_t value = 0;
        if (!parse_wide(words[3 + static_cast<size_t>(row)], (1u << key_columns) - 1, &value)) {
            return false;
        }
        held[row] = static_cast<uint8_t>(value);
    }
    bool tapping = step < script->steps.size() && script->steps[step].kind == KEY_STEP_TAP;
    // With a tap count of 3, a tap_left of 1 to 3 passes and 0 or 4 is refused; on other steps
    // only 0 passes.
    if (tapping ? tap_left == 0 || tap_left > script->steps[step].count : tap_left != 0) {
        return false;
    }
    // Written only after the checks pass, so a refused text leaves the player as it was. The start
    // time is kept as saved, so later calls must use the same clock.
    player->script = script;
    player->step = static_cast<uint32_t>(step);
    player->step_start_us = start;
    player->tap_left = static_cast<uint32_t>(tap_left);
    std::memcpy(player->held, held, sizeof held);
    return true;
}
