// The programs of one executable: --help and --version, then the first
// program and the chain of the system's programs it starts in this process.
#include <cstdio>
#include <cstring>

#include "host/core/host.h"
#include "host/core/private/host_state.h"
#include "platform/machine.h"

#ifndef VUK_VERSION
#define VUK_VERSION "0.1.0"
#endif

namespace {

constexpr const char* settings_help =
    "Settings come from the environment (docs/desktop.md has them all):\n"
    "  VUK_RAM          the RAM image (else $XDG_DATA_HOME/vuk/ram.img)\n"
    "  VUK_DISPLAY      window, term or none (headless)\n"
    "  VUK_KEYS         a key script to play\n"
    "  VUK_PALETTE      grey or lcd\n"
    "  VUK_SCREEN_TEXT, VUK_SCREEN_PNG, VUK_FRAMES, VUK_GIF   captures\n"
    "  VUK_TIMEOUT_MS, VUK_SEED   the time limit and the random seed headless\n"
    "  VUK_DRIVE_L .. VUK_DRIVE_Q the folders the programs start each other from\n"
    "  VUK_ERROR_STATUS 1: an error report ends vukrun with status 4\n"
    "\n"
    "In the window and the terminal F10 shows the keys.\n"
    "Exit status: 0 the program ended (an error report too, unless\n"
    "VUK_ERROR_STATUS=1), 2 a bad setting, key script or RAM image, 3 the time\n"
    "limit of a headless run, 5 the RAM image cannot be locked to be written\n"
    "back.\n";

bool asks(int argc, char** argv, const char* option) {
    return argc == 2 && std::strcmp(argv[1], option) == 0;
}

}  // namespace

void host_print_help(const SystemProgram& program, FILE* out) {
    std::fprintf(out, "usage: %s%s%s\n\n%s\n%s", program.name, program.usage[0] != 0 ? " " : "",
                 program.usage, program.help, settings_help);
}

int host_main(const SystemProgramTable& table, const char* name, int argc, char** argv) {
    const SystemProgram* program = program_table_find(table, name);
    if (program == nullptr) return 1;
    if (asks(argc, argv, "--help")) {
        host_print_help(*program, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (asks(argc, argv, "--version")) {
        std::printf("%s %s\n", program->name, VUK_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    host_start(name, argc, argv);
    machine_exit(program->entry(argc, argv));
}
