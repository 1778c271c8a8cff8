// vukmenu and vukmenu1: the program shell, built twice from this file.
#include "host/core/host.h"
#include "platform/machine.h"
#include "shell/menu.h"

int main(int argc, char** argv) {
#ifdef VUK_MENU1
    host_start("vukmenu1", argc, argv);
    shell_run(shell_build_menu1);
#else
    host_start("vukmenu", argc, argv);
    shell_run(shell_build_menu);
#endif
    machine_exit(0);
}
