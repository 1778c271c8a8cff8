// The host's parts that a page does differently, in place of
// host/core/signals.cpp: there are no signals (a program is ended from the
// page through the front end's quit request, as closing the window ends
// it, and no signal presses the break key), and the page may ask for the
// image to be written back while a program runs (when the page is hidden or
// closed, or before it hands the image out).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include "host/core/private/host_state.h"
#include "host/image/ram_image.h"

namespace host_state {

volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t break_requested = 0;
volatile sig_atomic_t signals_caught = 0;

void catch_signals() {}

void ignore_write_signals() {}

}  // namespace host_state

// Writes the RAM image back now, as the program would at its end; 1 when
// written, 0 when this instance holds no image (or the write failed).
extern "C" EMSCRIPTEN_KEEPALIVE int web_checkpoint() {
    if (!host_state::host.image_held) return 0;
    return ram_image_save() ? 1 : 0;
}

#endif
