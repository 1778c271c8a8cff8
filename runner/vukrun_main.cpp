// vukrun ZONE [RETURN-PROGRAM]
#include "host/core/host.h"
#include "platform/machine.h"
#include "runner/vukrun.h"

int main(int argc, char** argv) {
    host_start("vukrun", argc, argv);
    vukrun(argc, argv);
    machine_exit(0);
}
