// The browser edition has no files of the desktop to watch: VUK_WATCH is
// never set there, and these stand in for host/core/watch.cpp.
#ifdef __EMSCRIPTEN__

#include <cstdlib>
#include <string>

#include "host/core/private/host_state.h"

namespace host_state {

bool watch_prepare(const SystemProgram&, int, char**) {
    return false;
}

void watch_start() {}

bool watch_active() {
    return false;
}

void watch_safe_point() {}

void watch_run_ended() {
    std::abort();
}

bool watch_next_run(const std::string&) {
    return true;
}

}  // namespace host_state

#endif
