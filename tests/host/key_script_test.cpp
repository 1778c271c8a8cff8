/*
 * Checks how a text of tap, hold, release and wait lines becomes a list of steps, and how a player
 * answers key tests from that list. The parse helper turns text into a script, a player is started
 * on it with a time in microseconds, and the tests helper then asks about positions of the matrix.
 * Asking is what moves the player on: a tap is used up by tests of its own position, a wait by the
 * time passed in. The player is given the script by address, so each test keeps the script alive
 * beside it.
 */
#include "host/input/key_script.h"

#include <gtest/gtest.h>

namespace {

KeyScript parse(const std::string& text) {
    KeyScript script;
    int line = 0;
    std::string fault;
    // A fault here is reported with its line and text but does not stop the test, so the caller
    // goes on with whatever script came back.
    EXPECT_TRUE(key_script_parse(text, &script, &line, &fault)) << line << ": " << fault;
    return script;
}

TEST(KeyScriptParse, StepsKeysAndComments) {
    KeyScript script = parse(
        "# a comment line\n"
        "tap EXE\n"
        "  TAP f6 3   # trailing comment\r\n"
        "\n"
        "hold 10,0\n"
        "release Break\n"
        "wait 250\n"
        "tap contrast1\n");
    ASSERT_EQ(script.steps.size(), 6u);
    const KeyStep& tap = script.steps[0];
    EXPECT_EQ(tap.kind, KEY_STEP_TAP);
    EXPECT_EQ(tap.row, 1);
    EXPECT_EQ(tap.column, 2);
    EXPECT_EQ(tap.count, 1u);
    EXPECT_EQ(tap.line, 2);
    // Indentation, upper-case TAP, lower-case f6, the trailing comment and the carriage return
    // leave the step as plain as "tap F6 3".
    EXPECT_EQ(script.steps[1].row, 10);
    EXPECT_EQ(script.steps[1].column, 1);
    EXPECT_EQ(script.steps[1].count, 3u);
    EXPECT_EQ(script.steps[2].kind, KEY_STEP_HOLD);
    EXPECT_EQ(script.steps[2].row, 10);
    EXPECT_EQ(script.steps[2].column, 0);
    EXPECT_EQ(script.steps[3].kind, KEY_STEP_RELEASE);
    EXPECT_EQ(script.steps[3].row, 0);
    EXPECT_EQ(script.steps[4].kind, KEY_STEP_WAIT);
    EXPECT_EQ(script.steps[4].count, 250u);
    EXPECT_EQ(script.steps[4].line, 7);
    EXPECT_EQ(script.steps[5].row, 5);
    EXPECT_EQ(script.steps[5].column, 1);
}

TEST(KeyScriptParse, EveryNamedKey) {
    struct Case {
        const char* name;
        int row, column;
    };
    // Positions can also be written as row,column. The last two entries are the lowest and the
    // highest corner; 11,0 and 3,7, one beyond on either side, are refused in FaultsNameTheirLine.
    const Case cases[] = {
        {"F1", 10, 6},  {"F2", 10, 5},   {"F3", 10, 4},   {"F4", 10, 3},       {"F5", 10, 2},
        {"F6", 10, 1},  {"ESC", 7, 3},   {"BREAK", 0, 0}, {"UP", 9, 5},        {"DOWN", 9, 4},
        {"LEFT", 9, 6}, {"RIGHT", 9, 3}, {"EXE", 1, 2},   {"CONTRAST0", 6, 1}, {"CONTRAST1", 5, 1},
        {"0,0", 0, 0},  {"10,6", 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is no row or column of the table, so a call that returns true without storing a
        // position is caught.
        uint8_t row = 99, column = 99;
        ASSERT_TRUE(key_script_key(c.name, &row, &column));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

TEST(KeyScriptParse, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* fault_part;
    };
    // Only a part of each message is matched. The reported line counts from 1 and includes empty
    // and comment lines, so "\n\nhold\n" fails at 3.
    const Case cases[] = {
        {"tap EXE\npress EXE\n", 2, "unknown step 'press'"},
        {"tap\n", 1, "'tap' takes a key"},
        {"tap EXE 2 3\n", 1, "'tap' takes a key"},
        {"tap ENTER\n", 1, "unknown key 'ENTER'"},
        {"tap 11,0\n", 1, "unknown key '11,0'"},
        {"tap 3,7\n", 1, "unknown key '3,7'"},
        {"tap 3,\n", 1, "unknown key"},
        {"tap -1,2\n", 1, "unknown key"},
        {"tap EXE 0\n", 1, "bad count '0'"},
        {"tap EXE -1\n", 1, "bad count"},
        {"tap EXE 2x\n", 1, "bad count"},
        {"\n\nhold\n", 3, "'hold' takes one key"},
        {"release EXE ESC\n", 1, "'release' takes one key"},
        {"wait\n", 1, "'wait' takes one number"},
        {"wait 1.5\n", 1, "bad milliseconds '1.5'"},
        {"wait 99999999999\n", 1, "bad milliseconds"},
        {"# ok\nwait 10\nwait 10 20\n", 3, "'wait' takes one number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyScript script;
        int line = 0;
        std::string fault;
        EXPECT_FALSE(key_script_parse(c.text, &script, &line, &fault));
        EXPECT_EQ(line, c.line);
        EXPECT_NE(fault.find(c.fault_part), std::string::npos) << fault;
    }
}

TEST(KeyScriptLoad, MissingFileAndFaultLine) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(key_script_load("/nonexistent/keys.txt", &script, &error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the system's own reason after the colon is left open.
    EXPECT_EQ(error.rfind("/nonexistent/keys.txt: cannot read:", 0), 0u) << error;
}

// Tests (row, column) `count` times at `now` and returns "1"/"0" per test.
std::string tests(KeyPlayer& player, int row, int column, int count, uint64_t now = 0) {
    std::string seen;
    // Each call may use up part of a tap, so the string shows the order of the answers, and asking
    // once more than needed changes what later checks see.
    for (int i = 0; i < count; ++i) seen += key_player_test(&player, row, column, now) ? '1' : '0';
    return seen;
}

TEST(KeyPlayer, TapCountsOnlyTestsOfItsPosition) {
    KeyScript script = parse("tap EXE 3\ntap ESC\n");
    KeyPlayer player;
    // The count of 3 is spent over two rounds: two tests of EXE here, then the third, after which
    // the fourth reads 0. ESC has no count, which means 1, so it reads "100".
    key_player_start(&player, &script, 0);
    EXPECT_EQ(tests(player, 7, 3, 2), "00");  // ESC waits for the EXE tap
    EXPECT_EQ(tests(player, 1, 2, 2), "11");
    EXPECT_EQ(tests(player, 9, 5, 5), "00000");  // other positions do not count
    EXPECT_TRUE(key_player_any_held(&player, 0));
    EXPECT_EQ(tests(player, 1, 2, 2), "10");  // third test ends the tap
    EXPECT_EQ(tests(player, 7, 3, 3), "100");
    EXPECT_TRUE(key_player_done(player));
    EXPECT_FALSE(key_player_any_held(&player, 0));
}

TEST(KeyPlayer, HoldReleaseAndNothingHeldAfterTheLastStep) {
    KeyScript script = parse("hold UP\nhold 0,0\nrelease UP\ntap F1\nhold F2\n");
    KeyPlayer player;
    key_player_start(&player, &script, 0);
    // Holds and releases take no time and need no test, so the first question already runs the
    // player up to the tap of F1; UP has been held and released by then.
    EXPECT_EQ(tests(player, 9, 5, 1), "0");
    EXPECT_EQ(tests(player, 0, 0, 2), "11");  // held while the tap waits
    EXPECT_EQ(tests(player, 10, 6, 1), "1");  // the tap, then the hold, then the end
    EXPECT_EQ(tests(player, 0, 0, 1), "0");
    EXPECT_EQ(tests(player, 10, 5, 1), "0");
    EXPECT_TRUE(key_player_done(player));
}

TEST(KeyPlayer, TappedKeyAlsoHeldStaysHeld) {
    // The two tapped tests use up the tap, and the hold alone answers the third and fourth. The
    // wait keeps the script from ending at time 0, since the end of a script lets go of what it
    // holds.
    KeyScript script = parse("hold EXE\ntap EXE 2\nwait 10\n");
    KeyPlayer player;
    key_player_start(&player, &script, 0);
    EXPECT_EQ(tests(player, 1, 2, 4), "1111");
}

TEST(KeyPlayer, WaitsRunOnTheirOwnScheduleInMicroseconds) {
    KeyScript script = parse("wait 100\nhold UP\nwait 50\nrelease UP\nwait 10\n");
    KeyPlayer player;
    // Script times are milliseconds and player times microseconds: the start at 1000 plus 100 ms
    // puts the hold at 101000, 50 ms more the release at 151000, and the last 10 ms the end at
    // 161000.
    key_player_start(&player, &script, 1000);
    EXPECT_EQ(tests(player, 9, 5, 1, 100999), "0");
    EXPECT_EQ(tests(player, 9, 5, 1, 101000), "1");
    EXPECT_EQ(tests(player, 9, 5, 1, 150999), "1");
    EXPECT_EQ(tests(player, 9, 5, 1, 151000), "0");
    // Looked at late, the steps still fall at their own times.
    KeyPlayer late;
    key_player_start(&late, &script, 1000);
    EXPECT_EQ(tests(late, 9, 5, 1, 160000), "0");
    EXPECT_FALSE(key_player_done(late));
    EXPECT_EQ(tests(late, 9, 5, 1, 161000), "0");
    EXPECT_TRUE(key_player_done(late));
}

TEST(KeyPlayer, WaitStartsWhenTheTapEnds) {
    KeyScript script = parse("tap EXE\nwait 5\ntap ESC\n");
    KeyPlayer player;
    key_player_start(&player, &script, 0);
    // The tap ends when it is tested, at 20000, and the 5 ms run from there to 25000. Counted from
    // the start they would be over at 5000, and ESC would read as held at 24999.
    EXPECT_EQ(tests(player, 1, 2, 1, 20000), "1");
    EXPECT_EQ(tests(player, 7, 3, 1, 24999), "0");
    EXPECT_EQ(tests(player, 7, 3, 2, 25000), "10");
}

TEST(KeyPlayer, SaveAndRestoreCarryOn) {
    KeyScript script = parse("hold F6\ntap EXE 3\nwait 10\n");
    KeyPlayer player;
    key_player_start(&player, &script, 500);
    EXPECT_EQ(tests(player, 1, 2, 1, 600), "1");
    std::string saved = key_player_save(player);
    KeyPlayer resumed;
    ASSERT_TRUE(key_player_restore(&resumed, &script, saved)) << saved;
    EXPECT_EQ(tests(resumed, 10, 1, 1, 700), "1");
    // One of the three tapped tests was spent before the save, so two are left; the third question
    // here finds the tap over.
    EXPECT_EQ(tests(resumed, 1, 2, 3, 700), "110");
    // The script has three steps and the well-formed lists hold fourteen numbers.
    // 18446744073709551616 is 2 to the 64th, which would wrap to 0 in 64 bits; 9223372036854775808
    // is 2 to the 63rd, one more than a signed 64-bit number holds.
    for (const char* bad :
         {"", "9 0 0 0 0 0 0 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 0 0 0 0 0 0 0",
          "1 0 4 0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0 0 0 0 200",
          "0 0 0 0 0 0 0 0 0 0 0 0 0 0 5", "x",
          // Numbers whole and in range: no sign, no wrap.
          "0 -1 0 0 0 0 0 0 0 0 0 0 0 0", "0 18446744073709551616 0 0 0 0 0 0 0 0 0 0 0 0",
          "0 9223372036854775808 0 0 0 0 0 0 0 0 0 0 0 0", "0 +5 0 0 0 0 0 0 0 0 0 0 0 0",
          "18446744073709551616 0 0 0 0 0 0 0 0 0 0 0 0 0"}) {
        SCOPED_TRACE(bad);
        KeyPlayer unchanged;
        EXPECT_FALSE(key_player_restore(&unchanged, &script, bad));
        // A refused restore must leave the player as it was, here one never given a script.
        EXPECT_EQ(unchanged.script, nullptr);
    }
}

}  // namespace
