/*
 * Turns script text into a flat list of steps and hands them out one by one as the caller's clock
 * moves on. Parsing cuts a line at `#`, splits it into words and appends the steps it stands for.
 * Playing keeps only an index and a due time in the PadPlayer: the caller polls with its current
 * time, acts on the step it gets, and polls again until it gets null.
 */
#include "host/input/pad_script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

bool parse_ms(const std::string& word, uint32_t* ms) {
    // Seven digits are enough for the largest value, 1000000, and keep strtoul far from overflow.
    // The digit test also refuses signs, so "-5" fails here instead of wrapping.
    if (word.empty() || word.size() > 7 ||
        word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    unsigned long value = std::strtoul(word.c_str(), nullptr, 10);
    if (value > pad_script_max_ms) return false;
    *ms = static_cast<uint32_t>(value);
    return true;
}

bool parse_axis(const std::string& word, float* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(word.c_str(), &end);
    // A tail as in "0.5x" leaves *end nonzero. NaN compares false with both limits, so only
    // isfinite refuses it.
    if (errno != 0 || *end != 0 || !std::isfinite(v) || v < -1 || v > 1) return false;
    *value = v;
    return true;
}

bool is_stick(PadInput input) {
    // Relies on the stick directions standing together in PadInput, from PAD_STICKUP to
    // PAD_STICKRIGHT.
    return input >= PAD_STICKUP && input <= PAD_STICKRIGHT;
}

// One line's steps; the fault or empty.
std::string parse_line(const std::vector<std::string>& words, PadScript* script) {
    const std::string& verb = words[0];
    size_t n = words.size();
    if ((verb == "attach" || verb == "detach") && n == 1) {
        PadStep step;
        step.kind = verb == "attach" ? PAD_STEP_ATTACH : PAD_STEP_DETACH;
        script->steps.push_back(step);
        return "";
    }
    if (verb == "wait" && n == 2) {
        PadStep step;
        if (!parse_ms(words[1], &step.ms)) return "bad milliseconds '" + words[1] + "'";
        script->steps.push_back(step);
        return "";
    }
    if ((verb == "down" || verb == "up" || verb == "press") &&
        (n == 2 || (verb == "press" && n == 3))) {
        PadStep step;
        if (!pad_input_by_name(words[1], &step.input) || is_stick(step.input)) {
            return "unknown button '" + words[1] + "'";
        }
        uint32_t hold = 30;
        if (n == 3 && !parse_ms(words[2], &hold)) return "bad milliseconds '" + words[2] + "'";
        step.kind = verb == "up" ? PAD_STEP_UP : PAD_STEP_DOWN;
        script->steps.push_back(step);
        // `press a 50` becomes three steps: down a, wait 50, up a. The last reuses step with only
        // its kind changed, so it lets go of the same input.
        if (verb == "press") {
            PadStep wait;
            wait.ms = hold;
            script->steps.push_back(wait);
            step.kind = PAD_STEP_UP;
            script->steps.push_back(step);
        }
        return "";
    }
    if (verb == "stick" && n == 3) {
        PadStep step;
        step.kind = PAD_STEP_STICK;
        if (!parse_axis(words[1], &step.x) || !parse_axis(words[2], &step.y)) {
            return "stick X Y takes two numbers from -1 to 1";
        }
        script->steps.push_back(step);
        return "";
    }
    return "expected attach, detach, down B, up B, press B [MS], stick X Y or wait MS";
}

}  // namespace

bool pad_script_parse(const std::string& text, PadScript* script, std::string* fault) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words_in(line);
        std::vector<std::string> words;
        for (std::string word; words_in >> word;) words.push_back(word);
        // Skipped lines still count in number, so a fault names the line as an editor shows it.
        if (words.empty()) continue;
        std::string why = parse_line(words, script);
        if (!why.empty()) {
            *fault = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

const PadStep* pad_player_next(PadPlayer* player, const PadScript& script, uint64_t now_us) {
    while (player->step < script.steps.size() && now_us >= player->next_us) {
        const PadStep& step = script.steps[player->step++];
        // The pointer leads into script.steps, so it holds only until that vector changes.
        if (step.kind != PAD_STEP_WAIT) return &step;
        // The wait counts from this call, not from when it fell due: `wait 30` reached at 16000
        // makes the next step due at 46000.
        player->next_us = now_us + uint64_t{step.ms} * 1000;
    }
    return nullptr;
}

bool pad_player_done(const PadPlayer& player, const PadScript& script) {
    return player.step >= script.steps.size();
}
