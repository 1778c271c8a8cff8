/*
 * Saves painted sprites into a freshly formatted zone store and checks the exact text, zone size
 * and return code. Apart from the hex digit test, the tests fill the shared sprite_grid through
 * paint, call sprite_export with a size and a slot, and read the zone back with slot_text. The
 * grid is global and the store is not, so a test must paint before it saves but finds no zones
 * from earlier tests.
 */
#include "spredit/sprite_export.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/zone.h"
#include "spredit/editor.h"
#include "tests/support/zone_fixture.h"

namespace {

constexpr uint32_t area_start = 0x10000;

class SpriteExport : public ::testing::Test {
  protected:
    void SetUp() override { zone_fixture_format(area_start, area_start + 0x20000); }

    // The grid is stored by columns with a fixed stride of 16, even for 8 x 8 sprites: cell (x, y)
    // is at 16 * x + y. Cells outside the size keep what an earlier test left there.
    static void paint(uint8_t size, uint8_t value) {
        for (int x = 0; x < size; ++x) {
            for (int y = 0; y < size; ++y) sprite_grid[16 * x + y] = value;
        }
    }

    // The zone's data, with the carriage returns shown as '|'.
    static std::string slot_text(uint8_t slot, ZoneDesc* desc = nullptr) {
        ZoneDesc found;
        char name[9] = "AVUKSPR0";
        // Overwrites the last character, so slot 3 reads AVUKSPR3; this works for single-digit
        // slots.
        name[7] = static_cast<char>('0' + slot);
        if (zone_find(1, name, &found) == -1) return "<none>";
        if (desc != nullptr) *desc = found;
        // The explicit length keeps the zero bytes after the text, which a plain C string would
        // cut off.
        std::string text(reinterpret_cast<const char*>(zone_data(found)), found.data_length);
        for (char& c : text) {
            if (c == '\r') c = '|';
        }
        return text;
    }
};

TEST_F(SpriteExport, HexDigit) {
    EXPECT_EQ(hex_digit(0xA7, 0), 'A');
    EXPECT_EQ(hex_digit(0xA7, 1), '7');
    // Position 5 gives the low digit just as 1 does.
    EXPECT_EQ(hex_digit(0x0F, 5), 'F');
}

TEST_F(SpriteExport, TransparentEightByEight) {
    paint(8, VALUE_MASK);
    ASSERT_EQ(sprite_export(8, 1), 0);
    ZoneDesc desc;
    std::string text = slot_text(1, &desc);
    // 14 header characters, three lines of 17 and 5 zero bytes make 70 bytes of data; the zone's
    // own 24 bytes bring it to 94.
    EXPECT_EQ(desc.size, 94);
    EXPECT_EQ(text.substr(0, 65),
              "#BITM [NAME 8|0000000000000000|0000000000000000|FFFFFFFFFFFFFFFF|");
    EXPECT_EQ(text.substr(65), std::string(5, '\0'));
}

TEST_F(SpriteExport, BlackTopRow) {
    paint(8, VALUE_WHITE);
    for (int x = 0; x < 8; ++x) sprite_grid[16 * x] = VALUE_BLACK;
    ASSERT_EQ(sprite_export(8, 2), 0);
    // Skips the 14-character header. Black sets the bits in the first two lines, and the third
    // stays zero because no cell is mask.
    EXPECT_EQ(slot_text(2).substr(14, 51), "FF00000000000000|FF00000000000000|0000000000000000|");
}

TEST_F(SpriteExport, SixteenBySixteenHalves) {
    struct Case {
        int column;
        const char* start;
    };
    // Columns 8 and 7 lie on either side of the byte boundary. Column 8 is the top bit of the
    // second byte (00 80), column 7 the lowest bit of the first (01 00).
    for (Case c : {Case{8, "0080"}, Case{7, "0100"}}) {
        SCOPED_TRACE(c.column);
        paint(16, VALUE_WHITE);
        sprite_grid[16 * c.column] = VALUE_BLACK;
        ASSERT_EQ(sprite_export(16, 3), 0);
        ZoneDesc desc;
        std::string text = slot_text(3, &desc);
        // 14 + 3 * 65 = 209 bytes of data plus 24 for the zone; unlike the 8 x 8 text, no zero
        // bytes follow.
        EXPECT_EQ(desc.size, 233);
        EXPECT_EQ(text.substr(0, 14), "#BITM [NAME 6|");
        std::string line = std::string(c.start) + std::string(60, '0') + "|";
        EXPECT_EQ(text.substr(14, 65), line);
        EXPECT_EQ(text.substr(79, 65), line);
        EXPECT_EQ(text.substr(144, 65), std::string(64, '0') + "|");
    }
}

TEST_F(SpriteExport, SavingTwiceKeepsOneZoneWithTheNewerText) {
    paint(8, VALUE_WHITE);
    ASSERT_EQ(sprite_export(8, 4), 0);
    paint(8, VALUE_BLACK);
    ASSERT_EQ(sprite_export(8, 4), 0);
    ZoneDesc desc;
    EXPECT_EQ(slot_text(4, &desc).substr(14, 17), "FFFFFFFFFFFFFFFF|");
    EXPECT_EQ(desc.size, 94);
    int zones = 0;
    ZoneDesc walk;
    // Counts every zone of type 1, so an old copy left beside the new one would show up as 2.
    for (int16_t r = zone_first(&walk, 1); r == 1; r = zone_next(&walk)) ++zones;
    EXPECT_EQ(zones, 1);
}

TEST_F(SpriteExport, NoRoomKeepsTheOldSprite) {
    paint(8, VALUE_BLACK);
    ASSERT_EQ(sprite_export(8, 5), 0);
    std::string before = slot_text(5);
    // Fill the store so that a 16 x 16 save (233 bytes) cannot fit even after
    // the old 94-byte zone would be deleted.
    char filler[] = "FILLER0";
    while (zone_free_bytes() > 100) {
        int32_t size = zone_free_bytes() - 100;
        if (size > 60000) size = 60000;
        // Stops when the rest is too small for a zone. At most 123 bytes are then free, and 123 +
        // 94 = 217 is still below 233.
        if (size < 24) break;
        ASSERT_EQ(zone_change(1, filler, static_cast<uint16_t>(size), ZONE_CREATE), 0);
        // The next digit gives each filler its own name, so it adds a zone instead of replacing
        // the last one.
        ++filler[6];
    }
    ASSERT_LT(zone_free_bytes() + 94, 233);
    paint(16, VALUE_WHITE);
    EXPECT_EQ(sprite_export(16, 5), -2);
    EXPECT_EQ(slot_text(5), before);
}

// The room check counts the zone that the save replaces: with exactly the
// new size free once the old zone is gone the save goes ahead; one byte less
// and it is refused before anything is deleted.
TEST_F(SpriteExport, RoomCountsTheZoneItReplaces) {
    const std::string black_8 = "#BITM [NAME 8|" + std::string(16, 'F') + "|" +
                                std::string(16, 'F') + "|" + std::string(16, '0') + "|" +
                                std::string(5, '\0');
    const std::string zero_line = std::string(64, '0') + "|";
    const std::string white_16 = "#BITM [NAME 6|" + zero_line + zero_line + zero_line;
    struct Case {
        uint32_t room;  // free bytes before the first save
        int16_t result;
        // A reference, so the strings it is bound to must outlive the loop; both are locals of the
        // test.
        const std::string& text;
    };
    for (const Case& c : {Case{233, 0, white_16}, Case{232, -2, black_8}}) {
        SCOPED_TRACE(c.room);
        zone_fixture_format(area_start, area_start + c.room);
        paint(8, VALUE_BLACK);
        ASSERT_EQ(sprite_export(8, 1), 0);
        // Confirms that the store takes nothing for itself: with a room of 233, 139 bytes are free
        // beside the 94-byte zone.
        ASSERT_EQ(zone_free_bytes() + 94, static_cast<int32_t>(c.room));
        paint(16, VALUE_WHITE);
        EXPECT_EQ(sprite_export(16, 1), c.result);
        EXPECT_EQ(slot_text(1), c.text);
    }
}

}  // namespace
