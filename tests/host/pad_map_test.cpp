// Game pads on the key matrix: the default mapping, the mapping file (a bad
// line named, the rest applied), and a pad's presses on the key latch by
// the keyboard's press rule, chords and the stick's dead zone.
#include "host/input/pad_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "host/input/pad_script.h"
#include "host/input/pc_keys.h"
#include "platform/keys.h"
#include "tests/support/run.h"

namespace {

// Asking is not free of effects: a press that is already up again is answered once and then
// forgotten, so the order and number of these calls matter.
bool test(KeyLatch* latch, KeyPosition at) {
    return key_latch_test(latch, at.row, at.column, KEY_TESTER_PROGRAM);
}

// Tests every position once: those that read as held.
std::vector<std::pair<int, int>> held(KeyLatch* latch) {
    std::vector<std::pair<int, int>> out;
    // One scan asks about the whole matrix and so spends each short press waiting there. A second
    // call right after it therefore shows only what is still down.
    for (int row = 0; row < key_rows; ++row) {
        for (int column = 0; column < key_columns; ++column) {
            if (key_latch_test(latch, row, column, KEY_TESTER_PROGRAM))
                out.push_back({row, column});
        }
    }
    return out;
}

// Comparing a scan with this one-entry list checks two things at once: the key is held, and no
// other position is.
std::vector<std::pair<int, int>> only(KeyPosition key) {
    return {{key.row, key.column}};
}

TEST(PadMap, TheDefaultHoldsWhatAPlayerWouldGuess) {
    const PadMap map = pad_map_default();
    struct Case {
        PadInput input;
        KeyPosition key;
    };
    // Triggers and stick directions are inputs like the buttons, so one call serves for them all.
    // A and Y share EXE, and the D-pad and the stick share the cursor keys.
    const Case cases[] = {
        {PAD_A, KEY_EXE},
        {PAD_B, KEY_ESC},
        {PAD_X, KEY_F6},
        {PAD_Y, KEY_EXE},
        {PAD_START, KEY_F1},
        {PAD_LEFTSHOULDER, KEY_F2},
        {PAD_RIGHTSHOULDER, KEY_F3},
        {PAD_LEFTTRIGGER, KEY_F4},
        {PAD_RIGHTTRIGGER, KEY_F5},
        {PAD_DPUP, KEY_UP},
        {PAD_DPDOWN, KEY_DOWN},
        {PAD_DPLEFT, KEY_LEFT},
        {PAD_DPRIGHT, KEY_RIGHT},
        {PAD_STICKUP, KEY_UP},
        {PAD_STICKRIGHT, KEY_RIGHT},
    };
    for (const Case& c : cases) {
        // A new latch and pad for each case, so that a press left over from one input cannot
        // answer for the next.
        KeyLatch latch;
        PadState pad;
        pad_state_input(&pad, map, c.input, true, &latch);
        pad_state_input(&pad, map, c.input, false, &latch);
        // A short press, already up, is seen by one test, then not.
        EXPECT_EQ(held(&latch), only(c.key)) << pad_input_name(c.input);
        EXPECT_TRUE(held(&latch).empty()) << pad_input_name(c.input);
    }
    // These have no key of their own in the default map. Back has a part only in the chord with
    // Start.
    for (PadInput nothing : {PAD_BACK, PAD_GUIDE, PAD_LEFTSTICK, PAD_RIGHTSTICK}) {
        KeyLatch latch;
        PadState pad;
        pad_state_input(&pad, map, nothing, true, &latch);
        EXPECT_FALSE(key_latch_any(latch)) << pad_input_name(nothing);
    }
}

TEST(PadMap, BackWithStartIsTheBreakKeyAndBackAloneNothing) {
    const PadMap map = pad_map_default();
    // Back first: Start completes the chord and holds only the break key.
    {
        KeyLatch latch;
        PadState pad;
        pad_state_input(&pad, map, PAD_BACK, true, &latch);
        EXPECT_FALSE(key_latch_any(latch));
        // Start would press F1 by itself, but with Back already down it completes the chord, so F1
        // is never pressed and the scan finds the break key alone.
        pad_state_input(&pad, map, PAD_START, true, &latch);
        EXPECT_EQ(held(&latch), only(KEY_BREAK));
        EXPECT_EQ(held(&latch), only(KEY_BREAK)) << "held while both are down";
        // Letting go of one half ends the chord. Start is still down and takes up its own key
        // without a new press.
        pad_state_input(&pad, map, PAD_BACK, false, &latch);
        EXPECT_EQ(held(&latch), only(KEY_F1)) << "Start alone again is F1";
        pad_state_input(&pad, map, PAD_START, false, &latch);
        EXPECT_TRUE(held(&latch).empty());
    }
    // Start first: its F1 press is seen, then the chord is the break key.
    {
        KeyLatch latch;
        PadState pad;
        pad_state_input(&pad, map, PAD_START, true, &latch);
        pad_state_input(&pad, map, PAD_BACK, true, &latch);
        // Start pressed F1 before the chord was complete. That press still waits for its one test,
        // while the chord holds the break key; the second test of F1 reads 0 because Start now
        // belongs to the chord.
        EXPECT_TRUE(test(&latch, KEY_BREAK));
        EXPECT_TRUE(test(&latch, KEY_F1)) << "the press of Start is not lost";
        EXPECT_FALSE(test(&latch, KEY_F1));
    }
}

TEST(PadMap, TheStickHasADeadZoneAndLetsGoBelowIt) {
    const PadMap map = pad_map_default();
    KeyLatch latch;
    PadState pad;
    // The stick needs more to press than to stay pressed: -0.45 from rest presses nothing, while
    // 0.4 after 0.9 still holds RIGHT. The gap keeps a stick resting near the edge from pressing
    // again and again.
    pad_state_axis(&pad, map, PAD_AXIS_LEFTX, 0.3f, &latch);
    pad_state_axis(&pad, map, PAD_AXIS_LEFTY, -0.45f, &latch);
    EXPECT_FALSE(key_latch_any(latch)) << "inside the dead zone";
    pad_state_axis(&pad, map, PAD_AXIS_LEFTX, 0.9f, &latch);
    EXPECT_EQ(held(&latch), only(KEY_RIGHT));
    pad_state_axis(&pad, map, PAD_AXIS_LEFTX, 0.4f, &latch);  // back a little: still held
    EXPECT_EQ(held(&latch), only(KEY_RIGHT));
    // No value near rest is reported between 0.4 and -1.0, so this one call has to let go of RIGHT
    // as well as press LEFT.
    pad_state_axis(&pad, map, PAD_AXIS_LEFTX, -1.0f, &latch);  // straight across
    EXPECT_EQ(held(&latch), only(KEY_LEFT));
    pad_state_axis(&pad, map, PAD_AXIS_LEFTX, 0.0f, &latch);
    pad_state_axis(&pad, map, PAD_AXIS_LEFTY, std::numeric_limits<float>::quiet_NaN(),
                   &latch);  // NaN: at rest
    EXPECT_TRUE(held(&latch).empty());
    // Triggers arrive as axes too, and 0.7 is far enough to press.
    pad_state_axis(&pad, map, PAD_AXIS_TRIGGERRIGHT, 0.7f, &latch);
    EXPECT_EQ(held(&latch), only(KEY_F5));
}

TEST(PadMap, PadAndKeyboardHoldAPositionTogether) {
    const PadMap map = pad_map_default();
    PcKeys keys;
    // The pad and the keyboard share the latch inside PcKeys, and each counts as a holder of its
    // own. EXE stays held after A is up because Enter is still down, and is free once Enter goes
    // up too.
    pad_state_input(&keys.pads[0], map, PAD_A, true, &keys.latch);
    pc_keys_set(&keys, key_map_by_name("Enter"), true);
    pad_state_input(&keys.pads[0], map, PAD_A, false, &keys.latch);
    // Three tests rather than one: a short press would answer only the first, so the later ones
    // prove that the key is really down.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(test(&keys.latch, KEY_EXE));
    pc_keys_set(&keys, key_map_by_name("Enter"), false);
    EXPECT_FALSE(test(&keys.latch, KEY_EXE));
    // Two pads on one position: up when both are.
    pad_state_input(&keys.pads[0], map, PAD_B, true, &keys.latch);
    pad_state_input(&keys.pads[1], map, PAD_B, true, &keys.latch);
    // Releasing a whole pad gives up only what that pad holds. The second pad still has B down, so
    // ESC reads as held twice, the second time with no waiting press to explain it.
    pad_state_release(&keys.pads[0], &keys.latch);  // unplugged
    EXPECT_TRUE(test(&keys.latch, KEY_ESC));
    EXPECT_TRUE(test(&keys.latch, KEY_ESC));
    // Release all forgets the pads too: the later button-up changes nothing,
    // the next press counts.
    pc_keys_release_all(&keys);
    EXPECT_FALSE(test(&keys.latch, KEY_ESC));
    // The button was down when everything was released, so it is ignored until it is seen up.
    // Without that, a pad that reports its state again would press ESC with nobody touching it.
    pad_state_input(&keys.pads[1], map, PAD_B, true, &keys.latch);  // reported again
    EXPECT_FALSE(test(&keys.latch, KEY_ESC)) << "a button held through it pressed again";
    pad_state_input(&keys.pads[1], map, PAD_B, false, &keys.latch);
    pad_state_input(&keys.pads[1], map, PAD_B, true, &keys.latch);
    EXPECT_TRUE(test(&keys.latch, KEY_ESC));
    // The same for the stick, and for a reader that starts blocked: a held
    // direction counts once it came back to rest.
    KeyLatch latch;
    PadState fresh;
    // Blocking works on each input by itself. The stick comes back to 0.0 and may press again,
    // while A is never let go and stays ignored, so the last scan shows DOWN and no EXE.
    pad_state_block_all(&fresh);
    pad_state_axis(&fresh, map, PAD_AXIS_LEFTY, 1.0f, &latch);
    pad_state_input(&fresh, map, PAD_A, true, &latch);
    EXPECT_FALSE(key_latch_any(latch));
    pad_state_axis(&fresh, map, PAD_AXIS_LEFTY, 0.0f, &latch);
    pad_state_axis(&fresh, map, PAD_AXIS_LEFTY, 1.0f, &latch);
    EXPECT_EQ(held(&latch), only(KEY_DOWN));
}

TEST(PadMap, AFileChangesTheDefaultAndABadLineIsNamed) {
    // Parsing changes a map that is already filled, so lines which are absent or bad leave the
    // default in place.
    PadMap map = pad_map_default();
    std::vector<std::string> faults;
    EXPECT_FALSE(
        pad_map_parse("# my pad\n"
                      "a = F2   # jump\n"
                      "\n"
                      "B=none\n"
                      "q = EXE\n"
                      "x = SPLAT\n"
                      "y EXE\n"
                      "back+back = BREAK\n"
                      "select + start = ESC\n"
                      "guide+start = break\n"
                      "stickleft = 9,3\n"
                      "dpup = none\n",
                      &map, &faults));
    ASSERT_EQ(faults.size(), 5u);
    EXPECT_EQ(faults[0].rfind("line 5: unknown button 'q' (a, b, x", 0), 0u) << faults[0];
    EXPECT_EQ(faults[1].rfind("line 6: unknown key 'SPLAT'", 0), 0u) << faults[1];
    EXPECT_EQ(faults[2], "line 7: expected BUTTON = KEY, found 'y EXE'");
    EXPECT_EQ(faults[3], "line 8: a chord needs two different buttons");
    EXPECT_EQ(faults[4].rfind("line 9: unknown button 'select'", 0), 0u) << faults[4];
    // The good lines apply; the bad ones leave the default.
    EXPECT_TRUE(map.mapped[PAD_A] && map.key[PAD_A] == KEY_F2);
    // "none" takes the key away, which shows in the mapped flag; the key entry says nothing once
    // that flag is false.
    EXPECT_FALSE(map.mapped[PAD_B]);
    EXPECT_TRUE(map.mapped[PAD_X] && map.key[PAD_X] == KEY_F6);
    EXPECT_TRUE(map.mapped[PAD_Y] && map.key[PAD_Y] == KEY_EXE);
    // The key was written as 9,3, the row and column of RIGHT, so a position works wherever a key
    // name does, even against the direction of the stick.
    EXPECT_TRUE(map.key[PAD_STICKLEFT] == KEY_RIGHT);
    EXPECT_FALSE(map.mapped[PAD_DPUP]);
    // Both chords work, each on its own.
    KeyLatch latch;
    PadState pad;
    // Guide goes down first and has no key of its own, so completing the chord with Start leaves
    // only the break key in the latch.
    pad_state_input(&pad, map, PAD_GUIDE, true, &latch);
    pad_state_input(&pad, map, PAD_START, true, &latch);
    EXPECT_EQ(held(&latch), only(KEY_BREAK));
    // A chord rewritten to none: Back and Start are their own buttons again.
    PadMap plain = pad_map_default();
    // The chord is written here with Start first and still replaces the default one, so the order
    // of its two buttons does not matter. The list passed in already holds five faults, and the
    // result is true all the same: it speaks for this text alone.
    EXPECT_TRUE(pad_map_parse("start+back = none\n", &plain, &faults));
    KeyLatch latch2;
    PadState pad2;
    pad_state_input(&pad2, plain, PAD_BACK, true, &latch2);
    pad_state_input(&pad2, plain, PAD_START, true, &latch2);
    EXPECT_EQ(held(&latch2), only(KEY_F1));
}

TEST(PadMap, TheFileIsFoundAndReadSafely) {
    // A path given outright wins, then the configuration folder, then .config under the home
    // folder. A configuration folder that is not absolute is passed over, as the third case shows
    // with "relative".
    EXPECT_EQ(pad_map_path("/p.conf", "/x", "/h"), "/p.conf");
    EXPECT_EQ(pad_map_path("", "/x", "/h"), "/x/vuk/pad.conf");
    EXPECT_EQ(pad_map_path(nullptr, "relative", "/h"), "/h/.config/vuk/pad.conf");
    EXPECT_EQ(pad_map_path(nullptr, nullptr, nullptr), "");

    TempDir dir;
    std::vector<std::string> faults;
    // The flag tells whether the file was asked for. The same missing file is silent with false
    // and a fault with true.
    pad_map_load(dir.file("missing.conf"), false, &faults);
    EXPECT_TRUE(faults.empty()) << "the default file need not exist";
    pad_map_load(dir.file("missing.conf"), true, &faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("missing.conf: cannot read: No such file"), std::string::npos);
    // The list is emptied between loads so that each size check counts the faults of one load.
    faults.clear();
    // On Linux a directory can be opened for reading and fails only when it is read, so this
    // reaches a different error from the missing file.
    pad_map_load(dir.path, true, &faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("cannot read: Is a directory"), std::string::npos) << faults[0];
    faults.clear();
    // One byte over the bound. The text is a single comment, which holds nothing to complain of,
    // so the size alone can cause the fault.
    write_file(dir.file("big.conf"), std::string(pad_map_max_bytes + 1, '#'));
    pad_map_load(dir.file("big.conf"), true, &faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("larger than"), std::string::npos);
    faults.clear();
    write_file(dir.file("pad.conf"), "a = ESC\nb = ?\n");
    PadMap map = pad_map_load(dir.file("pad.conf"), true, &faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].rfind(dir.file("pad.conf") + ":2: unknown key '?'", 0), 0u) << faults[0];
    EXPECT_TRUE(map.key[PAD_A] == KEY_ESC);
    EXPECT_TRUE(map.key[PAD_B] == KEY_ESC) << "the default stays for the bad line";
}

TEST(PadMap, TheHelpCellsFollowTheMap) {
    std::vector<std::string> cells = pad_map_cells(pad_map_default());
    // The whole list is compared, so the order of the cells counts too. Four directions on their
    // own cursor keys share one cell, and a chord is shown with both its buttons.
    std::vector<std::string> expected = {"D-pad  cursor keys",
                                         "Stick  cursor keys",
                                         "A  EXE",
                                         "B  ESC",
                                         "X  F6",
                                         "Y  EXE",
                                         "Start  F1",
                                         "LB  F2",
                                         "RB  F3",
                                         "LT  F4",
                                         "RT  F5",
                                         "Back+Start  BREAK"};
    EXPECT_EQ(cells, expected);
    PadMap map = pad_map_default();
    std::vector<std::string> faults;
    // One changed direction is enough to split a shared cell. With D-pad up on EXE, the unchanged
    // down gets a cell of its own; with stick down on none, that direction has no cell and the
    // other three stand alone.
    pad_map_parse("dpup = EXE\nstickdown = none\n", &map, &faults);
    cells = pad_map_cells(map);
    auto has = [&cells](const std::string& cell) {
        return std::find(cells.begin(), cells.end(), cell) != cells.end();
    };
    EXPECT_TRUE(has("D-pad up  EXE") && has("D-pad down  DOWN") && has("Stick up  UP"));
    EXPECT_FALSE(has("Stick down  DOWN") || has("D-pad  cursor keys") || has("Stick  cursor keys"));
}

// The numbers are the button indices of the W3C standard gamepad. PAD_INPUT_COUNT, which is no
// input, is the answer for indices outside 0 to 16 and for a trigger, so a caller must check for
// it before using the result as an index.
TEST(PadMap, TheStandardGamepadLayout) {
    EXPECT_EQ(pad_input_of_standard_button(0), PAD_A);
    EXPECT_EQ(pad_input_of_standard_button(3), PAD_Y);
    EXPECT_EQ(pad_input_of_standard_button(6), PAD_INPUT_COUNT);  // a trigger: an axis
    EXPECT_EQ(pad_input_of_standard_button(8), PAD_BACK);
    EXPECT_EQ(pad_input_of_standard_button(9), PAD_START);
    EXPECT_EQ(pad_input_of_standard_button(15), PAD_DPRIGHT);
    EXPECT_EQ(pad_input_of_standard_button(16), PAD_GUIDE);
    EXPECT_EQ(pad_input_of_standard_button(17), PAD_INPUT_COUNT);
    EXPECT_EQ(pad_input_of_standard_button(-1), PAD_INPUT_COUNT);
}

}  // namespace

// The test pad's script: its steps, its faults by line, and the player's
// timing (a wait puts the next step later, from when it is taken).
TEST(PadScript, StepsFaultsAndTiming) {
    PadScript script;
    std::string fault;
    ASSERT_TRUE(
        pad_script_parse("attach  # plugged in\n"
                         "press a 40\n"
                         "stick -1 0.5\n"
                         "down lefttrigger\n"
                         "detach\n",
                         &script, &fault))
        << fault;
    // Five lines make seven steps because "press a 40" becomes three: down, a wait of 40 ms, and
    // up.
    ASSERT_EQ(script.steps.size(), 7u);
    EXPECT_EQ(script.steps[1].kind, PAD_STEP_DOWN);
    EXPECT_EQ(script.steps[2].ms, 40u);
    EXPECT_EQ(script.steps[3].kind, PAD_STEP_UP);
    EXPECT_EQ(script.steps[4].x, -1.0f);
    EXPECT_EQ(script.steps[5].input, PAD_LEFTTRIGGER);

    PadPlayer player;
    // The player hands out one step a call and null when none is due yet. The wait is never handed
    // out; it only moves the next step: taken at 1000, its 40 ms put the release at 41000, so
    // 40999 is still too early.
    const PadStep* step = pad_player_next(&player, script, 1000);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->kind, PAD_STEP_ATTACH);
    EXPECT_EQ(pad_player_next(&player, script, 1000)->kind, PAD_STEP_DOWN);
    EXPECT_EQ(pad_player_next(&player, script, 1000), nullptr) << "the hold has begun";
    EXPECT_EQ(pad_player_next(&player, script, 40999), nullptr);
    EXPECT_EQ(pad_player_next(&player, script, 41000)->kind, PAD_STEP_UP);
    // No wait is left after the release, so the remaining steps come out at the same time, and
    // null now means the end.
    while (pad_player_next(&player, script, 41000) != nullptr) {
    }
    EXPECT_TRUE(pad_player_done(player, script));

    struct Bad {
        const char* text;
        const char* fault;
    };
    // A stick direction cannot be pressed as a button, though a trigger can, as "down lefttrigger"
    // above shows. "nan" reads as a number in C but lies in no range, so it gets the same message
    // as 2.
    const Bad bads[] = {
        {"\n\npress q\n", "line 3: unknown button 'q'"},
        {"down stickup\n", "line 1: unknown button 'stickup'"},
        {"wait -5\n", "line 1: bad milliseconds '-5'"},
        {"press a 9999999\n", "line 1: bad milliseconds '9999999'"},
        {"stick 2 0\n", "line 1: stick X Y takes two numbers from -1 to 1"},
        {"stick nan 0\n", "line 1: stick X Y takes two numbers from -1 to 1"},
        {"jump\n",
         "line 1: expected attach, detach, down B, up B, press B [MS], stick X Y or wait MS"},
    };
    for (const Bad& bad : bads) {
        PadScript ignored;
        EXPECT_FALSE(pad_script_parse(bad.text, &ignored, &fault)) << bad.text;
        // The whole message is compared and the string is used again for each case, so a fault has
        // to replace the text of the one before it.
        EXPECT_EQ(fault, bad.fault);
    }
}
