/*
 * Takes `--no-wait` out of a command's arguments and records it twice: in the image's wait rule,
 * and in a flag that can be asked for later.
 */
#include "tools/wait_option.h"

#include <cstring>

#include "host/image/ram_image.h"

namespace {

bool no_wait = false;

}  // namespace

bool tool_no_wait() {
    return no_wait;
}

std::vector<char*> tool_wait_option(int argc, char** argv) {
    std::vector<char*> rest;
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        if (!options_end && std::strcmp(argv[i], "--no-wait") == 0) {
            ram_image_set_wait(false);
            no_wait = true;
            continue;
        }
        // The "--" itself stays in the result, and a `--no-wait` after it is kept as a plain word.
        if (std::strcmp(argv[i], "--") == 0) options_end = true;
        rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    return rest;
}
