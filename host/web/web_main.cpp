// The browser edition's module: one entry for every program it holds, the
// system's programs (programs/system_programs.h) and the zone commands of
// `vuk` that the page uses. The page starts each program as a fresh
// instance of the module, named by argv[0] (thisProgram), as the desktop
// starts an executable.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/core/host.h"
#include "programs/system_programs.h"
#include "tools/examples_command.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"

namespace {

struct ToolCommandEntry {
    const char* name = "";
    int (*run)(int argc, char** argv) = nullptr;
};

// The page imports and exports through these; the tool's other commands
// would start a program or look for the executable's own folder, which a
// page has not.
constexpr ToolCommandEntry page_tool_commands[] = {
    {"init", tool_init}, {"ls", tool_ls}, {"put", tool_put},
    {"get", tool_get},   {"rm", tool_rm}, {"import-examples", tool_import_examples},
};

int run_tool(int argc, char** argv) {
    const char* name = argc >= 2 ? argv[1] : "";
    // import-examples only from a folder given: its default is found
    // beside the executable.
    bool folder_given = argc >= 3 && argv[2][0] != '-';
    for (const ToolCommandEntry& command : page_tool_commands) {
        if (std::strcmp(command.name, name) != 0) continue;
        if (std::strcmp(name, "import-examples") == 0 && !folder_given) break;
        return command.run(argc - 2, argv + 2);
    }
    return tool_fail(TOOL_REFUSED, "'%s' is not available in the browser", name);
}

}  // namespace

int main(int argc, char** argv) {
    // Emscripten starts with the umask 0777, which would leave the image
    // written back unreadable; a desktop's usual mask instead.
    umask(022);
    const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    if (std::strcmp(name, "vuk") == 0) return run_tool(argc, argv);
    if (program_table_find(system_program_table, name) == nullptr) {
        std::fprintf(stderr, "vuk: no program '%s' in the browser edition\n", name);
        return 127;
    }
    return host_main(system_program_table, name, argc, argv);
}
