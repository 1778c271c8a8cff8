#include "shell/menu.h"

#include <cstdio>

#include "platform/display.h"
#include "platform/draw.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "runner/command_line.h"

const ShellBuild shell_build_menu = {"%c:\\VUKRUN.EXE %s VUKMENU.EXE", false};
const ShellBuild shell_build_menu1 = {"%c:\\VUKRUN.EXE %s", true};

namespace {

constexpr int32_t menu_pass_delay = 15;

// The menu's keys, for the help over the picture.
constexpr ProgramKey menu_keys[] = {
    program_key(KEY_UP, "bar up"),          program_key(KEY_DOWN, "bar down"),
    program_key(KEY_EXE, "start program"),  program_key(KEY_F1, "credits"),
    program_key(KEY_ESC, "leave the menu"),
};

bool held(KeyPosition key) {
    return key_test(key.row, key.column) != 0;
}

// Leaves grey mode and gives the interrupts back, as before every exit.
void display_close() {
    grey_mode(0);
    system_interrupts_enable(1);
}

[[noreturn]] void no_program_screen() {
    display_close();
    machine_console_clear();
    machine_console_write("ERROR\n\n");
    machine_console_write("There isn't any VUK\nfile!\n\nPress F1 to exit");
    key_wait_code(11);
    machine_exit(0);
}

void draw_background(MenuState* state) {
    if (state->credits_shown == 0) {
        screen_load(shell_background);
        return;
    }
    screen_clear();
    for (int i = 0; i < credits_lines; ++i) {
        int y = 9 * i + state->credits_position;
        if (y > 0 && y < 63) text_draw(50, static_cast<int16_t>(y), credits_text[i], 3, font_shell);
    }
    menu_credits_step(state);
}

// Hands the build's command to exec_command_line for drives L to Q; returns
// when none of them started. An entry whose name cannot travel as one word
// is not started at all, and the menu stays as it was.
void start_program(const ShellBuild& build, const ProgramList& list, const MenuState& state) {
    const ZoneDesc& entry = list.entries[menu_rows * state.page + state.selection];
    if (!program_startable(entry)) return;
    // The store back from the others first, once for every drive tried: a
    // program is not started on an image that cannot be taken back (the
    // reason is said), and the menu goes on once EXE is let go, so that one
    // press makes one try.
    if (!machine_store_claim()) {
        while (held(KEY_EXE)) {
        }
        return;
    }
    key_buffer_discard();
    display_close();
    for (char drive = 'L'; drive <= 'Q'; ++drive) {
        char command[command_line_max_chars + 1];
        std::snprintf(command, sizeof command, build.command_format, drive, entry.name);
        exec_command_line(command);
    }
    // No drive could start it: the menu waits for keys again.
    machine_store_release();
}

}  // namespace

void menu_move_up(MenuState* state) {
    --state->selection;
    if (state->selection < 0) {
        --state->page;
        state->selection = 5;
        if (state->page < 0) {
            state->page = 0;
            state->selection = 0;
        }
    }
}

void menu_move_down(MenuState* state, int16_t count) {
    ++state->selection;
    if (menu_rows * state->page + state->selection >= count) --state->selection;
    if (state->selection >= menu_rows) {
        ++state->page;
        state->selection = 0;
    }
    if (state->page < 0) state->page = 0;
}

void menu_f1(MenuState* state, bool is_held) {
    if (!is_held) {
        state->f1_latch = 0;
        return;
    }
    if (state->f1_latch == 0) {
        state->f1_latch = 1;
        state->credits_shown ^= 1;
    }
}

void menu_credits_step(MenuState* state) {
    --state->credits_position;
    if (state->credits_position < credits_end) state->credits_position = credits_start;
}

void menu_draw(const MenuState& state, const ProgramList& list) {
    box_fill(0, 0, 127, 8, 1);
    box(0, 0, 127, 63, 2);
    text_draw(22, 1, "-=> VUK SHELL <=-", 0, font_shell);
    int16_t bar = static_cast<int16_t>(8 * state.selection);
    box_fill(1, static_cast<int16_t>(bar + 10), 45, static_cast<int16_t>(bar + 17), 2);
    line(46, 9, 46, 63, 2);
    for (int i = 0; i < menu_rows; ++i) {
        int entry = menu_rows * state.page + i;
        if (entry >= list.count) continue;
        uint8_t mode = i == state.selection ? 0 : 2;
        text_draw(4, static_cast<int16_t>(8 * i + 10), list.entries[entry].name, mode, font_shell);
    }
}

void shell_run(const ShellBuild& build) {
    static ProgramList list;
    system_interrupts_enable(0);
    if (build.other_contrast) grey_mode_set_entry_levels(0x14, 0x15);
    grey_mode(1);
    machine_program_keys("Shell", menu_keys, 5);
    MenuState state;
    program_list_build(&list);
    // The menu only waits for keys from here on: the store is left to the
    // other programs until this one ends or starts another. A program they
    // add is listed when the menu next starts.
    machine_store_release();
    if (list.count == 0) no_program_screen();
    for (;;) {
        bool credits_were_shown = state.credits_shown != 0;
        draw_background(&state);
        menu_draw(state, list);
        screen_show();
        if (!credits_were_shown) delay_x100(menu_pass_delay);
        menu_f1(&state, held(KEY_F1));
        if (held(KEY_UP)) menu_move_up(&state);
        if (held(KEY_DOWN)) menu_move_down(&state, list.count);
        if (held(KEY_ESC)) {
            display_close();
            return;
        }
        if (held(KEY_EXE)) start_program(build, list, state);
    }
}

int vukmenu_main(int, char**) {
    shell_run(shell_build_menu);
    return 0;
}

int vukmenu1_main(int, char**) {
    shell_run(shell_build_menu1);
    return 0;
}
