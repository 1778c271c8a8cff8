// The browser edition's keys: every PC key of the key map has its
// KeyboardEvent.code (the press rule is the window's, host/input/key_latch).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "host/input/key_map.h"
#include "host/input/key_script.h"
#include "host/web/web_keys.h"
#include "tests/support/run.h"

namespace {

// Checks the key tables from both ends. The first test turns browser code names into usage numbers
// and looks each up in the key map, then walks the map to see that no entry with a usage was
// missed. The second reads the page's source as text and holds each on-screen button's row and
// column against what the key script gives for its label.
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
    // The reverse direction: a key added to the map with a usage but no code in the list above
    // fails here. Entries with usage 0 are passed over.
    for (const KeyMapEntry& entry : key_map) {
        if (entry.usage != 0) {
            EXPECT_EQ(usages.count(entry.usage), 1u) << entry.pc_key;
        }
    }
    // By place, as the window: the key in A's place is KeyA whatever it says.
    EXPECT_EQ(key_map_by_usage(web_code_usage("KeyA"))->code, 51);
    EXPECT_EQ(key_map_by_usage(web_code_usage("ArrowUp"))->row, 9);
    EXPECT_EQ(web_code_usage("F10"), 67);  // the help, not a key of the map
    // P has a usage but no entry in the map, which is why KeyP is not in the list above.
    EXPECT_EQ(web_code_usage("KeyP"), 19);
    EXPECT_EQ(key_map_by_usage(19), nullptr);
    EXPECT_EQ(web_code_usage("IntlBackslash"), 0);
    EXPECT_EQ(web_code_usage(nullptr), 0);
}

// The page's on-screen keys hold the positions their labels name.
TEST(WebKeys, OnScreenKeysHoldThePositionsTheyName) {
    std::string page = read_file(std::string(VUK_SOURCE_DIR) + "/host/web/screen.html");
    // Groups 1 and 2 are the row and column, group 3 the label. A button with further attributes
    // or other spacing does not match and shows only in the count at the end.
    const std::regex button("<button data-key=\"(\\d+),(\\d+)\">([^<]*)</button>");
    // The page is not parsed as HTML, so an arrow label is still its entity text and needs the
    // key's name.
    const std::pair<const char*, const char*> arrows[] = {
        {"&#9664;", "LEFT"}, {"&#9650;", "UP"}, {"&#9660;", "DOWN"}, {"&#9654;", "RIGHT"}};
    int buttons = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), button);
         it != std::sregex_iterator(); ++it, ++buttons) {
        std::string label = (*it)[3];
        for (const auto& [entity, name] : arrows) {
            if (label == entity) label = name;
        }
        SCOPED_TRACE(label);
        uint8_t row = 0, column = 0;
        ASSERT_TRUE(key_script_key(label, &row, &column));
        EXPECT_EQ(std::to_string(row), (*it)[1]);
        EXPECT_EQ(std::to_string(column), (*it)[2]);
    }
    // Without the count, a page where nothing matched would pass.
    EXPECT_EQ(buttons, 13);
}

}  // namespace
