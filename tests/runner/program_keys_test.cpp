// The keys a user program reads, as the help lists them: found in token
// images written as the tokenizer writes them.
#include "runner/program_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/token_image.h"
#include "platform/keys.h"

namespace {

// Closes each statement in the images below; two statements in one image are parted by it alone.
constexpr uint8_t end = TOKEN_LINE_END;

// Turns each key found into "row,column action", such as "9,6 GKEY 24", keeping the list's order,
// so that a plain vector comparison checks position, wording, order and count at once.
std::vector<std::string> found(const std::vector<uint8_t>& image) {
    ProgramKeyList list;
    program_keys_find(image.data(), static_cast<uint32_t>(image.size()), &list);
    std::vector<std::string> keys;
    for (int i = 0; i < list.count; ++i) {
        const ProgramKey& key = list.keys[i];
        keys.push_back(std::to_string(key.row) + "," + std::to_string(key.column) + " " +
                       key.action);
    }
    return keys;
}

TEST(ProgramKeys, LiteralGkeyNumbersPausAndWkey) {
    const uint8_t gkey = CMD_GKEY;
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        // In the form found() returns; empty where the image must yield no key.
        std::vector<std::string> keys;
    };
    // Digits after '.' are stored as their values, not as characters: '.', 2, 4 is .24. In the
    // case of repeated positions, GKEY .95 and PAUS both give (1,2); the first statement keeps the
    // entry, PAUS adds none, and GKEY .25 follows as (9,5).
    const Case cases[] = {
        {"GKEY .24 %K: Left", {'#', gkey, '.', 2, 4, 32, '%', 0, end}, {"9,6 GKEY 24"}},
        {"GKEY .91 names (1,3), coded 94",
         {'#', gkey, '.', 9, 1, 32, '%', 0, end},
         {"1,3 GKEY 91"}},
        {"a number no key has tests the break key",
         {'#', gkey, '.', 7, 32, '%', 0, end},
         {"0,0 GKEY 7"}},
        {"past the table too", {'#', gkey, '.', 2, 0, 0, 32, '%', 0, end}, {"0,0 GKEY 200"}},
        {"a variable is no literal", {'#', gkey, '%', 1, 32, '%', 0, end}, {}},
        {"nor a sum", {'#', gkey, '.', 2, '+', '.', 3, 32, '%', 0, end}, {}},
        {"PAUS waits for EXE", {'#', CMD_PAUS, end}, {"1,2 PAUS waits"}},
        {"WKEY for any key", {'#', CMD_WKEY, '%', 0, end}, {"255,0 WKEY waits"}},
        {"each position once, in the order of the statements",
         {'#', gkey, '.',  9,   5, 32, '%', 0,   end, '#', CMD_PAUS,
          end, '#',  gkey, '.', 2, 5,  32,  '%', 1,   end},
         {"1,2 GKEY 95", "9,5 GKEY 25"}},
        {"command bytes inside a string are text", {'$', 0, '=', '"', '#', CMD_PAUS, '"', end}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT rather than ASSERT, so one failing image doesn't hide the later ones.
        EXPECT_EQ(found(c.image), c.keys);
    }
}

}  // namespace
