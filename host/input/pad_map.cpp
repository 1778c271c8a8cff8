/*
 * Turns pad buttons and axes into held key matrix positions, using a mapping that starts from a
 * built-in default and can be changed line by line from a text file. Button and axis reports
 * update the set of inputs that are down in PadState; update_held then works out the wanted
 * positions from that set and the map, and passes just the differences to the key latch. Because
 * the pad's held table has to mirror what it has put on the latch, a caller that clears the latch
 * itself must also call pad_state_forget. Inputs that were down at that moment stay blocked until
 * they are reported up.
 */
#include "host/input/pad_map.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>

#include "host/input/input_file.h"
#include "host/input/key_script.h"

namespace {

// The name is what mapping files use and is matched in any case; the label is display text for the
// help cells.
struct InputName {
    const char* name;
    const char* label;
};

// Indexed by PadInput, so the rows must stay in the enum's order. A missing row would leave null
// pointers at the end, which the name lookup would pass to strcasecmp.
constexpr InputName input_names[PAD_INPUT_COUNT] = {
    {"a", "A"},
    {"b", "B"},
    {"x", "X"},
    {"y", "Y"},
    {"back", "Back"},
    {"guide", "Guide"},
    {"start", "Start"},
    {"leftstick", "LS"},
    {"rightstick", "RS"},
    {"leftshoulder", "LB"},
    {"rightshoulder", "RB"},
    {"dpup", "D-pad up"},
    {"dpdown", "D-pad down"},
    {"dpleft", "D-pad left"},
    {"dpright", "D-pad right"},
    {"lefttrigger", "LT"},
    {"righttrigger", "RT"},
    {"stickup", "Stick up"},
    {"stickdown", "Stick down"},
    {"stickleft", "Stick left"},
    {"stickright", "Stick right"},
};

// Carriage return counts as blank, so a file with CRLF line ends parses like one with plain
// newlines. Text that is all blanks gives an empty string.
std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string known_buttons() {
    std::string list;
    for (const InputName& input : input_names) {
        if (!list.empty()) list += ", ";
        list += input.name;
    }
    return list;
}

// KEY of a line: a key script's key, or `none` (false in *mapped).
bool parse_key(const std::string& word, bool* mapped, KeyPosition* key) {
    // `none` succeeds without touching *key: the caller stores mapped = false, and the position
    // beside it is then not used.
    if (strcasecmp(word.c_str(), "none") == 0) {
        *mapped = false;
        return true;
    }
    uint8_t row = 0, column = 0;
    if (!key_script_key(word, &row, &column)) return false;
    *mapped = true;
    *key = {row, column};
    return true;
}

// One line that is not empty or a comment: the fault, or empty when it
// applied.
std::string parse_line(const std::string& line, PadMap* map) {
    // Every check comes before the first write to *map, so a line that returns a fault leaves the
    // map as it was.
    size_t equals = line.find('=');
    if (equals == std::string::npos) return "expected BUTTON = KEY, found '" + line + "'";
    std::string left = trim(line.substr(0, equals));
    std::string right = trim(line.substr(equals + 1));
    if (left.empty() || right.empty()) return "expected BUTTON = KEY, found '" + line + "'";
    bool mapped = false;
    KeyPosition key;
    if (!parse_key(right, &mapped, &key)) {
        return "unknown key '" + right +
               "' (EXE, ESC, BREAK, F1..F6, UP, DOWN, LEFT, RIGHT, CONTRAST0, CONTRAST1, "
               "row,col or none)";
    }
    // The split is at the first plus. `a+b+c` therefore gives the names `a` and `b+c`, and the
    // second is refused as an unknown button.
    size_t plus = left.find('+');
    std::string names[2] = {trim(left.substr(0, plus)),
                            plus == std::string::npos ? "" : trim(left.substr(plus + 1))};
    PadInput inputs[2] = {PAD_A, PAD_A};
    int count = plus == std::string::npos ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        if (!pad_input_by_name(names[i], &inputs[i])) {
            return "unknown button '" + names[i] + "' (" + known_buttons() + ")";
        }
    }
    // A single button overwrites its own entry, so when a file names it twice the last line wins.
    if (count == 1) {
        map->mapped[inputs[0]] = mapped;
        map->key[inputs[0]] = key;
        return "";
    }
    if (inputs[0] == inputs[1]) return "a chord needs two different buttons";
    PadChord* free_chord = nullptr;
    // Looks for a slot that already holds this pair, in either order, before settling for the
    // first unused one. `start+back = ESC` thus replaces the default back+start chord instead of
    // adding a second chord on the same buttons.
    for (PadChord& chord : map->chords) {
        bool same = chord.used && ((chord.first == inputs[0] && chord.second == inputs[1]) ||
                                   (chord.first == inputs[1] && chord.second == inputs[0]));
        if (same) {
            free_chord = &chord;
            break;
        }
        if (!chord.used && free_chord == nullptr) free_chord = &chord;
    }
    // The default chord takes one of the four slots, so a file can add three new pairs. A chord
    // set to `none` still occupies its slot, as `used` stays true.
    if (free_chord == nullptr) {
        return "more than " + std::to_string(pad_max_chords) + " chords";
    }
    *free_chord = {inputs[0], inputs[1], true, mapped, key};
    return "";
}

// A chord mapped to `none` is not active, so its two buttons keep holding their own keys even when
// pressed together.
bool chord_active(const PadChord& chord, const PadState& pad) {
    return chord.used && chord.mapped && pad.down[chord.first] && pad.down[chord.second];
}

// Sets the positions the pad holds from its inputs, each change on the
// latch.
void update_held(PadState* pad, const PadMap& map, KeyLatch* latch) {
    // The wanted positions are rebuilt from scratch on each call. Two inputs on one position
    // therefore share it: with A and Y both on EXE, letting go of A while Y is down leaves EXE
    // held and sends nothing to the latch.
    bool want[key_rows][key_columns] = {};
    bool in_chord[PAD_INPUT_COUNT] = {};
    // Chords go first because the single-button pass below skips their members. With the default
    // map, Start alone holds F1; adding Back lifts F1 and holds BREAK; letting go of Back while
    // Start stays down lifts BREAK and presses F1 again.
    for (const PadChord& chord : map.chords) {
        if (!chord_active(chord, *pad)) continue;
        want[chord.key.row][chord.key.column] = true;
        in_chord[chord.first] = in_chord[chord.second] = true;
    }
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) {
        if (pad->down[i] && !in_chord[i] && map.mapped[i] &&
            key_position_inside(map.key[i].row, map.key[i].column)) {
            want[map.key[i].row][map.key[i].column] = true;
        }
    }
    for (int row = 0; row < key_rows; ++row) {
        for (int column = 0; column < key_columns; ++column) {
            // Just the changes reach the latch, so a position that stays held across many reports
            // counts as one press.
            if (want[row][column] == pad->held[row][column]) continue;
            pad->held[row][column] = want[row][column];
            if (want[row][column]) {
                key_latch_down(latch, row, column);
            } else {
                key_latch_up(latch, row, column);
            }
        }
    }
}

// Whether an axis input is down at `value` (how far towards it, 0..1),
// given whether it was.
bool axis_down(float value, bool was_down) {
    // The threshold depends on the previous state. A value of 0.4 keeps an input down that was
    // down, since it is at least 0.35, but does not press one that was up, since that takes 0.5.
    return was_down ? value >= pad_axis_release : value >= pad_axis_press;
}

}  // namespace

std::string pad_file_read(const std::string& path, std::string* text) {
    return input_file_read(path, pad_map_max_bytes, "", text);
}

const char* pad_input_name(PadInput input) {
    return input < PAD_INPUT_COUNT ? input_names[input].name : "";
}

const char* pad_input_label(PadInput input) {
    return input < PAD_INPUT_COUNT ? input_names[input].label : "";
}

// *input is written on a match alone, so a caller's value survives an unknown name.
bool pad_input_by_name(const std::string& name, PadInput* input) {
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) {
        if (strcasecmp(name.c_str(), input_names[i].name) == 0) {
            *input = static_cast<PadInput>(i);
            return true;
        }
    }
    return false;
}

PadMap pad_map_default() {
    PadMap map;
    auto set = [&map](PadInput input, KeyPosition key) {
        map.mapped[input] = true;
        map.key[input] = key;
    };
    set(PAD_DPUP, KEY_UP);
    set(PAD_DPDOWN, KEY_DOWN);
    set(PAD_DPLEFT, KEY_LEFT);
    set(PAD_DPRIGHT, KEY_RIGHT);
    set(PAD_STICKUP, KEY_UP);
    set(PAD_STICKDOWN, KEY_DOWN);
    set(PAD_STICKLEFT, KEY_LEFT);
    set(PAD_STICKRIGHT, KEY_RIGHT);
    set(PAD_A, KEY_EXE);
    set(PAD_B, KEY_ESC);
    set(PAD_X, KEY_F6);
    set(PAD_Y, KEY_EXE);
    set(PAD_START, KEY_F1);
    set(PAD_LEFTSHOULDER, KEY_F2);
    set(PAD_RIGHTSHOULDER, KEY_F3);
    set(PAD_LEFTTRIGGER, KEY_F4);
    set(PAD_RIGHTTRIGGER, KEY_F5);
    // Back has no key of its own here, so it acts only as half of this chord.
    map.chords[0] = {PAD_BACK, PAD_START, true, true, KEY_BREAK};
    return map;
}

bool pad_map_parse(const std::string& text, PadMap* map, std::vector<std::string>* faults) {
    std::istringstream in(text);
    std::string line;
    bool good = true;
    // Blank and comment lines are counted too, so the reported number matches the line in the
    // file. Parsing goes on after a fault, so one pass collects them all.
    for (int number = 1; std::getline(in, line); ++number) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::string fault = parse_line(line, map);
        if (fault.empty()) continue;
        good = false;
        faults->push_back("line " + std::to_string(number) + ": " + fault);
    }
    return good;
}

std::string pad_map_path(const char* vuk_pad, const char* xdg_config_home, const char* home) {
    // An empty variable counts as unset. This path is taken as given, even a relative one, unlike
    // the two directories below, which must start with a slash.
    if (vuk_pad != nullptr && vuk_pad[0] != 0) return vuk_pad;
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG
    // base directory convention says.
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
        return std::string(xdg_config_home) + "/vuk/pad.conf";
    }
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/vuk/pad.conf";
    return "";
}

PadMap pad_map_load(const std::string& path, bool must_exist, std::vector<std::string>* faults) {
    PadMap map = pad_map_default();
    if (path.empty()) return map;
    // Just a file that does not exist is passed over quietly. Other access errors, such as a
    // directory that may not be searched, go on to the read, so that it can report the reason.
    if (!must_exist && access(path.c_str(), F_OK) != 0 && errno == ENOENT) return map;
    std::string text;
    std::string reason = pad_file_read(path, &text);
    if (!reason.empty()) {
        faults->push_back(path + ": cannot read: " + reason);
        return map;
    }
    std::vector<std::string> lines;
    pad_map_parse(text, &map, &lines);
    for (const std::string& fault : lines) faults->push_back(path + ":" + fault.substr(5));
    return map;
}

std::vector<std::string> pad_map_cells(const PadMap& map) {
    std::vector<std::string> cells;
    auto name = [](KeyPosition key) {
        const char* text = key_script_name(key.row, key.column);
        return text != nullptr ? std::string(text)
                               : std::to_string(key.row) + "," + std::to_string(key.column);
    };
    // The d-pad and the stick as one cell each when they are the cursor keys.
    auto cursor = [&map](PadInput up) {
        // The order of these keys must match the enum, where each group of four runs up, down,
        // left, right from the input passed in. One direction that is remapped or unmapped makes
        // the whole group fall back to separate cells.
        const KeyPosition keys[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
        for (int i = 0; i < 4; ++i) {
            if (!map.mapped[up + i] || !(map.key[up + i] == keys[i])) return false;
        }
        return true;
    };
    bool dpad = cursor(PAD_DPUP);
    bool stick = cursor(PAD_STICKUP);
    if (dpad) cells.push_back("D-pad  cursor keys");
    if (stick) cells.push_back("Stick  cursor keys");
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) {
        bool is_dpad = i >= PAD_DPUP && i <= PAD_DPRIGHT;
        bool is_stick = i >= PAD_STICKUP && i <= PAD_STICKRIGHT;
        if (!map.mapped[i] || (dpad && is_dpad) || (stick && is_stick)) continue;
        cells.push_back(std::string(input_names[i].label) + "  " + name(map.key[i]));
    }
    for (const PadChord& chord : map.chords) {
        if (!chord.used || !chord.mapped) continue;
        cells.push_back(std::string(input_names[chord.first].label) + "+" +
                        input_names[chord.second].label + "  " + name(chord.key));
    }
    return cells;
}

void pad_state_input(PadState* pad, const PadMap& map, PadInput input, bool down, KeyLatch* latch) {
    // PAD_INPUT_COUNT, which pad_input_of_standard_button gives for a button without an input,
    // ends here before it can index the arrays.
    if (input >= PAD_INPUT_COUNT) return;
    // A blocked input ignores repeated down reports. The first up report lifts the block, and the
    // next down is then a fresh press.
    if (pad->blocked[input]) {
        if (down) return;
        pad->blocked[input] = false;
    }
    if (pad->down[input] == down) return;
    pad->down[input] = down;
    update_held(pad, map, latch);
}

void pad_state_axis(PadState* pad, const PadMap& map, PadAxis axis, float value, KeyLatch* latch) {
    // NaN reads as the axis at rest.
    if (!(value == value)) value = 0;
    // A blocked direction has `down` false, so it is judged against the press threshold: the block
    // lifts once the value is below 0.5, not 0.35.
    auto set = [&](PadInput input, float towards) {
        bool down = axis_down(towards, pad->down[input]);
        if (pad->blocked[input] && down) return;
        pad->blocked[input] = false;
        pad->down[input] = down;
    };
    switch (axis) {
        case PAD_AXIS_LEFTX:
            set(PAD_STICKLEFT, -value);
            set(PAD_STICKRIGHT, value);
            break;
        case PAD_AXIS_LEFTY:
            set(PAD_STICKUP, -value);
            set(PAD_STICKDOWN, value);
            break;
        case PAD_AXIS_TRIGGERLEFT:
            set(PAD_LEFTTRIGGER, value);
            break;
        case PAD_AXIS_TRIGGERRIGHT:
            set(PAD_RIGHTTRIGGER, value);
            break;
        default:
            return;
    }
    // Runs once after both directions of a stick axis are set. A jump from full left to full right
    // therefore reaches the latch as one update, with no state between in which both or neither
    // are held.
    update_held(pad, map, latch);
}

void pad_state_release(PadState* pad, KeyLatch* latch) {
    // The latch has to be told before pad_state_forget clears `held`, the sole record of which
    // positions this pad put down.
    for (int row = 0; row < key_rows; ++row) {
        for (int column = 0; column < key_columns; ++column) {
            if (pad->held[row][column]) key_latch_up(latch, row, column);
        }
    }
    pad_state_forget(pad);
}

void pad_state_forget(PadState* pad) {
    // Earlier blocks are kept, so forgetting twice in a row does not free a button that has been
    // down all along. This must run before `down` is cleared.
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) pad->blocked[i] = pad->blocked[i] || pad->down[i];
    std::memset(pad->down, 0, sizeof pad->down);
    std::memset(pad->held, 0, sizeof pad->held);
}

void pad_state_block_all(PadState* pad) {
    pad_state_forget(pad);
    for (bool& blocked : pad->blocked) blocked = true;
}

PadInput pad_input_of_standard_button(int index) {
    // Indexed by the standard layout's button number: 9 gives PAD_START, while 6 and 7 give
    // PAD_INPUT_COUNT because the triggers arrive through pad_state_axis.
    static constexpr PadInput standard[] = {
        PAD_A,
        PAD_B,
        PAD_X,
        PAD_Y,
        PAD_LEFTSHOULDER,
        PAD_RIGHTSHOULDER,
        PAD_INPUT_COUNT,
        PAD_INPUT_COUNT,
        PAD_BACK,
        PAD_START,
        PAD_LEFTSTICK,
        PAD_RIGHTSTICK,
        PAD_DPUP,
        PAD_DPDOWN,
        PAD_DPLEFT,
        PAD_DPRIGHT,
        PAD_GUIDE,
    };
    if (index < 0 || index >= static_cast<int>(std::size(standard))) return PAD_INPUT_COUNT;
    return standard[index];
}
