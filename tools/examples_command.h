// `vuk import-examples [FOLDER] [--force]`: put every FOLDER/*.vuk into the
// RAM image, each in the zone `vuk run` would run it from (game.vuk ->
// GAME), with the same "VUK:" line and line-end folding.
//
// A zone that already holds the same program (line ends aside, since a run
// turns them into CR) is left alone; one that holds other text is replaced
// only with --force, so a program of the user's own that happens to share
// an example's name is never overwritten by surprise. Files whose zone name
// the tool refuses, two files that would share a zone, and files too large
// for a zone are reported and skipped; the others are still imported, and
// the exit status is then 1.
#pragma once

#include <string>

// The folder read without an argument: the installed examples beside the
// executable (BIN/../share/vuk/examples), else the source tree's examples/;
// empty when neither is a folder.
std::string examples_default_folder();

int tool_import_examples(int argc, char** argv);  // import-examples [FOLDER] [--force]
