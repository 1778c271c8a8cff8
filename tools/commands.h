// The subcommands of `vuk`: one table, the source of the dispatch and of
// every help text.
//
// To add a command (`vuk keys`, `vuk run`, `vuk import-examples`, ...):
// write its handler in a file of its own in tools/ (int NAME(int argc,
// char** argv), given the arguments after the command's name, returning the
// exit status; see tools/tool.h for the shared helpers), declare it in that
// file's header, and add one row to `tool_commands` in tools/commands.cpp.
// `vuk help`, `vuk help NAME` and `vuk NAME --help` then know it.
#pragma once

#include <cstdio>

struct ToolCommand {
    const char* name = nullptr;
    int (*run)(int argc, char** argv) = nullptr;
    const char* usage = "";    // the arguments, as shown after "vuk NAME"
    const char* summary = "";  // one line for the command list
    const char* details = "";  // more lines for `vuk help NAME`, may be empty
};

extern const ToolCommand tool_commands[];
extern const int tool_command_count;

// The row of that name, or null.
const ToolCommand* tool_command_find(const char* name);

void tool_print_help(FILE* out);
void tool_print_command_help(const ToolCommand& command, FILE* out);

// The whole tool: global options, then the command named by argv[1].
int tool_main(int argc, char** argv);
