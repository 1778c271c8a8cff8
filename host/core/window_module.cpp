// The window front end as the host sees it: a table that loads the module
// vuk-window.so from the program's own folder the first time a window opens
// and then hands every call on to the module's table. Only that module links
// SDL2, so a headless or terminal run never loads it. A missing module, or
// one built with another FrontEnd, makes the open fail with one line.
//
// The module takes what it needs of the host from the program that loads it
// (the programs export those symbols: host/window/imports.list). The table
// below links the files that hold them into every program, also those that
// would not use them otherwise.
#include "host/core/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "host/capture/gif_record.h"
#include "host/capture/snapshot.h"
#include "host/clock/clock.h"
#include "host/input/key_latch.h"
#include "host/input/key_map.h"
#include "host/input/pad_map.h"
#include "host/input/pad_script.h"
#include "host/input/pc_keys.h"
#include "host/screen/console_screen.h"
#include "host/screen/help_text.h"
#include "host/screen/screen_image.h"
#include "host/screen/shade.h"
#include "host/text/printable.h"
#include "host/window/window_module.h"
#include "platform/display.h"
#include "platform/machine.h"

namespace {

[[gnu::used]] const void* const module_imports[] = {
    reinterpret_cast<const void*>(&clock_real_us),
    reinterpret_cast<const void*>(&console_screen_write),
    reinterpret_cast<const void*>(&gif_record_open),
    reinterpret_cast<const void*>(&grey_mode_on),
    reinterpret_cast<const void*>(&help_lines),
    reinterpret_cast<const void*>(&key_latch_test),
    reinterpret_cast<const void*>(&key_map_by_usage),
    reinterpret_cast<const void*>(&machine_in_tick),
    reinterpret_cast<const void*>(&pad_map_load),
    reinterpret_cast<const void*>(&pad_script_parse),
    reinterpret_cast<const void*>(&pc_keys_usage),
    reinterpret_cast<const void*>(&screen_image_compose),
    reinterpret_cast<const void*>(&shade_palette_set),
    reinterpret_cast<const void*>(&snapshot_write_png),
    reinterpret_cast<const void*>(&text_printable),
};

const FrontEnd* module = nullptr;

#ifdef VUK_HAVE_SDL

// The folder of the running program (symbolic links resolved), with a
// slash at the end; empty when it cannot be found.
std::string program_folder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string text(path, static_cast<size_t>(n));
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? "" : text.substr(0, slash + 1);
}

bool load(std::string* error) {
    if (module != nullptr) return true;
    // Beside the program (a build folder), else where an install puts it:
    // lib/vuk beside the programs' bin folder. Both follow from where the
    // program itself lies, never from the environment.
    const std::string folder = program_folder();
    std::string path = folder + window_module_file;
    if (access(path.c_str(), F_OK) != 0) {
        path = folder + "../lib/vuk/" + window_module_file;
        if (access(path.c_str(), F_OK) != 0) {
            *error = std::string("cannot open a window: the window module ") + window_module_file +
                     " is neither in " + folder + " nor in " + folder + "../lib/vuk/";
            return false;
        }
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *error = std::string("cannot open a window: ") + (why != nullptr ? why : path.c_str());
        return false;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(handle, window_module_entry));
    const FrontEnd* front = entry != nullptr ? entry(sizeof(FrontEnd)) : nullptr;
    if (front == nullptr) {
        *error = "cannot open a window: " + path + " is not the window module of this build";
        dlclose(handle);
        return false;
    }
    // The module stays loaded to the end: SDL keeps threads and handlers.
    module = front;
    return true;
}

#else

bool load(std::string* error) {
    *error = "cannot open a window: this build has no window front end (it was built without SDL2)";
    return false;
}

#endif

bool proxy_open(const char* title, std::string* error) {
    return load(error) && module->open(title, error);
}

void proxy_close(bool final_exit) {
    if (module != nullptr) module->close(final_exit);
}

void proxy_pump(uint64_t now_us) {
    if (module != nullptr) module->pump(now_us);
}

bool proxy_key_held(int row, int column, uint64_t now_us) {
    return module != nullptr && module->key_held(row, column, now_us);
}

bool proxy_any_held(uint64_t now_us) {
    return module != nullptr && module->any_held(now_us);
}

void proxy_frame_shown() {
    if (module != nullptr) module->frame_shown();
}

void proxy_grey_mode_changed(bool on) {
    if (module != nullptr) module->grey_mode_changed(on);
}

void proxy_contrast_changed() {
    if (module != nullptr) module->contrast_changed();
}

void proxy_discard_input() {
    if (module != nullptr) module->discard_input();
}

void proxy_console_clear() {
    if (module != nullptr) module->console_clear();
}

void proxy_console_text(const char* text) {
    if (module != nullptr) module->console_text(text);
}

bool proxy_quit_requested() {
    return module != nullptr && module->quit_requested();
}

void proxy_emergency_restore() {
    if (module != nullptr && module->emergency_restore != nullptr) module->emergency_restore();
}

int proxy_picture_scale() {
    return module != nullptr && module->picture_scale != nullptr ? module->picture_scale() : 1;
}

bool proxy_paused() {
    return module != nullptr && module->paused != nullptr && module->paused();
}

void proxy_program_started(const char* title) {
    if (module != nullptr && module->program_started != nullptr) module->program_started(title);
}

bool proxy_record_requested() {
    return module != nullptr && module->record_requested != nullptr && module->record_requested();
}

void proxy_record_shown(int state) {
    if (module != nullptr && module->record_shown != nullptr) module->record_shown(state);
}

void proxy_waiting(const char* line) {
    if (module != nullptr && module->waiting != nullptr) module->waiting(line);
}

void proxy_test_key(int usage, bool ctrl, bool down) {
    if (module != nullptr && module->test_key != nullptr) module->test_key(usage, ctrl, down);
}

// A build with SDL2 opens a window by default where a display is named.
bool proxy_default_choice() {
#ifdef VUK_HAVE_SDL
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
#else
    return false;
#endif
}

// "cannot open a window on display :1 (reason)": the window was looked for
// (a display is named) and not had.
std::string proxy_gave_way(const std::string& error) {
    const std::string prefix = "cannot open a window: ";
    std::string reason = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
    const char* display = std::getenv("DISPLAY");
    std::string where =
        display != nullptr && display[0] != 0 ? std::string(" on display ") + display : "";
    return "cannot open a window" + where + " (" + reason + ")";
}

}  // namespace

const FrontEnd window_front_end = {
    .name = "window",
    .description = "the window",
    .default_choice = proxy_default_choice,
    .gave_way = proxy_gave_way,
    .open = proxy_open,
    .close = proxy_close,
    .pump = proxy_pump,
    .key_held = proxy_key_held,
    .any_held = proxy_any_held,
    .frame_shown = proxy_frame_shown,
    .grey_mode_changed = proxy_grey_mode_changed,
    .contrast_changed = proxy_contrast_changed,
    .discard_input = proxy_discard_input,
    .console_clear = proxy_console_clear,
    .console_text = proxy_console_text,
    .quit_requested = proxy_quit_requested,
    .emergency_restore = proxy_emergency_restore,
    .picture_scale = proxy_picture_scale,
    .paused = proxy_paused,
    .program_started = proxy_program_started,
    .record_requested = proxy_record_requested,
    .record_shown = proxy_record_shown,
    .waiting = proxy_waiting,
    .test_key = proxy_test_key,
};

void window_test_key(int usage, bool ctrl, bool down) {
    proxy_test_key(usage, ctrl, down);
}
