// The editing loop in-process, for what the screen does not show: the
// contrast keys and their latch, and the delays and frames of one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "spredit/editor.h"
#include "tests/support/machine_stub.h"
#include "tests/support/zone_fixture.h"

namespace {

using Held = std::set<std::pair<int, int>>;

// Keys held in each pass (a pass starts with its test of the up key).
std::map<int, Held>* pass_keys = nullptr;
int pass = 0;

TEST(EditorLoop, ContrastKeysStepOncePerPress) {
    const std::pair<int, int> c0 = {KEY_CONTRAST_0.row, KEY_CONTRAST_0.column};
    const std::pair<int, int> c1 = {KEY_CONTRAST_1.row, KEY_CONTRAST_1.column};
    const std::pair<int, int> esc = {KEY_ESC.row, KEY_ESC.column};
    // Held three passes: one step. Released, pressed: one more. Both held:
    // step 0 only. Sliding from (6,1) to (5,1) with no pass between: no
    // step; released and (5,1) again: step 1.
    std::map<int, Held> keys = {{1, {c0}},     {2, {c0}}, {3, {c0}}, {4, {}},   {5, {c0}},
                                {6, {c0, c1}}, {7, {c1}}, {8, {}},   {9, {c1}}, {10, {esc}}};
    pass_keys = &keys;
    pass = 0;
    display_reset();
    editor_contrast_latch = 0;
    MachineStub stub;
    stub.on_key_test = [](MachineStub& s, int row, int column) {
        if (row != KEY_UP.row || column != KEY_UP.column) return;
        ++pass;
        s.held = pass <= 10 ? (*pass_keys)[pass] : Held{{KEY_ESC.row, KEY_ESC.column}};
    };
    editor_open(8, 4);
    EXPECT_EQ(pass, 10);
    EXPECT_EQ(stub.contrast_steps[0], 2);
    EXPECT_EQ(stub.contrast_steps[1], 1);
    pass_keys = nullptr;
}

// Delay-loop iterations (100 n + 1 for delay_x100 (n)) and frames of one
// pass: 20 per pass, 50 more for (8,5) and for a zoom that changes the cell
// size, 100 before the save slot is read and 100 more after the box has said
// how the save went ("Saved to F6" or "No room!").
TEST(EditorLoop, DelaysAndFramesOfOnePass) {
    using Key = std::pair<int, int>;
    const Key f6 = {KEY_F6.row, KEY_F6.column};
    struct Case {
        const char* what;
        Held held;
        int16_t cell;
        uint32_t room;
        int delays;
        int frames;
    } const cases[] = {
        {"no key", {}, 4, 0x1000, 2001, 1},
        {"(8,5)", {Key{8, 5}}, 4, 0x1000, 2001 + 5001, 1},
        {"zoom out", {Key{2, 2}}, 4, 0x1000, 2001 + 5001, 2},
        {"zoom in", {Key{2, 3}}, 3, 0x1000, 2001 + 5001, 2},
        {"zoom in at 4", {Key{2, 3}}, 4, 0x1000, 2001, 1},
        {"zoom out at 2", {Key{2, 2}}, 2, 0x1000, 2001, 1},
        {"save into slot 6", {f6}, 4, 0x1000, 2001 + 2 * 10001, 3},
        {"save without room", {f6}, 4, 50, 2001 + 2 * 10001, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone_fixture_format(0x10000, 0x10000 + c.room);
        display_reset();
        editor.size = 8;
        editor.cell_size = c.cell;
        editor.cursor_x = editor.cursor_y = 0;
        editor.current_value = 4;
        grid_fill(8, 1);
        MachineStub stub;
        stub.held = c.held;
        EXPECT_TRUE(editor_pass());
        EXPECT_EQ(stub.safe_points[SAFE_POINT_DELAY], c.delays);
        EXPECT_EQ(stub.frames_shown, c.frames);
    }
}

// The editor names its keys for the help over the picture, under a heading
// that says which colour painting uses now.
std::vector<std::string>* headings = nullptr;
std::vector<ProgramKey>* last_keys = nullptr;

TEST(EditorLoop, NamesItsKeysAndTheCurrentColour) {
    std::vector<std::string> seen;
    std::vector<ProgramKey> keys;
    headings = &seen;
    last_keys = &keys;
    pass = 0;
    display_reset();
    MachineStub stub;
    machine.program_keys = [](const char* heading, const ProgramKey* named, int count) {
        headings->push_back(heading != nullptr ? heading : "");
        last_keys->assign(named, named + count);
    };
    // Pass 1: F2 (light grey); pass 2: F5 (mask); pass 3: ESC.
    stub.on_key_test = [](MachineStub& s, int row, int column) {
        if (row != KEY_UP.row || column != KEY_UP.column) return;
        ++pass;
        const KeyPosition key = pass == 1 ? KEY_F2 : pass == 2 ? KEY_F5 : KEY_ESC;
        s.held = {{key.row, key.column}};
    };
    editor_open(8, 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"Sprite editor: painting in black",
                                              "Sprite editor: painting in light grey",
                                              "Sprite editor: painting in mask"}));
    auto names = [&](int row, int column, const char* action) {
        for (const ProgramKey& key : keys) {
            if (key.row == row && key.column == column && std::string(key.action) == action) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(names(8, 6, "paint the cell"));
    EXPECT_TRUE(names(4, 3, "fill every cell"));
    EXPECT_TRUE(names(10, 1, "save to a slot"));
    EXPECT_TRUE(names(2, 3, "zoom in"));
    EXPECT_TRUE(names(KEY_ESC.row, KEY_ESC.column, "to the menu"));
    for (KeyPosition colour : {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5}) {
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const ProgramKey& key) {
            return key.row == colour.row && key.column == colour.column;
        }));
    }
    headings = nullptr;
    last_keys = nullptr;
}

}  // namespace
