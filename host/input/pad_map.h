// Game pads on the key matrix: which pad button holds which position, the
// mapping file that changes it, and a pad's state, which holds positions on
// the same key latch as the keyboard (so a pad press follows the same press
// rule: held until its position was tested once).
//
// The buttons are named as SDL's game-controller mappings name them (a, b,
// x, y, back, guide, start, leftstick, rightstick, leftshoulder,
// rightshoulder, dpup, dpdown, dpleft, dpright, lefttrigger, righttrigger),
// plus the left stick's four directions (stickup, stickdown, stickleft,
// stickright). The default:
//
//   d-pad, left stick   UP DOWN LEFT RIGHT
//   a (south)  EXE      b (east)  ESC      x (west)  F6      y (north)  EXE
//   start      F1       back      nothing  back+start  BREAK
//   leftshoulder F2  rightshoulder F3  lefttrigger F4  righttrigger F5
//
// A chord (`back+start`) holds its key while both its buttons are down, and
// then neither button holds its own key; so Back alone cannot end a game.
//
// The mapping file has one line a button or chord, `BUTTON = KEY` or
// `BUTTON+BUTTON = KEY`, where KEY is a key script's key (EXE, F1, UP,
// BREAK, `row,col`, ...) or `none`; `#` starts a comment. Each line changes
// the default; a bad line is reported by its number and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/input/key_latch.h"
#include "platform/keys.h"

enum PadInput : uint8_t {
    // The first fifteen in SDL_GameControllerButton's order.
    PAD_A = 0,
    PAD_B,
    PAD_X,
    PAD_Y,
    PAD_BACK,
    PAD_GUIDE,
    PAD_START,
    PAD_LEFTSTICK,
    PAD_RIGHTSTICK,
    PAD_LEFTSHOULDER,
    PAD_RIGHTSHOULDER,
    PAD_DPUP,
    PAD_DPDOWN,
    PAD_DPLEFT,
    PAD_DPRIGHT,
    // Axes read as buttons.
    PAD_LEFTTRIGGER,
    PAD_RIGHTTRIGGER,
    PAD_STICKUP,
    PAD_STICKDOWN,
    PAD_STICKLEFT,
    PAD_STICKRIGHT,
    PAD_INPUT_COUNT,
};

enum PadAxis : uint8_t {
    PAD_AXIS_LEFTX = 0,    // -1 left .. 1 right
    PAD_AXIS_LEFTY,        // -1 up .. 1 down
    PAD_AXIS_TRIGGERLEFT,  // 0 .. 1
    PAD_AXIS_TRIGGERRIGHT,
    PAD_AXIS_COUNT,
};

// An axis holds its direction from pad_axis_press on and lets go below
// pad_axis_release (the dead zone, with a margin so a stick resting near
// the edge does not flicker).
constexpr float pad_axis_press = 0.5f;
constexpr float pad_axis_release = 0.35f;

constexpr int pad_max_chords = 4;

struct PadChord {
    PadInput first = PAD_A;
    PadInput second = PAD_A;
    bool used = false;
    bool mapped = false;
    KeyPosition key = {};
};

struct PadMap {
    bool mapped[PAD_INPUT_COUNT] = {};
    KeyPosition key[PAD_INPUT_COUNT] = {};
    PadChord chords[pad_max_chords] = {};
};

// The name of an input ("a", "dpup", "stickleft"), and the input of a name
// (any case); false for a name no input has.
const char* pad_input_name(PadInput input);
bool pad_input_by_name(const std::string& name, PadInput* input);
// A short label for the help ("A", "Start", "LB").
const char* pad_input_label(PadInput input);

// The default mapping.
PadMap pad_map_default();

// Applies the lines of a mapping file to *map. Each bad line adds one fault
// "line N: what is wrong" to *faults and changes nothing; the good lines
// still apply. True when no line was bad.
bool pad_map_parse(const std::string& text, PadMap* map, std::vector<std::string>* faults);

// The mapping file's place: `vuk_pad` (VUK_PAD) when set, else
// `xdg_config_home`/vuk/pad.conf, else `home`/.config/vuk/pad.conf; empty
// when none is known. Arguments may be null.
std::string pad_map_path(const char* vuk_pad, const char* xdg_config_home, const char* home);

// Largest mapping file (or test pad script) read.
constexpr size_t pad_map_max_bytes = 65536;

// Reads the whole file at `path` into *text, at most pad_map_max_bytes: the
// reason it cannot (also a folder, a larger file), or empty.
std::string pad_file_read(const std::string& path, std::string* text);

// The default changed by the file at `path`. A missing file is no fault
// unless `must_exist`; each fault, "FILE:LINE: what" or "FILE: cannot read:
// why", is added to *faults.
PadMap pad_map_load(const std::string& path, bool must_exist, std::vector<std::string>* faults);

// The positions a map holds for each input, for the help: "A  EXE" cells,
// chords as "Back+Start  BREAK"; inputs that hold nothing are left out, the
// d-pad and the stick each one cell when they hold the four cursor keys.
std::vector<std::string> pad_map_cells(const PadMap& map);

// One pad: its inputs down now and the positions it holds on a latch.
struct PadState {
    bool connected = false;
    bool down[PAD_INPUT_COUNT] = {};
    // Down when the pad was forgotten: counts only once it went up.
    bool blocked[PAD_INPUT_COUNT] = {};
    bool held[key_rows][key_columns] = {};
};

// An input went down or up (or is reported down or up again): the positions
// the pad holds change on the latch (a position newly held is one press on
// it). An input held since the pad was forgotten counts once it went up, as
// a key held through a release of all keys does.
void pad_state_input(PadState* pad, const PadMap& map, PadInput input, bool down, KeyLatch* latch);
// An axis moved to `value` (sticks -1..1, triggers 0..1).
void pad_state_axis(PadState* pad, const PadMap& map, PadAxis axis, float value, KeyLatch* latch);
// The pad went away: every position it held goes up, its inputs are
// forgotten.
void pad_state_release(PadState* pad, KeyLatch* latch);
// Its inputs and positions forgotten without touching the latch (the latch
// was cleared itself: focus lost, help opened); inputs down now are blocked.
void pad_state_forget(PadState* pad);
// Every input blocked until it is reported up: for a reader that reports a
// pad's whole state (the page, every frame), when it starts, so a button
// still held from the last program is not a new press.
void pad_state_block_all(PadState* pad);

// The input of a button of the Gamepad API's standard layout (0 south ..
// 16 guide; 6 and 7, the triggers, are read as axes), PAD_INPUT_COUNT for
// none.
PadInput pad_input_of_standard_button(int index);
