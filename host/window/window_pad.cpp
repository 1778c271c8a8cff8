// Game pads in the window: SDL's game controllers, opened when they appear
// and closed when they go, their buttons and axes through the pad mapping
// (host/input/pad_map.h) onto the same key latch as the keyboard. The
// mapping is the default changed by the mapping file; SDL itself reads
// SDL_GAMECONTROLLERCONFIG for pads it does not know. A pad coming or going
// is said on standard error and shown in the title.
//
// VUK_TEST_PAD names a test pad's script (host/input/pad_script.h): the
// window then attaches SDL's virtual game controller and plays the script
// on it, so the presses take the way a real pad's take.
#include "host/window/private/window_state.h"

#ifdef VUK_HAVE_SDL

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/input/pad_map.h"
#include "host/input/pad_script.h"
#include "host/screen/help_text.h"
#include "host/text/printable.h"

namespace window_state {

namespace {

constexpr bool same(int sdl_button, PadInput input) {
    return sdl_button == static_cast<int>(input);
}
// button() casts SDL's button number straight to a PadInput, which is right only while both count
// in the same order.
static_assert(same(SDL_CONTROLLER_BUTTON_A, PAD_A) && same(SDL_CONTROLLER_BUTTON_BACK, PAD_BACK) &&
                  same(SDL_CONTROLLER_BUTTON_START, PAD_START) &&
                  same(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPRIGHT),
              "the pad's first inputs are SDL's buttons, in SDL's order");

// One place for a pad. A null controller marks it free; id is SDL's instance id, by which later
// events name the pad.
struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::string name;
};

// Slot i here and win.keys.pads[i] belong to the same pad, so whatever fills or empties one must
// do the same to the other.
struct Pads {
    bool open = false;
    PadMap map;
    Pad slots[pc_keys_max_pads];
    // The test pad: its script, the player and the virtual joystick.
    PadScript script;
    PadPlayer player;
    // Set only once a script has been read and parsed; play_test_pad does nothing without it.
    bool testing = false;
    SDL_Joystick* test_joystick = nullptr;
};

Pads pads;

void say(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "vuk: %s\n", text_printable(line).c_str());
    std::fflush(stderr);
}

// An unset variable reads as empty, so callers need only one test.
std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int connected_count() {
    int count = 0;
    for (const Pad& pad : pads.slots) count += pad.controller != nullptr ? 1 : 0;
    return count;
}

// The help shows the pad's buttons while one is connected.
void update_help() {
    // With several pads the help names the one in the lowest slot.
    const Pad* first = nullptr;
    for (const Pad& pad : pads.slots) {
        if (pad.controller != nullptr && first == nullptr) first = &pad;
    }
    if (first == nullptr) {
        help_set_pad(nullptr, {});
    } else {
        help_set_pad(first->name.c_str(), pad_map_cells(pads.map));
    }
    win.dirty = true;
}

int slot_of(SDL_JoystickID id) {
    for (int i = 0; i < pc_keys_max_pads; ++i) {
        // The controller is tested too, because a free slot keeps id -1, the value SDL gives for a
        // failed id lookup.
        if (pads.slots[i].controller != nullptr && pads.slots[i].id == id) return i;
    }
    return -1;
}

// Takes a device index, which SDL uses only for the added event; the other pad events carry the
// instance id. The index can shift as devices come and go, so the id is what the slot keeps.
void added(int device_index) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (slot_of(id) >= 0) return;  // the opening events of a pad already open
    int slot = -1;
    // Takes the first free slot; the loop ends as soon as slot is set.
    for (int i = 0; i < pc_keys_max_pads && slot < 0; ++i) {
        if (pads.slots[i].controller == nullptr) slot = i;
    }
    if (slot < 0) {
        say("pad not used: already " + std::to_string(pc_keys_max_pads) + " pads");
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) {
        say(std::string("pad not opened: ") + SDL_GetError());
        return;
    }
    Pad& pad = pads.slots[slot];
    pad.controller = controller;
    pad.id = id;
    const char* name = SDL_GameControllerName(controller);
    pad.name = name != nullptr && name[0] != 0 ? name : "game pad";
    // The slot may have served an earlier pad, so its old state is dropped before the new one
    // counts as connected.
    pad_state_forget(&win.keys.pads[slot]);
    win.keys.pads[slot].connected = true;
    say("pad connected: " + pad.name);
    // Title and help both look through the slots, so they are updated after the slot is filled.
    update_title();
    update_help();
}

void removed(SDL_JoystickID id) {
    int slot = slot_of(id);
    if (slot < 0) return;
    Pad& pad = pads.slots[slot];
    // What the pad still holds is let go on the latch first: once the slot is empty, no event can
    // be matched to it and the positions would stay held.
    pad_state_release(&win.keys.pads[slot], &win.keys.latch);
    win.keys.pads[slot].connected = false;
    SDL_GameControllerClose(pad.controller);
    say("pad disconnected: " + pad.name);
    // Emptied after the message, which needs the name, and before the title and help updates,
    // which must no longer count this pad.
    pad = {};
    update_title();
    update_help();
}

void button(SDL_JoystickID id, int sdl_button, bool down) {
    int slot = slot_of(id);
    // Buttons past the d-pad's right are ignored, as the cast below holds only up to there.
    if (slot < 0 || sdl_button < 0 || sdl_button > PAD_DPRIGHT) return;
    // Presses are dropped while the help is open, but releases still pass, so a button let go
    // meanwhile does not stay down in the pad's state.
    if (win.help_open && down) return;
    pad_state_input(&win.keys.pads[slot], pads.map, static_cast<PadInput>(sdl_button), down,
                    &win.keys.latch);
}

void axis(SDL_JoystickID id, int sdl_axis, int value) {
    int slot = slot_of(id);
    if (slot < 0 || win.help_open) return;
    // PAD_AXIS_COUNT stands for no match; the right stick's axes end up with it and are ignored.
    PadAxis which = PAD_AXIS_COUNT;
    if (sdl_axis == SDL_CONTROLLER_AXIS_LEFTX) which = PAD_AXIS_LEFTX;
    if (sdl_axis == SDL_CONTROLLER_AXIS_LEFTY) which = PAD_AXIS_LEFTY;
    if (sdl_axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) which = PAD_AXIS_TRIGGERLEFT;
    if (sdl_axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) which = PAD_AXIS_TRIGGERRIGHT;
    if (which == PAD_AXIS_COUNT) return;
    // Scales SDL's 16-bit value to about -1 to 1: 32767 gives 1, and -32768 falls a hair below -1.
    pad_state_axis(&win.keys.pads[slot], pads.map, which, static_cast<float>(value) / 32767.0f,
                   &win.keys.latch);
}

// ---- the test pad ------------------------------------------------------------

Sint16 axis_value(float value) {
    // The reverse of the scaling in axis(): 1 gives 32767, -1 gives -32767 and 0.5 gives 16383, as
    // the cast drops the fraction. The value must lie within -1 to 1 to fit.
    return static_cast<Sint16>(value * 32767.0f);
}

// Only makes the virtual device and keeps a joystick handle for setting its state. The pad gets
// its slot as a real one does, when SDL's added event reaches added().
void test_attach() {
    if (pads.test_joystick != nullptr) return;
    int index = -1;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    SDL_VirtualJoystickDesc desc;
    // Fields not set below, the callbacks among them, must be zero, as SDL reads the whole
    // descriptor.
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Buttons count from 0, so the highest number plus one is how many there are.
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.name = "VUK test pad";
    index = SDL_JoystickAttachVirtualEx(&desc);
#else
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
#endif
    // A failed attach leaves the index negative and the joystick null, so one test below covers
    // both failures.
    if (index >= 0) pads.test_joystick = SDL_JoystickOpen(index);
    if (pads.test_joystick == nullptr) {
        say(std::string("VUK_TEST_PAD: cannot attach the test pad: ") + SDL_GetError());
        return;
    }
    // The triggers rest at 0, which is -32768 on the joystick.
    SDL_JoystickSetVirtualAxis(pads.test_joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pads.test_joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
}

void test_detach() {
    if (pads.test_joystick == nullptr) return;
    // The id is read before the handle is closed. Detaching needs a device index, which may have
    // changed since the attach, so the device is looked up again by its id.
    SDL_JoystickID id = SDL_JoystickInstanceID(pads.test_joystick);
    SDL_JoystickClose(pads.test_joystick);
    pads.test_joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            // Detaching changes the device list, so the loop must not go on with the old indices.
            break;
        }
    }
}

void test_input(PadInput input, bool down) {
    if (pads.test_joystick == nullptr) return;
    // SDL has the triggers as axes, not buttons, so a press is the top of the range and a release
    // the bottom, where test_attach puts them at rest.
    if (input == PAD_LEFTTRIGGER || input == PAD_RIGHTTRIGGER) {
        int which = input == PAD_LEFTTRIGGER ? SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                             : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(pads.test_joystick, which, down ? 32767 : -32768);
    } else if (input <= PAD_DPRIGHT) {
        SDL_JoystickSetVirtualButton(pads.test_joystick, input, down ? 1 : 0);
    }
}

// Plays the steps that are due on the virtual pad; SDL takes them in at its
// next event poll.
void play_test_pad(uint64_t now) {
    if (!pads.testing) return;
    // Runs until no step is due. Attach and detach let the loop go on; any other kind, a wait
    // included, ends it for this call, and the next pump carries on.
    while (const PadStep* step = pad_player_next(&pads.player, pads.script, now)) {
        switch (step->kind) {
            case PAD_STEP_ATTACH:
                test_attach();
                break;
            case PAD_STEP_DETACH:
                test_detach();
                break;
            case PAD_STEP_DOWN:
            case PAD_STEP_UP:
                test_input(step->input, step->kind == PAD_STEP_DOWN);
                break;
            case PAD_STEP_STICK:
                // A stick step without an attached pad is passed over, as test_input does with
                // buttons.
                if (pads.test_joystick != nullptr) {
                    SDL_JoystickSetVirtualAxis(pads.test_joystick, SDL_CONTROLLER_AXIS_LEFTX,
                                               axis_value(step->x));
                    SDL_JoystickSetVirtualAxis(pads.test_joystick, SDL_CONTROLLER_AXIS_LEFTY,
                                               axis_value(step->y));
                }
                break;
            case PAD_STEP_WAIT:
                break;
        }
        // A step that changes the pad's state is taken in before the next
        // one, so a press and its release are never one poll apart.
        if (step->kind != PAD_STEP_ATTACH && step->kind != PAD_STEP_DETACH) break;
    }
}

void load_test_script() {
    std::string path = env_text("VUK_TEST_PAD");
    if (path.empty()) return;
    std::string text, fault;
    // An empty reason means the file was read.
    std::string reason = pad_file_read(path, &text);
    if (!reason.empty()) {
        say("VUK_TEST_PAD: " + path + ": cannot read: " + reason);
        return;
    }
    if (!pad_script_parse(text, &pads.script, &fault)) {
        say("VUK_TEST_PAD: " + path + ":" + fault.substr(5));
        // Drops whatever was parsed before the fault, so no half script is kept.
        pads.script = {};
        return;
    }
    pads.testing = true;
}

}  // namespace

// Without the game controller subsystem the window still works: the failure is said, open stays
// false and pads_close has nothing to undo.
void pads_open(uint64_t now) {
    if (pads.open) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        say(std::string("no game pads: ") + SDL_GetError());
        return;
    }
    pads.open = true;
    std::string vuk_pad = env_text("VUK_PAD");
    std::vector<std::string> faults;
    // The second argument tells the loader whether VUK_PAD named the file or the path was worked
    // out from the other variables.
    pads.map = pad_map_load(
        pad_map_path(vuk_pad.c_str(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
        !vuk_pad.empty(), &faults);
    for (const std::string& fault : faults) say("pad mapping: " + fault);
    load_test_script();
    pads.player = {};
    // The script's time starts when the pads open; left at zero, the first steps would be timed
    // from the clock's own start.
    pads.player.next_us = now;
}

// window_close calls this before SDL_Quit, so the controllers are closed while SDL still runs.
void pads_close() {
    if (!pads.open) return;
    test_detach();
    // Slots are emptied directly, without waiting for removed events, since no pump follows to
    // deliver them. The key state of each slot is reset with it, so a window opened later starts
    // with no pad.
    for (int i = 0; i < pc_keys_max_pads; ++i) {
        if (pads.slots[i].controller != nullptr) SDL_GameControllerClose(pads.slots[i].controller);
        pads.slots[i] = {};
        win.keys.pads[i] = {};
    }
    help_set_pad(nullptr, {});
    pads.open = false;
    pads.testing = false;
    pads.script = {};
}

void pads_pump(uint64_t now) {
    play_test_pad(now);
}

// True means the event was a pad's and window_pump looks no further at it. For the added event,
// which is a device index; for the others it is an instance id.
bool pads_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            added(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            removed(event.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            button(event.cbutton.which, event.cbutton.button,
                   event.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            axis(event.caxis.which, event.caxis.axis, event.caxis.value);
            return true;
        default:
            return false;
    }
}

bool pads_connected() {
    return connected_count() > 0;
}

}  // namespace window_state

#endif
