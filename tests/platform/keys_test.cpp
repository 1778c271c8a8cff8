// The key matrix test, the scan order with its codes, and the waits.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/machine.h"
#include "tests/support/machine_stub.h"

namespace {

using Held = std::vector<std::pair<int, int>>;

// Replaces whatever was held before, so a second call does not add to the first. Each pair is
// (row, column), the argument order of key_test.
void hold(MachineStub& stub, const Held& keys) {
    stub.held.clear();
    for (const auto& key : keys) stub.held.insert(key);
}

// The key code layout of the key face, written out independently of the
// scan table: codes[row][6 - column], -1 where the key functions never look.
const int key_face[11][7] = {
    {-1, -1, -1, -1, -1, -1, 65}, {91, 92, 93, 94, 95, -1, -1}, {82, 83, 84, 81, 85, -1, -1},
    {72, 73, 74, 71, 75, -1, -1}, {62, 63, 64, 61, -1, -1, -1}, {51, 52, 53, 54, 55, 0, -1},
    {41, 42, 43, 44, 45, 0, -1},  {31, 32, 33, 0, -1, -1, -1},  {21, 22, 23, 0, -1, -1, -1},
    {24, 25, 34, 26, -1, -1, -1}, {11, 12, 13, 14, 15, 0, -1},
};

// Checks the table in both directions: each entry must match its cell of key_face, and the number
// of distinct positions must equal the number of scanned cells, so a missing entry shows up as
// well as a wrong one.
TEST(Keys, ScanTableCoversTheKeyFaceOnce) {
    std::set<std::pair<int, int>> seen;
    for (const KeyScanEntry& entry : key_scan_order) {
        int row = entry.position.row, column = entry.position.column;
        SCOPED_TRACE(testing::Message() << "(" << row << "," << column << ")");
        ASSERT_LT(row, 11);
        ASSERT_LT(column, 7);
        // Rows of key_face are written with column 6 first, hence the mirrored index: position
        // (10,6) reads key_face[10][0], which is 11.
        EXPECT_EQ(entry.code, key_face[row][6 - column]);
        EXPECT_EQ(key_code_at(entry.position.row, entry.position.column), entry.code);
        EXPECT_TRUE(seen.insert({row, column}).second) << "scanned twice";
    }
    // Cells holding 0 count too: those keys are scanned but have no code. Only the -1 cells are
    // left out, which makes 50.
    int cells = 0;
    for (const auto& row : key_face) {
        for (int code : row) cells += code >= 0;
    }
    EXPECT_EQ(static_cast<int>(seen.size()), cells);
    // (0,1) is inside the matrix but not scanned, and (11,0) is past the last row. Both give 0,
    // the same answer as a scanned key without a code.
    EXPECT_EQ(key_code_at(0, 1), 0);
    EXPECT_EQ(key_code_at(11, 0), 0);
}

// The names the code uses, against the positions and codes written out here.
TEST(Keys, NamedKeysLieWhereTheKeyFaceHasThem) {
    struct Case {
        const char* name;
        KeyPosition key;
        int row, column, code;
    };
    const Case cases[] = {
        {"F1", KEY_F1, 10, 6, 11},
        {"F2", KEY_F2, 10, 5, 12},
        {"F3", KEY_F3, 10, 4, 13},
        {"F4", KEY_F4, 10, 3, 14},
        {"F5", KEY_F5, 10, 2, 15},
        {"F6", KEY_F6, 10, 1, 0},
        {"ESC", KEY_ESC, 7, 3, 0},
        {"BREAK", KEY_BREAK, 0, 0, 65},
        {"CONTRAST0", KEY_CONTRAST_0, 6, 1, 0},
        {"CONTRAST1", KEY_CONTRAST_1, 5, 1, 0},
        {"LEFT", KEY_LEFT, 9, 6, 24},
        {"UP", KEY_UP, 9, 5, 25},
        {"DOWN", KEY_DOWN, 9, 4, 34},
        {"RIGHT", KEY_RIGHT, 9, 3, 26},
        {"EXE", KEY_EXE, 1, 2, 95},
        {"Y", KEY_Y, 4, 3, 61},
        {"B", KEY_B, 8, 6, 21},
        {"N", KEY_N, 8, 5, 22},
        {"PLUS", KEY_PLUS, 2, 3, 81},
        {"MINUS", KEY_MINUS, 2, 2, 85},
        {"SPACE", KEY_SPACE, 8, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.row, c.row);
        EXPECT_EQ(c.key.column, c.column);
        // For F6, ESC and the other names with code 0 this tells a scanned key from an unscanned
        // one, whose cell would hold -1.
        EXPECT_EQ(key_face[c.row][6 - c.column], c.code) << "not a scanned position";
    }
}

// Key codes and key numbers to positions and back, for every one of them.
TEST(Keys, CodesAndKeyNumbersRoundTripThroughTheirPositions) {
    int numbered = 0;
    for (const KeyScanEntry& entry : key_scan_order) {
        const KeyPosition at = entry.position;
        SCOPED_TRACE(testing::Message() << "(" << int{at.row} << "," << int{at.column} << ")");
        // Five scanned keys share code 0, so that code cannot lead back to one position and is
        // left out of the round trip.
        if (entry.code != 0) {
            EXPECT_TRUE(key_code_position(entry.code) == at);
        }
        if (entry.number != 0) {
            ++numbered;
            EXPECT_TRUE(key_number_position(entry.number) == at);
        }
    }
    EXPECT_EQ(numbered, 45);
    // Numbers no position has, and those outside the range, test the break key.
    for (int k : {-1, 0, 1, 10, 16, 20, 27, 35, 46, 56, 60, 66, 70, 76, 80, 86, 90, 96, 255}) {
        EXPECT_TRUE(key_number_position(k) == KEY_BREAK) << k;
    }
    // Every number maps to a position whose number it is, or to the break key.
    for (int k = 0; k < key_number_count; ++k) {
        KeyPosition at = key_number_position(k);
        bool found = false;
        for (const KeyScanEntry& entry : key_scan_order) {
            // A number that no position has falls back to the break key, which is itself in the
            // scan table, so the loop still meets an entry at that position and accepts it.
            if (entry.position == at) found = entry.number == k || at == KEY_BREAK;
        }
        EXPECT_TRUE(found) << "key number " << k;
    }
    EXPECT_TRUE(key_code_position(0) == KEY_BREAK);
    EXPECT_TRUE(key_code_position(99) == KEY_BREAK);
}

TEST(Keys, KeyTestReadsOnePositionAtASafePoint) {
    MachineStub stub;
    hold(stub, {{3, 4}, {10, 6}});
    // The result is the bit of the column, not 1: column 4 gives 1 << 4 = 0x10 and column 6 gives
    // 0x40.
    EXPECT_EQ(key_test(3, 4), 0x10);
    EXPECT_EQ(key_test(10, 6), 0x40);
    EXPECT_EQ(key_test(3, 5), 0);
    EXPECT_EQ(key_test(4, 4), 0);
    EXPECT_EQ(stub.key_tests, 4);
    EXPECT_EQ(stub.safe_points[SAFE_POINT_KEY_TEST], 4);
    // Outside the matrix: 0, and the host is not asked.
    stub.held.insert({11, 0});
    // These positions are marked as held so that the zeros below cannot come from the keys simply
    // being up.
    stub.held.insert({0, 7});
    EXPECT_EQ(key_test(11, 0), 0);
    EXPECT_EQ(key_test(0, 7), 0);
    EXPECT_EQ(key_test(255, 255), 0);
    EXPECT_EQ(stub.key_tests, 4);
}

TEST(Keys, ReadGivesTheFirstHeldInScanOrder) {
    struct Case {
        const char* name;
        Held held;
        uint8_t code;
    };
    // With several keys held, the first in scan order decides even if it has no code: (6,1) hides
    // (4,6) and the read gives 0, while (4,6) comes ahead of F1 and gives 62.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"(4,6) alone", {{4, 6}}, 62},
        {"(4,6) behind uncoded (6,1)", {{4, 6}, {6, 1}}, 0},
        {"(4,6) before F1", {{4, 6}, {10, 6}}, 62},
        {"(3,5) before (3,6)", {{3, 5}, {3, 6}}, 73},
        {"ESC stops the scan", {{7, 3}, {8, 6}}, 0},
        {"F6 has no code", {{10, 1}}, 0},
        {"break key", {{0, 0}, {7, 6}}, 65},
        {"cursor keys", {{9, 3}, {9, 6}}, 24},
        {"unscanned position", {{0, 1}}, 0},
        {"last in order", {{10, 2}}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineStub stub;
        hold(stub, c.held);
        EXPECT_EQ(key_read(), c.code);
        // The released read gives the same code once the keys are let go.
        stub.on_key_test = [](MachineStub& s, int, int) {
            // The count includes the tests made by key_read above. Two full scans take 100 at
            // most, so the keys are still down when the released read picks its code; without the
            // clearing, its wait for a held key would not end.
            if (s.key_tests == 200) s.held.clear();
        };
        EXPECT_EQ(key_read_released(), c.code);
    }
}

TEST(Keys, NothingHeldScansAllFiftyOnce) {
    MachineStub stub;
    EXPECT_EQ(key_read(), 0);
    EXPECT_EQ(stub.key_tests, key_scan_length);
    EXPECT_EQ(key_read_released(), 0);
    // With no key found there is no release to wait for, so the second read costs exactly one more
    // scan.
    EXPECT_EQ(stub.key_tests, 2 * key_scan_length);
}

// Per-test timelines driven by the count of key tests.
int tests_of_23 = 0;

TEST(Keys, ReadReleasedWaitsForThatKeyOnly) {
    MachineStub stub;
    // The counter outlives the test. Left at 20 by an earlier run, it would never equal 20 again
    // and the key would never be let go.
    tests_of_23 = 0;
    hold(stub, {{2, 3}, {9, 5}});
    stub.on_key_test = [](MachineStub& s, int row, int column) {
        if (row == 2 && column == 3 && ++tests_of_23 == 20) s.held.erase({2, 3});
    };
    EXPECT_EQ(key_read_released(), 81);
    // The test that finds (2,3) released is the last one made of it; no further scan follows.
    EXPECT_EQ(tests_of_23, 20);
    // (9,5) stays down throughout, so a wait for all keys to be up would never have returned.
    EXPECT_EQ(stub.held.count({9, 5}), 1u);
}

TEST(Keys, WaitCodeIgnoresOtherKeysUntilItsOwnIsReleased) {
    // (4,6) held for tests 0..99, F1 pressed at 300 and released at 400.
    MachineStub stub;
    hold(stub, {{4, 6}});
    stub.on_key_test = [](MachineStub& s, int, int) {
        if (s.key_tests == 100) s.held.erase({4, 6});
        if (s.key_tests == 300) s.held.insert({10, 6});
        if (s.key_tests == 400) s.held.erase({10, 6});
    };
    key_wait_code(11);
    // Code 62 during the first 100 tests must not end the wait, nor may the press of F1 at 300
    // before its release at 400.
    EXPECT_GE(stub.key_tests, 400);
    EXPECT_TRUE(stub.held.empty());
}

TEST(Keys, WaitReturnsTheFirstCodeRead) {
    MachineStub stub;
    stub.on_key_test = [](MachineStub& s, int, int) {
        if (s.key_tests == 120) s.held.insert({6, 1});  // uncoded: keeps waiting
        // The assignment replaces the whole set, so (6,1) goes up as (5,5) goes down and cannot
        // hide its code 52.
        if (s.key_tests == 200) s.held = {{5, 5}};
    };
    // Nothing releases (5,5), so this also shows that key_wait returns while the key is still
    // down.
    EXPECT_EQ(key_wait(), 52);
    EXPECT_GE(stub.key_tests, 200);
}

// Answers of the all-rows read, in order; after the list nothing is held.
std::vector<bool> any_answers;
// Both the index of the next answer and the number of reads made so far.
size_t any_reads = 0;

TEST(Keys, WaitNoneNeedsTwoEmptyReadsInARow) {
    struct Case {
        std::vector<bool> answers;
        size_t reads;
    };
    // A held answer starts the count of empty reads again. For {false, true, false} the first
    // empty read is cancelled by the second, the third counts as one, and the fourth, past the end
    // of the list, completes the pair: 4 reads.
    const Case cases[] = {
        {{}, 2},
        {{true, true, true}, 5},
        {{false, true, false}, 4},
        {{false, true, false, true, false}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answers " << c.answers.size());
        MachineStub stub;
        any_answers = c.answers;
        any_reads = 0;
        machine.key_any_held = [] {
            bool held = any_reads < any_answers.size() && any_answers[any_reads];
            ++any_reads;
            return held;
        };
        key_wait_none();
        EXPECT_EQ(any_reads, c.reads);
        // Each all-rows read passes one safe point, counted under the same kind as the single key
        // tests.
        EXPECT_EQ(stub.safe_points[SAFE_POINT_KEY_TEST], static_cast<int>(c.reads));
    }
}

}  // namespace
