// The host's settings from the environment: numbers, the front end and the
// palette. A bad setting refuses the start (one line, exit status 2).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/core/private/host_state.h"
#include "host/image/ram_image.h"
#include "host/screen/shade.h"
#include "host/term/term_picture.h"
#include "host/text/printable.h"

namespace host_state {

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

[[noreturn]] void refuse(const std::string& reason) {
    refuse_with(2, reason);
}

[[noreturn]] void refuse_with(int status, const std::string& reason) {
    std::fprintf(stderr, "vuk: %s\n", text_printable(reason).c_str());
    // Nothing has run: the image (when loaded) is left as it is, and the
    // exit handler has nothing to write back or report.
    ram_image_unlock();
    host.image_held = false;
    std::fflush(stdout);
    std::exit(status);
}

uint64_t env_number(const char* name, uint64_t fallback, uint64_t max) {
    std::string text = env_text(name);
    if (text.empty()) return fallback;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > max / 10)
            refuse(std::string(name) + ": bad number '" + text + "'");
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max) refuse(std::string(name) + ": bad number '" + text + "'");
    return value;
}

const FrontEnd* choose_front_end(bool* explicit_choice) {
    std::string display = env_text("VUK_DISPLAY");
    *explicit_choice = !display.empty();
#ifdef __EMSCRIPTEN__
    // In a page the canvas is the front end (isatty is always true there,
    // and there is no terminal and no window).
    if (display == "none") return nullptr;
    if (display.empty() || display == "canvas") return &canvas_front_end;
    refuse("VUK_DISPLAY: unknown front end '" + display + "' in the browser (canvas or none)");
#endif
    if (display == "none") return nullptr;
    if (display == "term") return &term_front_end;
    if (display == "window") return &window_front_end;
    if (!display.empty())
        refuse("VUK_DISPLAY: unknown front end '" + display + "' (window, term or none)");
#ifdef VUK_HAVE_SDL
    if (!env_text("DISPLAY").empty() || !env_text("WAYLAND_DISPLAY").empty())
        return &window_front_end;
#endif
    if (isatty(0) && isatty(1)) return &term_front_end;
    return nullptr;
}

bool read_byte_loop_choice() {
    std::string choice = env_text("VUK_INTERP");
    if (choice.empty() || choice == "decoded") return false;
    if (choice == "bytes") return true;
    refuse("VUK_INTERP: unknown interpreter '" + choice + "' (decoded or bytes)");
}

void read_palette() {
    std::string name = env_text("VUK_PALETTE");
    if (name.empty()) return;
    ShadePalette palette = SHADE_GREY;
    if (!shade_palette_parse(name.c_str(), &palette)) {
        refuse("VUK_PALETTE: unknown palette '" + name + "' (grey or lcd)");
    }
    shade_palette_set(palette);
}

void read_term_picture() {
    std::string name = env_text("VUK_TERM_PICTURE");
    TermPicture picture = PICTURE_BEST;
    if (!term_picture_parse(name.c_str(), &picture)) {
        refuse("VUK_TERM_PICTURE: unknown picture '" + name +
               "' (kitty, sixel, half, quadrant or sextant)");
    }
}

}  // namespace host_state
