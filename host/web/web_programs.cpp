/*
 * Looks a program up by its exact name in a fixed table and hands back the table's own entry,
 * which stays valid for the life of the module. The entry's run functions give shells,
 * interpreter, editor and tool one common signature. The tool's wrapper also filters its command
 * before passing it on.
 */
#include "host/web/web_programs.h"

#ifdef __EMSCRIPTEN__

#include <cstring>

#include "runner/vukrun.h"
#include "shell/menu.h"
#include "spredit/editor.h"
#include "tools/commands.h"
#include "tools/tool.h"

namespace {

int run_vukrun(int argc, char** argv) {
    vukrun(argc, argv);
    return 0;
}

int run_vukmenu(int, char**) {
    shell_run(shell_build_menu);
    return 0;
}

int run_vukmenu1(int, char**) {
    shell_run(shell_build_menu1);
    return 0;
}

int run_vukspred(int, char**) {
    spredit_run();
    return 0;
}

// The page needs the zone commands only; commands that would start a
// program or look for the executable's own folder have no meaning here.
int run_tool(int argc, char** argv) {
    static const char* const allowed[] = {"init", "ls", "put", "get", "rm", "import-examples"};
    bool known = false;
    if (argc >= 2) {
        for (const char* name : allowed) known = known || std::strcmp(argv[1], name) == 0;
    }
    // Without a folder argument the command would need the executable's own folder, so "vuk
    // import-examples" (argc 2) is refused and "vuk import-examples DIR" (argc 3) goes through.
    if (argc >= 2 && std::strcmp(argv[1], "import-examples") == 0 && argc < 3) known = false;
    if (!known) {
        return tool_fail(TOOL_REFUSED, "'%s' is not available in the browser",
                         argc >= 2 ? argv[1] : "");
    }
    return tool_main(argc, argv);
}

const WebProgram programs[] = {
    {"vukmenu", run_vukmenu, true}, {"vukmenu1", run_vukmenu1, true},
    {"vukrun", run_vukrun, true},   {"vukspred", run_vukspred, true},
    {"vuk", run_tool, false},
};

}  // namespace

const WebProgram* web_program_find(const char* name) {
    if (name == nullptr) return nullptr;
    for (const WebProgram& program : programs) {
        if (std::strcmp(program.name, name) == 0) return &program;
    }
    return nullptr;
}

#endif
