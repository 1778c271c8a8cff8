// The browser edition's one front end, the canvas, in place of the
// desktop's table (host/core/front_ends.cpp): a page has no terminal and no
// window.
#include "host/core/private/host_state.h"
#include "host/web/canvas_front.h"

namespace {

const FrontEnd* const page_front_ends[] = {&canvas_front_end};

}  // namespace

namespace host_state {

const FrontEndTable front_end_table = {
    .front_ends = page_front_ends,
    .count = 1,
    .where = " in the browser",
};

}  // namespace host_state
