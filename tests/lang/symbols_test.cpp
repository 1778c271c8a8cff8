// The tokenizer's name tables: lookups give the index a scan from the
// start would give, whatever the index beside the names does.
#include "lang/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Symbols, FindsEveryNameAtItsIndex) {
    SymbolTable table;
    symbol_table_init(&table, symbol_capacity_max);
    std::vector<std::string> names;
    // Names of one to five characters that differ in one place only, so
    // many share hash chains.
    for (int i = 0; i < symbol_capacity_max; ++i) {
        std::string name = std::string(1 + i % 5, 'A');
        name[static_cast<size_t>(i % 5)] = static_cast<char>('0' + i / 5 % 10);
        if (i >= 50) name[0] = 'Z';
        names.push_back(name);
        ASSERT_EQ(symbol_add(&table, name.c_str()), i) << name;
    }
    EXPECT_EQ(symbol_add(&table, "NEW"), -2);
    for (int i = 0; i < symbol_capacity_max; ++i) {
        // The first of equal names is the one found.
        int expected = i;
        for (int j = 0; j < i; ++j) {
            if (names[static_cast<size_t>(j)] == names[static_cast<size_t>(i)]) {
                expected = j;
                break;
            }
        }
        EXPECT_EQ(symbol_find(&table, names[static_cast<size_t>(i)].c_str()), expected)
            << names[static_cast<size_t>(i)];
    }
    // What follows a name's terminator does not count.
    const char padded[6] = {'Z', '0', 0, 'X', 'Y', 0};
    EXPECT_EQ(symbol_find(&table, padded), symbol_find(&table, "Z0"));
    EXPECT_EQ(symbol_find(&table, "QQQQQ"), -1);
    EXPECT_EQ(symbol_find(&table, ""), -1);
}

TEST(Symbols, PutNamesAReservedEntry) {
    SymbolTable table;
    symbol_table_init(&table, 10);
    table.names[0][0] = 15;  // reserved, as the tokenizer keeps MAIN's entry
    table.count = 1;
    ASSERT_EQ(symbol_add(&table, "LOOP"), 1);
    EXPECT_EQ(symbol_find(&table, "MAIN"), -1);
    symbol_put(&table, 0, "MAIN");
    EXPECT_EQ(symbol_find(&table, "MAIN"), 0);
    EXPECT_EQ(symbol_find(&table, "LOOP"), 1);
    EXPECT_TRUE(name_equal(table.names[0], "MAIN"));
}

}  // namespace
