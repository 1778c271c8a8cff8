// The build's identity, made by the build (the browser edition has none).
#if __has_include("programs/build_identity.h")
#include "programs/build_identity.h"
#else
// The table at the end of the file uses this macro in its initialiser, so it needs a definition
// even when the build supplies no identity header.
#define VUK_BUILD_IDENTITY ""
#endif
#include "programs/system_programs.h"

#include "interp/exec.h"
#include "lang/reset.h"
#include "platform/machine.h"
#include "platform/reset.h"
#include "runner/vukrun.h"
#include "shell/menu.h"
#include "spredit/editor.h"

namespace {

// The names vukmenu, vukmenu1 and vukspred are also the strings that the main functions pass to
// host_main, so a rename has to be made in both places. Rows that stop after the help text leave
// the last two members at their defaults; only vukrun sets them.
const SystemProgram programs[] = {
    {"vukrun", vukrun_main, nullptr, "ZONE [RETURN-PROGRAM]",
     "The VUK interpreter: tokenizes the program in zone ZONE of the RAM image\n"
     "and runs it. When it has ended, RETURN-PROGRAM (VUKMENU.EXE, say) is started\n"
     "from the first of the drives L to Q that holds it. An error ends the run\n"
     "with a report on the text screen.\n",
     true, true},
    {"vukmenu", vukmenu_main, "shell", "",
     "The VUK shell: lists every program of the RAM image (a zone whose data\n"
     "begins with VUK:), six to a page. Up and Down choose, EXE starts the\n"
     "program and comes back here when it ends, F1 shows the credits, ESC ends.\n"},
    {"vukmenu1", vukmenu1_main, "shell", "",
     "The second build of the VUK shell: as vukmenu, but the program it starts\n"
     "does not come back to it, and it sets other contrast levels.\n"},
    {"vukspred", vukspred_main, "sprite editor", "",
     "The VUK sprite editor: paints an 8 x 8 (F1) or 16 x 16 (F2) sprite and saves\n"
     "it as bitmap source text into one of the six zones AVUKSPR1 to AVUKSPR6\n"
     "(F6, then F1 to F6; ESC leaves the box without saving). In the editor the\n"
     "arrow keys move, F1 to F5 pick white, light grey, dark grey, black or the\n"
     "mask, B paints, Y fills, + and - zoom, ESC goes back to the menu; F3 there\n"
     "ends. vuk get AVUKSPR1 shows a saved sprite.\n"},
};

}  // namespace

// The count comes from the array itself, so a new row is included without a change here.
const SystemProgramTable system_program_table = {
    programs, static_cast<int>(sizeof programs / sizeof programs[0]), system_state_reset,
    VUK_BUILD_IDENTITY};

// A module in these four layers that gains static state must be cleared through its layer's reset,
// or the next program in the same process would start with leftovers.
void system_state_reset() {
    platform_state_reset();
    lang_state_reset();
    interp_state_reset();
    spredit_state_reset();
}
