// What the browser edition leaves out: the terminal front end (a page has
// no terminal; the canvas is always chosen). The window's own file builds
// there without SDL2, and its open always fails.
#ifdef __EMSCRIPTEN__

#include <string>

#include "host/front/front_end.h"

namespace {

bool term_open(const char*, std::string* error) {
    *error = "there is no terminal front end in the browser";
    return false;
}

}  // namespace

const FrontEnd term_front_end = {"term", term_open};

#endif
