// vukspred: the sprite editor.
#include "host/core/host.h"
#include "programs/system_programs.h"

int main(int argc, char** argv) {
    return host_main(system_program_table, "vukspred", argc, argv);
}
