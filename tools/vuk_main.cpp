// The `vuk` companion tool; see tools/commands.h for its commands.
#include "tools/commands.h"

int main(int argc, char** argv) {
    return tool_main(argc, argv);
}
