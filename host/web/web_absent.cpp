// What the browser edition leaves out: the terminal front end (a page has
// no terminal; the canvas is always chosen) and the bitmap commands of `vuk`
// (they read and write PNG files, and the page has no libpng). The window's
// own file builds there without SDL2, and its open always fails.
#ifdef __EMSCRIPTEN__

#include <string>

#include "host/core/front_end.h"
#include "tools/bitm_commands.h"
#include "tools/tool.h"

namespace {

bool term_open(const char*, std::string* error) {
    *error = "there is no terminal front end in the browser";
    return false;
}

}  // namespace

const FrontEnd term_front_end = {"term", term_open};

int tool_bitm_from_png(int, char**) {
    return tool_fail(TOOL_REFUSED, "bitm-from-png is not available in the browser");
}

int tool_bitm_to_png(int, char**) {
    return tool_fail(TOOL_REFUSED, "bitm-to-png is not available in the browser");
}

#endif
