/*
 * Prepares a VUK program for the debugger and hands it over, either from the command line or at
 * the request of an editor. tool_debug reads the options and then takes one of two ways: it
 * prepares the named program itself, or debug_adapter waits for a launch request that names it.
 * Both ways meet in prepare, which stores a file in its zone or accepts a zone name and passes the
 * settings on through environment variables. Only when prepare gives TOOL_DONE is debug_launch
 * called.
 */
#include "tools/debug_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debug/debug_dap.h"
#include "debug/debug_launch.h"
#include "platform/zone.h"
#include "tools/run_command.h"
#include "tools/tool.h"
#include "tools/wait_option.h"
#include "tools/zone_commands.h"

namespace {

// Spells out both forms of the command in full, because the messages below print it as it stands,
// without the "usage: vuk" that the help printer adds.
constexpr const char* usage =
    "usage: vuk debug FILE|ZONE [--window|--term|--headless] [--keys SCRIPT] | vuk debug --dap";

// stat follows symbolic links, so a link to a regular file counts. A folder, a pipe or a missing
// path does not, and prepare then takes the word for a zone name.
bool is_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The program the session runs: a file stored as vuk run stores it, or a
// program zone; the settings of its run. An error after a message.
int prepare(const std::string& given, const std::string& chosen_display, const std::string& keys,
            DebugLaunch* launch) {
    // A file wins over a zone of the same name.
    if (is_file(given)) {
        launch->zone = run_zone_name(given);
        if (launch->zone.empty()) {
            return tool_fail(TOOL_REFUSED, "%s gives no zone name", tool_file_label(given).c_str());
        }
        if (!tool_name_ok(launch->zone)) return TOOL_REFUSED;
        std::string text;
        bool over = false;
        // Up to twice the zone's size is read because the conversion can shrink the text: CR LF
        // pairs become one LF. The size limit is therefore tested on the converted text.
        if (!tool_read_input(given, 2 * zone_data_max_bytes, &text, &over)) return TOOL_REFUSED;
        std::string source = run_source_text(text);
        if (over || source.size() > zone_data_max_bytes) {
            return tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes",
                             tool_file_label(given).c_str(), zone_data_max_bytes);
        }
        int status = tool_store_zone(launch->zone, source);
        if (status != TOOL_DONE) return status;
        launch->lines_added = run_source_lines_added(text);
        // For zone GAME with one line put in front this gives "GAME:1:" and then the file's label.
        std::string described =
            launch->zone + ":" + std::to_string(launch->lines_added) + ":" + tool_file_label(given);
        setenv("VUK_SOURCE", described.c_str(), 1);
    } else {
        if (!tool_name_ok(given)) return TOOL_REFUSED;
        launch->zone = given;
        // A value inherited from the environment would tie this zone to an unrelated file.
        unsetenv("VUK_SOURCE");
    }
    // The terminal is the debugger's: the picture goes to a window or
    // nowhere unless asked for.
    std::string display = chosen_display.empty() ? "none" : chosen_display;
    // The 1 replaces an inherited value, so a VUK_DISPLAY set in the shell does not count here.
    setenv("VUK_DISPLAY", display.c_str(), 1);
    if (!keys.empty()) setenv("VUK_KEYS", keys.c_str(), 1);
    if (tool_no_wait()) setenv("VUK_NO_WAIT", "1", 1);
    // A run under the debugger is neither recorded nor watched.
    for (const char* name : {"VUK_RECORD", "VUK_REPLAY", "VUK_WATCH"}) unsetenv(name);
    return TOOL_DONE;
}

// The adapter: the program and its settings come with the launch request.
int debug_adapter() {
    DapLaunch request;
    if (!debug_dap_await_launch(&request)) return TOOL_DONE;
    // Editors say headless where the environment variable wants none. An empty display passes the
    // test below and becomes none in prepare.
    std::string display = request.display == "headless" ? "none" : request.display;
    if (display != "" && display != "none" && display != "window" && display != "term") {
        debug_dap_launch_answer(false, "display is window, term or headless, not " + display);
        return TOOL_REFUSED;
    }
    if (request.program.empty()) {
        debug_dap_launch_answer(false, "launch needs the program: a VUK file or a program zone");
        return TOOL_REFUSED;
    }
    DebugLaunch launch;
    launch.dap = true;
    // Its messages go to standard error, which is not the protocol's.
    int status = prepare(request.program, display, request.keys, &launch);
    if (status != TOOL_DONE) {
        debug_dap_launch_answer(false, "cannot run " + request.program +
                                           " (the reason is on "
                                           "the adapter's standard error)");
        return status;
    }
    debug_dap_launch_answer(true, "");
    // With a null pointer fflush writes out all open output streams, so nothing is left in a
    // buffer when debug_launch takes over.
    std::fflush(nullptr);
    debug_launch(launch);
}

}  // namespace

int tool_debug(int argc, char** argv) {
    std::vector<std::string> words;
    std::string display;
    std::string keys;
    bool adapter = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--window" || arg == "--term" || arg == "--headless") {
            // Cutting two characters turns "--term" into "term". Repeating an option is allowed;
            // two different ones are refused.
            std::string chosen = arg == "--headless" ? "none" : arg.substr(2);
            if (!display.empty() && display != chosen) {
                return tool_fail(TOOL_REFUSED, "give one of --window, --term and --headless");
            }
            display = chosen;
        } else if (arg == "--keys") {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                return tool_fail(TOOL_REFUSED, "--keys needs the key script");
            }
            keys = argv[++i];
        } else if (arg == "--dap") {
            adapter = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is not an option and is kept as a word.
            return tool_fail(TOOL_REFUSED, "unknown option %s; %s", arg.c_str(), usage);
        } else {
            words.push_back(arg);
        }
    }
    // Tested after the loop, so --dap excludes the other arguments whichever comes first.
    if (adapter) {
        if (!words.empty() || !display.empty() || !keys.empty()) {
            return tool_fail(TOOL_REFUSED, "--dap takes the program with the launch request; %s",
                             usage);
        }
        return debug_adapter();
    }
    if (words.size() != 1) return tool_fail(TOOL_REFUSED, "%s", usage);
    DebugLaunch launch;
    int status = prepare(words[0], display, keys, &launch);
    if (status != TOOL_DONE) return status;
    std::fflush(nullptr);
    debug_launch(launch);
}
