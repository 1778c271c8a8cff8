// `vuk run --watch FILE`: run the program, and every time FILE is saved end
// the run the way the break key does (save slots and image written back),
// store the new text and run it again. Ctrl+C ends the watch.
//
// The runs are one `vukrun` process started with VUK_WATCH set, which ends
// each run itself (host/core/watch.cpp).
#pragma once

// Whether the arguments of `vuk run` ask for the watch.
bool tool_watch_asked(int argc, char** argv);

int tool_run_watch(int argc, char** argv);  // run --watch FILE [--strict]
