// The shell's menu: selection moves, the credits scroller and one pass of
// the menu loop.
#pragma once

#include <cstdint>

#include "shell/program_list.h"

constexpr int menu_rows = 6;
constexpr int credits_lines = 48;
constexpr int16_t credits_start = 20;
constexpr int16_t credits_end = -366;

struct MenuState {
    int16_t page = 0;
    int16_t selection = 0;  // row 0..5 on the page
    uint8_t credits_shown = 0;
    uint8_t f1_latch = 0;
    int16_t credits_position = credits_start;
};

// The two builds differ only in the command they start.
struct ShellBuild {
    const char* command_format;  // "%c:\\VUKRUN.EXE %s [VUKMENU.EXE]"
    bool other_contrast;         // the second build's contrast levels
};

extern const ShellBuild shell_build_menu;
extern const ShellBuild shell_build_menu1;

extern const char* const credits_text[credits_lines];
extern const uint8_t* const shell_background;  // a 3072-byte picture

void menu_move_up(MenuState* state);
void menu_move_down(MenuState* state, int16_t count);
// F1 held or not in this pass: toggles the credits once per press.
void menu_f1(MenuState* state, bool held);
// One step of the credits position: 20 down to -366, then 20 again.
void menu_credits_step(MenuState* state);

void menu_draw(const MenuState& state, const ProgramList& list);

// Runs the shell; returns only to exit with status 0.
void shell_run(const ShellBuild& build);

// The entries of vukmenu and vukmenu1: the shell of that build, then
// status 0.
int vukmenu_main(int argc, char** argv);
int vukmenu1_main(int argc, char** argv);
