// The entry of vukrun: the zones of a run, the banner, tokenize-then-run,
// and the start of the return program.
#pragma once

// Runs the program named by argv[1] and, when argv[2] is given, starts that
// program from drives L to Q afterwards. Returns when vukrun should end with
// status 0; every error ends the process through the error report.
//
// The save zone always holds the 33 slots: an existing one that is smaller
// grows first (else "Out of RAM memory"). A save zone name that is the
// source's own or "~VUKTMP~" gives a run without save zone (READ gives 0,
// WRTE keeps nothing). A "~VUKTMP~" smaller than the source after the
// store refused to replace it is "Out of RAM memory".
void vukrun(int argc, const char* const* argv);

// The entry of vukrun: vukrun(argc, argv), then status 0.
int vukrun_main(int argc, char** argv);

// "~" and the first seven characters of the source zone name.
void save_zone_name(const char* source, char* name);  // name: 9 bytes
