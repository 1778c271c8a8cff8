// The editing loop in-process, for what the screen does not show: the
// contrast keys and their latch.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "platform/display.h"
#include "platform/keys.h"
#include "spredit/editor.h"
#include "tests/support/machine_stub.h"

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

}  // namespace
