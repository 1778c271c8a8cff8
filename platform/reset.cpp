/*
 * Delegates the whole reset to four parts in turn, keeping no state of its own.
 */
#include "platform/reset.h"

#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/zone.h"

void platform_state_reset() {
    display_reset();
    hooks_reset();
    zone_store_reset();
    machine_reset();
}
