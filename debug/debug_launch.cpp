#include "debug/debug_launch.h"

#include <cstdlib>
#include <cstring>

#include "debug/debug_cli.h"
#include "debug/debug_dap.h"
#include "debug/debug_reverse.h"
#include "debug/debugger.h"
#include "host/core/host.h"
#include "programs/system_programs.h"

namespace {

constexpr int programs_max = 8;

DebugLaunch chosen;
int (*vukrun_entry)(int argc, char** argv) = nullptr;
SystemProgram programs[programs_max];
SystemProgramTable table;

// vukrun with the debugger in front: the host has filled the machine hooks
// and caught its signals by now.
int debug_vukrun(int argc, char** argv) {
    debug_attach(chosen.dap ? debug_dap_ui() : debug_cli_ui(), chosen.lines_added);
    return vukrun_entry(argc, argv);
}

}  // namespace

void debug_launch(const DebugLaunch& launch) {
    chosen = launch;
    // The system's table, with vukrun's entry behind the debugger.
    int count = 0;
    for (int i = 0; i < system_program_table.count && count < programs_max; ++i) {
        programs[count] = system_program_table.programs[i];
        if (std::strcmp(programs[count].name, "vukrun") == 0) {
            vukrun_entry = programs[count].entry;
            programs[count].entry = debug_vukrun;
        }
        ++count;
    }
    table = {programs, count, system_program_table.reset_state};
    // A headless run can step back (its checkpoints are processes).
    const char* display = std::getenv("VUK_DISPLAY");
    reverse_prepare(display != nullptr && std::strcmp(display, "none") == 0);
    std::string name = "vukrun";
    std::string zone = launch.zone;
    char* argv[] = {name.data(), zone.data(), nullptr};
    std::exit(host_main(table, "vukrun", 2, argv));
}
