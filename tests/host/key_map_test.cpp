/*
 * Holds the host's key table, the handheld's scan order and the key script's names against each
 * other, with matrix positions as the common ground. The table is walked towards the scan order
 * and back, so a key missing on either side is found. The lookups by name, character and usage and
 * the printed table are then checked on chosen keys. The tests only read constant tables and can
 * run in any order.
 */
#include "host/input/key_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/input/key_script.h"
#include "platform/keys.h"
#include "tests/host/probe_output.h"

namespace {

TEST(KeyMap, CodesMatchTheMatrixAndEveryScannedKeyIsReachable) {
    std::set<std::pair<int, int>> reached;
    std::set<std::string> names;
    for (const KeyMapEntry& entry : key_map) {
        SCOPED_TRACE(entry.pc_key);
        ASSERT_NE(entry.pc_key[0], 0);
        // insert reports false in `second` for a name already in the set, which catches
        // duplicates.
        EXPECT_TRUE(names.insert(entry.pc_key).second) << "named twice";
        EXPECT_EQ(entry.code, key_code_at(entry.row, entry.column));
        reached.insert({entry.row, entry.column});
        // A usage of 0 means the entry has none. Comparing addresses asks for this very entry, so
        // two entries sharing a usage would fail.
        if (entry.usage != 0) {
            EXPECT_EQ(key_map_by_usage(entry.usage), &entry);
        }
    }
    // The other direction: a scanned position without a PC key could never be pressed. int{} makes
    // the small row and column print as numbers, not characters.
    for (const KeyScanEntry& scan : key_scan_order) {
        EXPECT_EQ(reached.count({scan.position.row, scan.position.column}), 1u)
            << int{scan.position.row} << "," << int{scan.position.column};
    }
}

// A position exists, for these tests, if key_scan_order lists it.
bool scanned(int row, int column) {
    for (const KeyScanEntry& scan : key_scan_order) {
        if (scan.position.row == row && scan.position.column == column) return true;
    }
    return false;
}

// The host's tables name only positions the key reads know, and a key
// script's names are the positions the code's names are.
TEST(KeyMap, NamesOnlyPositionsThatExist) {
    for (const KeyMapEntry& entry : key_map) {
        EXPECT_TRUE(scanned(entry.row, entry.column)) << entry.pc_key;
    }
    struct Case {
        const char* name;
        KeyPosition key;
    };
    const Case cases[] = {
        {"F1", KEY_F1},
        {"F6", KEY_F6},
        {"ESC", KEY_ESC},
        {"BREAK", KEY_BREAK},
        {"UP", KEY_UP},
        {"DOWN", KEY_DOWN},
        {"LEFT", KEY_LEFT},
        {"RIGHT", KEY_RIGHT},
        {"EXE", KEY_EXE},
        {"CONTRAST0", KEY_CONTRAST_0},
        {"CONTRAST1", KEY_CONTRAST_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 matches none of the keys above, so a lookup that returned true without filling in the
        // position would be noticed.
        uint8_t row = 99, column = 99;
        ASSERT_TRUE(key_script_key(c.name, &row, &column));
        EXPECT_TRUE((KeyPosition{row, column} == c.key));
        EXPECT_STREQ(key_script_name(row, column), c.name);
    }
    // Walks the whole matrix, so a script name given to an unscanned position is caught even when
    // it is not among the cases above.
    for (int row = 0; row < key_rows; ++row) {
        for (int column = 0; column < key_columns; ++column) {
            if (key_script_name(row, column) != nullptr) {
                EXPECT_TRUE(scanned(row, column)) << key_script_name(row, column);
            }
        }
    }
}

TEST(KeyMap, Lookups) {
    struct Case {
        const KeyMapEntry* entry;
        int row, column;
    };
    // Different ways in must meet at one position: both cases of Q at 3,3, both line ends at 1,2,
    // and 0x1B and usage 41 at 7,3.
    const Case cases[] = {
        {key_map_by_name("up"), 9, 5},       {key_map_by_name("F6"), 10, 1},
        {key_map_by_name("PageDown"), 6, 1}, {key_map_by_name("PageUp"), 5, 1},
        {key_map_by_char('Q'), 3, 3},        {key_map_by_char('q'), 3, 3},
        {key_map_by_char('\n'), 1, 2},       {key_map_by_char('\r'), 1, 2},
        {key_map_by_char(0x1B), 7, 3},       {key_map_by_char(0x03), 0, 0},
        {key_map_by_usage(41), 7, 3},        {key_map_by_usage(72), 0, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        ASSERT_NE(c.entry, nullptr);
        EXPECT_EQ(c.entry->row, c.row);
        EXPECT_EQ(c.entry->column, c.column);
    }
    // A miss gives null. Usage 0 must miss as well, or it would match the entries that have no
    // usage.
    EXPECT_EQ(key_map_by_char('p'), nullptr);
    EXPECT_EQ(key_map_by_name("NoSuchKey"), nullptr);
    EXPECT_EQ(key_map_by_usage(0), nullptr);
}

TEST(KeyMap, PrintsOneLinePerKey) {
    std::string printed = key_map_printed();
    EXPECT_EQ(printed.rfind("PC key       position  code  name\n", 0), 0u) << printed;
    // The handheld's name, as the programs' texts and key scripts say it.
    EXPECT_NE(printed.find("\nEnter        1,2       95    EXE\n"), std::string::npos) << printed;
    // A key without a code shows "-". One without a name, like Tab below, ends its line right
    // there with no trailing blanks.
    EXPECT_NE(printed.find("\nPageDown     6,1       -     CONTRAST0\n"), std::string::npos);
    EXPECT_NE(printed.find("\nTab          8,3       -\n"), std::string::npos);
    EXPECT_NE(printed.find("\nQ            3,3       71\n"), std::string::npos);
    int lines = 0;
    for (char c : printed) lines += c == '\n';
    // The one extra line is the heading.
    EXPECT_EQ(lines, key_map_length + 1);
}

}  // namespace
