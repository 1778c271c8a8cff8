// vukspred: the sprite editor.
#include "host/core/host.h"
#include "platform/machine.h"
#include "spredit/editor.h"

// Starts the host, runs the editor until its menu is left, then exits.
int main(int argc, char** argv) {
    host_start("vukspred", argc, argv);
    spredit_run();
    machine_exit(0);
}
