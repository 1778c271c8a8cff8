// `vuk run --watch FILE`: run the program, and every time FILE is saved end
// the run the way the break key does (save slots and image written back),
// store the new text and run it again. Ctrl+C ends the watch.
//
// The run is a child `vukrun` process; the break key is pressed in it by
// SIGUSR1, and one that does not end soon after (an error report waiting
// for its answer) is ended by SIGTERM, which writes its image back too.
#pragma once

// Whether the arguments of `vuk run` ask for the watch.
bool tool_watch_asked(int argc, char** argv);

int tool_run_watch(int argc, char** argv);  // run --watch FILE [--strict]
