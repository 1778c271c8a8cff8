// `--no-wait`, taken by every command: a command that would have to wait
// for a program holding the RAM image gives up at once with TOOL_BUSY (6).
// Readers (ls, get) never wait, so it changes nothing for them.
#pragma once

#include <vector>

// The arguments without the `--no-wait` words before any "--" (the vector
// ends with a null entry, as argv does); sets the image's wait rule.
std::vector<char*> tool_wait_option(int argc, char** argv);

// Whether `--no-wait` was given: `vuk run` hands it on to vukrun
// (VUK_NO_WAIT=1), which then gives up the same way at its start.
bool tool_no_wait();
