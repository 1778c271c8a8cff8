// Putting the whole library back as a fresh process has it, for a host that
// runs one program after another in its own process. Above every other part
// of the library, which it names.
#pragma once

// Every value the library keeps between calls back to where a fresh process
// starts: interrupt vectors empty, no tick running, the display, the stop
// flag and the saved handlers reset, the zone directory paragraph to be read
// again. machine_ram and the hooks are left as they are.
void platform_state_reset();
