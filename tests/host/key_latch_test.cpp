// The press rule of real keys: a press is held until its position has been
// tested once, by the program and by the tick each; then the position
// follows the keys really down.
#include "host/input/key_latch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plays `events` on (9,4) and returns what the tests read, '1' held:
//   d / u  a key goes down / up      p  a press from a plain terminal
//   t      a test by the program     k  a test by the tick (shown as K / k)
//   f      presses forgotten         c  everything cleared
std::string play(const std::string& events) {
    KeyLatch latch;
    std::string seen;
    for (char event : events) {
        switch (event) {
            case 'd':
                key_latch_down(&latch, 9, 4);
                break;
            case 'u':
                key_latch_up(&latch, 9, 4);
                break;
            case 'p':
                key_latch_press(&latch, 9, 4);
                break;
            case 't':
                seen += key_latch_test(&latch, 9, 4, KEY_TESTER_PROGRAM) ? '1' : '0';
                break;
            case 'k':
                seen += key_latch_test(&latch, 9, 4, KEY_TESTER_TICK) ? 'K' : 'k';
                break;
            case 'f':
                key_latch_forget_presses(&latch);
                break;
            case 'c':
                key_latch_clear(&latch);
                break;
            default:
                break;
        }
    }
    return seen;
}

TEST(KeyLatch, EveryPressIsSeenOnce) {
    struct Case {
        const char* events;
        const char* seen;
    };
    const Case cases[] = {
        {"tdtttut", "01110"},  // held from down to up
        {"dutt", "10"},        // a tap between two tests is seen once
        {"dudutttt", "1100"},  // two taps, two tests
        {"ddututt", "110"},    // two PC keys on one position: two presses
        {"dutkkt", "1Kk0"},    // program and tick each see the tap
        {"ptt", "10"},         // a plain terminal's press
        {"pppttptt", "1010"},  // repeats before a test add nothing
        {"duftt", "00"},       // forgotten presses
        {"dfttut", "110"},     // forgetting keeps a key that is down
        {"dctt", "00"},        // cleared
        {"uutdutt", "010"},    // an up without a down changes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.events), c.seen) << c.events;
    }
}

TEST(KeyLatch, PositionsOutsideTheMatrixAreNeverHeld) {
    KeyLatch latch;
    key_latch_down(&latch, 11, 0);
    key_latch_press(&latch, -1, 3);
    EXPECT_FALSE(key_latch_test(&latch, 11, 0, KEY_TESTER_PROGRAM));
    EXPECT_FALSE(key_latch_test(&latch, 0, 7, KEY_TESTER_PROGRAM));
    EXPECT_FALSE(key_latch_any(latch));
    key_latch_down(&latch, 10, 6);
    EXPECT_TRUE(key_latch_any(latch));
    key_latch_up(&latch, 10, 6);
    EXPECT_TRUE(key_latch_any(latch)) << "the press is not seen yet";
    EXPECT_TRUE(key_latch_test(&latch, 10, 6, KEY_TESTER_PROGRAM));
    EXPECT_FALSE(key_latch_any(latch));
}

}  // namespace
