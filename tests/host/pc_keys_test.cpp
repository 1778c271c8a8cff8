// The PC keys that the window and the page report: one press per key-down,
// every key let go at once, and Ctrl+C as the break key while C is down.
#include "host/input/pc_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"

namespace {

constexpr int usage_c = 6;
constexpr int usage_q = 20;
constexpr int usage_p = 19;  // a key the map does not hold
constexpr KeyPosition position_c = {7, 4};
constexpr KeyPosition position_q = {3, 3};

bool test(PcKeys* keys, KeyPosition at) {
    return key_latch_test(&keys->latch, at.row, at.column, KEY_TESTER_PROGRAM);
}

// One event as the window passes it on: the Ctrl+C rule, then the key.
void event(PcKeys* keys, int usage, bool down, bool ctrl) {
    if (!pc_keys_ctrl_c(keys, usage, down, ctrl)) pc_keys_usage(keys, usage, down);
}

TEST(PcKeys, AKeyDownTwiceIsOnePress) {
    PcKeys keys;
    EXPECT_TRUE(pc_keys_usage(&keys, usage_q, true));
    EXPECT_TRUE(pc_keys_usage(&keys, usage_q, true));  // an auto-repeat
    EXPECT_TRUE(pc_keys_usage(&keys, usage_q, false));
    EXPECT_TRUE(test(&keys, position_q));
    EXPECT_FALSE(test(&keys, position_q)) << "the repeat counted as a second press";
    EXPECT_FALSE(pc_keys_usage(&keys, usage_p, true));
    EXPECT_FALSE(key_latch_any(keys.latch));
}

TEST(PcKeys, TwoPcKeysOnOnePositionHoldItUntilBothAreUp) {
    PcKeys keys;
    const KeyMapEntry* enter = key_map_by_name("Enter");
    const KeyMapEntry* five = key_map_by_name("5");
    pc_keys_set(&keys, enter, true);
    pc_keys_set(&keys, five, true);
    pc_keys_set(&keys, enter, false);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(test(&keys, KEY_EXE));
    pc_keys_set(&keys, five, false);
    EXPECT_FALSE(test(&keys, KEY_EXE));
    pc_keys_set(&keys, nullptr, true);  // no entry: nothing
    EXPECT_FALSE(key_latch_any(keys.latch));
}

TEST(PcKeys, ReleaseAllLetsEveryKeyGoAndForgetsThePresses) {
    PcKeys keys;
    pc_keys_usage(&keys, usage_q, true);
    event(&keys, usage_c, true, true);
    pc_keys_release_all(&keys);
    EXPECT_FALSE(key_latch_any(keys.latch));
    EXPECT_FALSE(test(&keys, position_q));
    // The key-up that comes later changes nothing; the next key-down presses.
    pc_keys_usage(&keys, usage_q, false);
    EXPECT_FALSE(key_latch_any(keys.latch));
    pc_keys_usage(&keys, usage_q, true);
    EXPECT_TRUE(test(&keys, position_q));
    EXPECT_TRUE(test(&keys, position_q));
}

TEST(PcKeys, CtrlCIsTheBreakKeyWhileCIsDown) {
    struct Step {
        int usage;
        bool down, ctrl;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool break_held, c_held;  // at the end, after one test each
    };
    const Case cases[] = {
        {"Ctrl+C held", {{usage_c, true, true}}, true, false},
        {"Ctrl+C, C up", {{usage_c, true, true}, {usage_c, false, false}}, true, false},
        {"C alone is C", {{usage_c, true, false}}, false, true},
        {"C, then Ctrl with C's repeat",
         {{usage_c, true, false}, {usage_c, true, true}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcKeys keys;
        for (const Step& step : c.steps) event(&keys, step.usage, step.down, step.ctrl);
        // A press is seen once even when its key is up again by the test.
        EXPECT_EQ(test(&keys, KEY_BREAK), c.break_held);
        EXPECT_EQ(test(&keys, position_c), c.c_held);
        // C going up, with or without Ctrl, lets go of both.
        event(&keys, usage_c, false, true);
        EXPECT_FALSE(test(&keys, KEY_BREAK));
        EXPECT_FALSE(test(&keys, position_c));
    }
    // The C key's event after the rule: C's own key-up still reaches C.
    PcKeys keys;
    EXPECT_TRUE(pc_keys_ctrl_c(&keys, usage_c, true, true));
    EXPECT_FALSE(pc_keys_ctrl_c(&keys, usage_c, false, true));
    EXPECT_FALSE(pc_keys_ctrl_c(&keys, usage_q, true, true));
}

}  // namespace
