// The example programs, run in-process.
#include <gtest/gtest.h>

#include <string>

#include "interp/vars.h"
#include "tests/interp/interp_fixture.h"
#include "tests/support/run.h"

namespace {

// An example's text without its "VUK:" header line, which run_vuk adds.
std::string example(const std::string& name) {
    std::string text = read_file(std::string(VUK_SOURCE_DIR) + "/examples/" + name);
    // rfind from position 0 can match only at the start of the text. This is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(text.rfind("VUK:\n", 0), 0u) << name;
    // Drops the five characters of "VUK:\n"; leaving them in would give the program two headers.
    return text.substr(5);
}

int black_pixels() {
    std::string screen = display_text();
    int n = 0;
    // display_text gives the screen as characters, and only '4' is counted as black.
    for (char c : screen) n += c == '4' ? 1 : 0;
    return n;
}

TEST(Examples, HelloWaitsForExe) {
    MachineStub stub;
    // The key goes down only at the 100th key test, so a program that ended without waiting would
    // fall short of the count checked below.
    stub.on_key_test = [](MachineStub& s, int, int) {
        if (s.key_tests == 100) s.held.insert({1, 2});
    };
    InterpResult run = run_vuk(stub, example("hello.vuk"));
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_GE(stub.key_tests, 100);
    EXPECT_GT(black_pixels(), 300);  // frame and text
}

TEST(Examples, CounterKeepsItsCountInTheSaveZone) {
    InterpOptions options;
    for (int runs = 1; runs <= 3; ++runs) {
        InterpResult run = run_vuk(example("counter.vuk"), options);
        ASSERT_FALSE(run.reported) << run.error;
        EXPECT_EQ(slot_value(run.save_data, 0), runs);
        EXPECT_STREQ(string_vars[0], ("Runs so far: " + std::to_string(runs)).c_str());
        // Hands the saved data to the next run, so the count goes 1, 2, 3; without it each run
        // would start again at 1.
        options.save_data = run.save_data;
    }
}

TEST(Examples, KeysShowsTheCodeOfTheKeyPressed) {
    MachineStub stub;
    stub.held = {{2, 3}};
    InterpResult run = run_vuk(stub, example("keys.vuk"));
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(slot_value(run.save_data, 0), 81);
    EXPECT_STREQ(string_vars[0], "Key code 81");
}

TEST(Examples, BounceEndsOnF1) {
    MachineStub stub;
    stub.on_key_test = [](MachineStub& s, int row, int column) {
        static int f1_tests = 0;
        // The static count outlives the run, so it is reset at the first key test in case the test
        // is repeated in one process.
        if (s.key_tests == 1) f1_tests = 0;
        // The && chain raises the count only for row 10, column 6. The 300th test of that key
        // finds it down, which matches the 300 the program saves.
        if (row == 10 && column == 6 && ++f1_tests == 300) s.held.insert({10, 6});
    };
    InterpResult run = run_vuk(stub, example("bounce.vuk"));
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(slot_value(run.save_data, 0), 300);
    // The ball stayed inside the frame.
    EXPECT_GE(sprites[0].x, 0);
    EXPECT_LE(sprites[0].x, 120);
    EXPECT_GE(sprites[0].y, 0);
    EXPECT_LE(sprites[0].y, 56);
}

TEST(Examples, DiceCountsEveryRoll) {
    InterpOptions options;
    // A fixed seed makes the rolls repeatable, so the bound of 50 cannot fail by chance; 600 rolls
    // average 100 a face.
    options.seed = 42;
    InterpResult run = run_vuk(example("dice.vuk"), options);
    ASSERT_FALSE(run.reported) << run.error;
    int total = 0;
    for (int face = 1; face <= 6; ++face) {
        int count = slot_value(run.save_data, face);
        EXPECT_GT(count, 50) << face;
        total += count;
    }
    EXPECT_EQ(total, 600);
    // The faces are counted in slots 1 to 6, so nothing may have landed in slot 0.
    EXPECT_EQ(slot_value(run.save_data, 0), 0);
}

}  // namespace
