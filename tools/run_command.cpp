/*
 * Stores a source file as a zone and then replaces its own process with vukrun on that zone.
 * Besides the program and zone names, vukrun gets its settings through environment variables, so
 * they are set before execv. A refusal while reading, checking or storing ends the command before
 * anything starts. The key map command just prints and returns.
 */
#include "tools/run_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/input/key_map.h"
#include "host/source/source_file.h"
#include "tools/replay_command.h"
#include "tools/tool.h"
#include "tools/wait_option.h"
#include "tools/watch_command.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

std::string run_zone_name(const std::string& path) {
    return zone_name_for_file(path);
}

int run_source_lines_added(const std::string& text) {
    return source_file_lines_added(text);
}

std::string run_source_text(const std::string& text) {
    return source_file_text(text);
}

int tool_run(int argc, char** argv) {
    // Has to run before the parse below, which accepts no option but --strict; it also sets the
    // recording variables that the started program inherits.
    if (!tool_record_options(&argc, argv)) return TOOL_REFUSED;
    if (tool_watch_asked(argc, argv)) return tool_run_watch(argc, argv);
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {"--strict"}, &args)) return TOOL_REFUSED;
    if (args.words.size() != 1)
        return tool_fail(TOOL_REFUSED, "usage: vuk run FILE [--strict] [--watch] [--record REC [--with-image]]");
    const std::string& file = args.words[0];
    std::string name = run_zone_name(file);
    if (name.empty()) {
        return tool_fail(TOOL_REFUSED, "%s gives no zone name", tool_file_label(file).c_str());
    }
    if (!tool_name_ok(name)) return TOOL_REFUSED;
    std::string text;
    bool over = false;
    // Reads up to twice the zone limit because folding line ends can make the stored text shorter
    // than the file; the limit itself is tested on the result.
    if (!tool_read_input(file, 2 * zone_data_max_bytes, &text, &over)) return TOOL_REFUSED;
    std::string source = run_source_text(text);
    if (over || source.size() > zone_data_max_bytes) {
        return tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes",
                         tool_file_label(file).c_str(), zone_data_max_bytes);
    }
    int status = tool_store_zone(name, source);
    if (status != TOOL_DONE) return status;
    // The diagnostic of an error names the file and counts its own lines.
    std::string described =
        name + ":" + std::to_string(run_source_lines_added(text)) + ":" + tool_file_label(file);
    // The count is taken from the raw text, since the stored one already has its VUK: line. A
    // game.vuk without that line gives GAME:1:game.vuk.
    setenv("VUK_SOURCE", described.c_str(), 1);
    if (args.options.count("--strict") != 0) setenv("VUK_ERROR_STATUS", "1", 1);
    // The image may be taken by another program before vukrun has it.
    if (tool_no_wait()) setenv("VUK_NO_WAIT", "1", 1);
    std::string program = tool_vukrun_path();
    // A successful execv drops unwritten stdio buffers, so they go out first; it returns only on
    // failure.
    std::fflush(nullptr);
    char* const run_argv[] = {program.data(), name.data(), nullptr};
    execv(program.c_str(), run_argv);
    return tool_fail(TOOL_REFUSED, "cannot start %s", program.c_str());
}

int tool_keys(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (!args.words.empty()) return tool_fail(TOOL_REFUSED, "usage: vuk keys");
    key_map_print(stdout);
    return TOOL_DONE;
}
