/*
 * Decides whether `vuk run` should watch, then turns its arguments into environment variables and
 * a zone name and replaces this process with vukrun. The checks come first and print their reason.
 * After a successful execv nothing here runs again, so whatever vukrun needs must be set before
 * it.
 */
#include "tools/watch_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/tool.h"
#include "tools/wait_option.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

// The watch lives in the vukrun it starts (VUK_WATCH, host/core/watch.cpp):
// one process for every run, so the window stays open from one to the next.

bool tool_watch_asked(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        // Words after "--" are plain arguments, so `-- --watch` does not ask for the watch.
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--watch") == 0) return true;
    }
    return false;
}

int tool_run_watch(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {"--watch", "--strict"}, &args)) return TOOL_REFUSED;
    if (args.words.size() != 1 || args.words[0] == "-") {
        return tool_fail(TOOL_REFUSED, "usage: vuk run --watch FILE [--strict]");
    }
    std::string file = args.words[0];
    std::string zone = zone_name_for_file(file);
    if (zone.empty()) return tool_fail(TOOL_REFUSED, "%s gives no zone name", file.c_str());
    if (!tool_name_ok(zone)) return TOOL_REFUSED;
    if (args.options.count("--strict") != 0) setenv("VUK_ERROR_STATUS", "1", 1);
    if (tool_no_wait()) setenv("VUK_NO_WAIT", "1", 1);
    setenv("VUK_WATCH", file.c_str(), 1);
    tool_fail(TOOL_DONE, "watching %s: each save runs %s again (Ctrl+C ends the watch)",
              file.c_str(), zone.c_str());
    std::string program = tool_vukrun_path();
    // execv discards unwritten stdio buffers, so they are flushed first.
    std::fflush(nullptr);
    char* const run_argv[] = {program.data(), zone.data(), nullptr};
    execv(program.c_str(), run_argv);
    // Reached only when execv fails.
    return tool_fail(TOOL_REFUSED, "cannot start %s: %s", program.c_str(), std::strerror(errno));
}
