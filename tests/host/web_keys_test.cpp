// The browser edition's keys: every PC key of the key map has its
// KeyboardEvent.code, and the press rule of the canvas front end.
#include <gtest/gtest.h>

#include <set>

#include "host/input/key_map.h"
#include "host/web/web_keys.h"

namespace {

TEST(WebKeys, EveryKeyOfTheMapHasItsCode) {
    const char* const codes[] = {
        "KeyA",        "KeyB",       "KeyC",    "KeyD",      "KeyE",      "KeyF",
        "KeyG",        "KeyH",       "KeyI",    "KeyJ",      "KeyK",      "KeyL",
        "KeyM",        "KeyN",       "KeyO",    "KeyQ",      "KeyR",      "KeyS",
        "KeyT",        "KeyU",       "KeyV",    "KeyW",      "KeyX",      "KeyY",
        "KeyZ",        "Digit0",     "Digit1",  "Digit2",    "Digit3",    "Digit4",
        "Digit5",      "Digit6",     "Digit7",  "Digit8",    "Digit9",    "Enter",
        "Escape",      "Tab",        "Space",   "Minus",     "Equal",     "Semicolon",
        "Comma",       "Period",     "Slash",   "F1",        "F2",        "F3",
        "F4",          "F5",         "F6",      "Pause",     "PageUp",    "PageDown",
        "ArrowLeft",   "ArrowRight", "ArrowUp", "ArrowDown", "NumpadAdd", "NumpadSubtract",
        "NumpadEnter",
    };
    std::set<int> usages;
    for (const char* code : codes) {
        int usage = web_code_usage(code);
        EXPECT_NE(key_map_by_usage(usage), nullptr) << code;
        usages.insert(usage);
    }
    for (const KeyMapEntry& entry : key_map) {
        if (entry.usage != 0) {
            EXPECT_EQ(usages.count(entry.usage), 1u) << entry.pc_key;
        }
    }
    // By place, as the window: the key in A's place is KeyA whatever it says.
    EXPECT_EQ(key_map_by_usage(web_code_usage("KeyA"))->code, 51);
    EXPECT_EQ(key_map_by_usage(web_code_usage("ArrowUp"))->row, 9);
    EXPECT_EQ(web_code_usage("F10"), 67);  // the help, not a key of the map
    EXPECT_EQ(web_code_usage("KeyP"), 19);
    EXPECT_EQ(key_map_by_usage(19), nullptr);
    EXPECT_EQ(web_code_usage("IntlBackslash"), 0);
    EXPECT_EQ(web_code_usage(nullptr), 0);
}

TEST(WebKeys, APressIsSeenByOneTestEvenWhenReleasedBeforeIt) {
    WebKeys keys;
    web_keys_press(&keys, 9, 4);
    web_keys_release(&keys, 9, 4);
    EXPECT_TRUE(web_keys_any(keys));
    EXPECT_FALSE(web_keys_test(&keys, 9, 5)) << "only the pressed position";
    EXPECT_TRUE(web_keys_test(&keys, 9, 4));
    EXPECT_FALSE(web_keys_test(&keys, 9, 4)) << "then it follows the real key";
    EXPECT_FALSE(web_keys_any(keys));
}

TEST(WebKeys, AHeldKeyReadsHeldUntilItsLastHolderLetsGo) {
    WebKeys keys;
    web_keys_press(&keys, 1, 2);  // Enter
    web_keys_press(&keys, 1, 2);  // and 5, on the same position
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(web_keys_test(&keys, 1, 2));
    web_keys_release(&keys, 1, 2);
    EXPECT_TRUE(web_keys_test(&keys, 1, 2));
    web_keys_release(&keys, 1, 2);
    web_keys_release(&keys, 1, 2);  // one release too many does no harm
    EXPECT_FALSE(web_keys_test(&keys, 1, 2));
    web_keys_press(&keys, 1, 2);
    EXPECT_TRUE(web_keys_test(&keys, 1, 2));
}

TEST(WebKeys, LettingEverythingGoKeepsPressesNotYetSeen) {
    WebKeys keys;
    web_keys_press(&keys, 0, 0);
    web_keys_press(&keys, 10, 6);
    EXPECT_TRUE(web_keys_test(&keys, 10, 6));
    web_keys_release_all(&keys);
    EXPECT_FALSE(web_keys_test(&keys, 10, 6));
    EXPECT_TRUE(web_keys_test(&keys, 0, 0)) << "the break key's press is still seen once";
    EXPECT_FALSE(web_keys_test(&keys, 0, 0));
    // Positions off the matrix hold nothing.
    web_keys_press(&keys, 11, 0);
    web_keys_press(&keys, 0, 7);
    web_keys_press(&keys, -1, 0);
    EXPECT_FALSE(web_keys_any(keys));
    EXPECT_FALSE(web_keys_test(&keys, 11, 0));
}

}  // namespace
