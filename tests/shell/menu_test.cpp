/*
 * Checks the menu's state functions directly, with no screen, keys or zones. Each test starts from
 * a fresh MenuState, applies moves, F1 passes or credits steps, and compares the fields
 * afterwards. A page has six rows, so page and selection together name one program in the list.
 */
#include "shell/menu.h"

#include <gtest/gtest.h>

namespace {

struct Place {
    int16_t page;
    int16_t selection;
};

TEST(MenuMoves, SevenProgramsAcrossTwoPages) {
    MenuState state;
    const int16_t count = 7;
    // Five moves reach row 5 of page 0; the sixth turns the page and lands on row 0 of page 1.
    for (int i = 0; i < 6; ++i) menu_move_down(&state, count);
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.selection, 0);
    menu_move_down(&state, count);  // the second page holds one name only
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.selection, 0);
    menu_move_up(&state);  // from the first row of page 1 to row 5 of page 0
    EXPECT_EQ(state.page, 0);
    EXPECT_EQ(state.selection, 5);
}

TEST(MenuMoves, EdgesOfTheList) {
    struct Case {
        const char* what;
        Place from;
        bool down;
        int16_t count;
        Place to;
    };
    // The counts sit at page edges: 6 fills one page exactly, so there is no next page; 12 fills
    // two; 13 leaves a single name on page 2.
    const Case cases[] = {
        {"up on row 0 of page 0 stays", {0, 0}, false, 7, {0, 0}},
        {"down on the last of three stays", {0, 2}, true, 3, {0, 2}},
        {"down on a full page turns it", {0, 5}, true, 12, {1, 0}},
        {"down on exactly six stays", {0, 5}, true, 6, {0, 5}},
        {"up inside a page", {1, 3}, false, 12, {1, 2}},
        {"up from row 0 of page 2", {2, 0}, false, 13, {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuState state;
        state.page = c.from.page;
        state.selection = c.from.selection;
        if (c.down) {
            menu_move_down(&state, c.count);
        } else {
            menu_move_up(&state);
        }
        EXPECT_EQ(state.page, c.to.page);
        EXPECT_EQ(state.selection, c.to.selection);
    }
}

TEST(MenuCredits, F1HeldOverManyPassesTogglesOnce) {
    MenuState state;
    for (int pass = 0; pass < 50; ++pass) menu_f1(&state, true);
    EXPECT_EQ(state.credits_shown, 1);
    // One pass with the key up is what arms the toggle again; without it the next press would
    // count as the same hold.
    menu_f1(&state, false);
    menu_f1(&state, true);
    EXPECT_EQ(state.credits_shown, 0);
}

TEST(MenuCredits, PositionCyclesEvery387Passes) {
    MenuState state;
    EXPECT_EQ(state.credits_position, 20);
    int passes = 0;
    int16_t lowest = state.credits_position;
    // The position already is 20 at the start, so the test has to come after the step. One pixel
    // per pass from 20 down to -366 makes 20 + 366 + 1 = 387 positions before it is 20 again.
    do {
        menu_credits_step(&state);
        ++passes;
        if (state.credits_position < lowest) lowest = state.credits_position;
    } while (state.credits_position != 20);
    EXPECT_EQ(passes, 387);
    EXPECT_EQ(lowest, -366);
}

TEST(MenuCredits, LinesFitTheScroller) {
    int empty = 0;
    for (const char* line : credits_text) {
        EXPECT_LE(std::string(line).size(), 15u) << line;
        if (line[0] == '\0') ++empty;
    }
    EXPECT_EQ(empty, 15);
}

}  // namespace
