// The `vuk` companion tool; see tools/commands.h for its commands.
#include "tools/commands.h"
#include "tools/tool.h"

int main(int argc, char** argv) {
    tool_ignore_file_size_signal();
    return tool_finish(tool_main(argc, argv));
}
