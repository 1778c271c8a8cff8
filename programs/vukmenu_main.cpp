// vukmenu and vukmenu1: the program shell, built twice from this file.
#include "host/core/host.h"
#include "programs/system_programs.h"

int main(int argc, char** argv) {
#ifdef VUK_MENU1
    return host_main(system_program_table, "vukmenu1", argc, argv);
#else
    return host_main(system_program_table, "vukmenu", argc, argv);
#endif
}
