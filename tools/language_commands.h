// `vuk commands [KEYWORD]`: the commands of the VUK language, listed from
// the language's own command list (lang/commands.h).
#pragma once

#include <cstdio>

int tool_language_commands(int argc, char** argv);  // commands [KEYWORD]

// The list: a legend of the parameter names, then one line a command, its
// synopsis and its summary.
void language_commands_print(FILE* out);
