// The desktop's front ends, in the order a run that names none tries them:
// the window where a display is named, else the terminal, else headless.
// The browser edition has its own table (web/web_front_ends.cpp).
#include "host/core/private/host_state.h"
#include "host/core/window_module.h"
#include "host/term/term_front.h"

namespace {

const FrontEnd* const desktop_front_ends[] = {&window_front_end, &term_front_end};

}  // namespace

namespace host_state {

const FrontEndTable front_end_table = {
    .front_ends = desktop_front_ends,
    .count = sizeof desktop_front_ends / sizeof desktop_front_ends[0],
    .where = "",
};

}  // namespace host_state
