/*
 * Checks what zone_change does to the stored bytes when it creates, resizes or deletes a zone.
 * Each test formats a store in machine_ram, makes changes, then compares zone addresses, contents
 * and directory slots with values worked out by hand. Zones lie end to end, ordered by type and
 * then by name, so a change moves the zones after it and shifts the later slots by the same number
 * of bytes. Refused changes are checked by comparing a copy of the whole memory taken beforehand.
 * Addresses have to be looked up again after a change, since an earlier one may be out of date.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/zone_fixture.h"

namespace {

constexpr uint32_t area = 0x10000;

// The copy covers the directory as well as the zones, so a refused change cannot leave a
// half-updated slot unseen.
std::vector<uint8_t> ram_snapshot() {
    return std::vector<uint8_t>(machine_ram, machine_ram + ram_bytes);
}

bool ram_equals(const std::vector<uint8_t>& snapshot) {
    return std::memcmp(snapshot.data(), machine_ram, ram_bytes) == 0;
}

std::string ram_text(uint32_t at, uint32_t count) {
    return std::string(reinterpret_cast<const char*>(machine_ram + at), count);
}

// Creates a zone and fills its data with `text` (repeated to the length).
void make_zone(uint16_t type, const char* name, uint16_t size, const std::string& text = "") {
    // A failed ASSERT only leaves this helper. The calling test goes on, so its later checks may
    // fail as a result.
    ASSERT_EQ(zone_change(type, name, size, ZONE_CREATE), 0) << name;
    ZoneDesc desc;
    ASSERT_EQ(zone_find(type, name, &desc), size) << name;
    // An empty text leaves the data as zone_change made it, and the test for it also keeps the
    // remainder below from dividing by zero. With "abc" and 7 data bytes the fill is "abcabca".
    for (uint32_t i = 0; !text.empty() && i < desc.data_length; ++i) {
        zone_data(desc)[i] = static_cast<uint8_t>(text[i % text.size()]);
    }
}

uint32_t zone_address(uint16_t type, const char* name) {
    ZoneDesc desc;
    // Zero can stand for a missing zone because every store in these tests starts above address 0.
    if (zone_find(type, name, &desc) == -1) return 0;
    return far_to_linear(desc.header);
}

std::string zone_text(uint16_t type, const char* name) {
    ZoneDesc desc;
    if (zone_find(type, name, &desc) == -1) return "<none>";
    return std::string(reinterpret_cast<const char*>(zone_data(desc)), desc.data_length);
}

// The names of a type's zones in walk order.
std::vector<std::string> names_of(uint16_t type) {
    std::vector<std::string> names;
    ZoneDesc desc;
    // The loop must stop at -2 as well as -1, because at -2 the description already holds a zone
    // of another type.
    for (int16_t r = zone_first(&desc, type); r == 1; r = zone_next(&desc))
        names.push_back(desc.name);
    return names;
}

// The end address is not included, so an empty range counts as all zero.
bool all_zero(uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        if (machine_ram[i] != 0) return false;
    }
    return true;
}

class ZoneChange : public ::testing::Test {
  protected:
    void SetUp() override { zone_fixture_format(area, area + 0x20000); }
};

TEST_F(ZoneChange, CreateBetweenTwoZonesKeepsOrderAndShiftsLaterSlots) {
    make_zone(1, "ALPHA", 30, "a");
    make_zone(1, "GAMMA", 40, "g");
    make_zone(2, "X", 20, "x");
    ASSERT_EQ(zone_change(1, "BETA", 50, ZONE_CREATE), 0);

    // The zones now take 30 + 50 + 40 + 20 = 140 bytes. BETA goes in at 30, GAMMA moves from 30 to
    // 80 and X from 70 to 120.
    EXPECT_EQ(names_of(1), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    EXPECT_EQ(zone_address(1, "ALPHA"), area);
    EXPECT_EQ(zone_address(1, "BETA"), area + 30);
    EXPECT_EQ(zone_address(1, "GAMMA"), area + 80);
    EXPECT_EQ(zone_address(2, "X"), area + 120);
    EXPECT_EQ(zone_fixture_slot_count(1), 3);
    EXPECT_EQ(zone_fixture_slot_address(2), area + 120);
    // Types without zones point at the first free byte, where a first zone of theirs would go. All
    // of them must therefore move along with the end of the used area.
    for (int slot = 3; slot <= 16; ++slot) {
        EXPECT_EQ(zone_fixture_slot_address(slot), area + 140) << slot;
    }
    EXPECT_EQ(zone_fixture_slot_address(17), area + 139);
    EXPECT_EQ(zone_text(1, "GAMMA"), std::string(16, 'g'));
    EXPECT_EQ(zone_text(2, "X"), std::string(6, 'x'));

    // The new zone's bytes: size, type, name zero-padded, tag and reserved
    // zero, zeroed data, trailer 0 and size.
    uint32_t z = area + 30;
    EXPECT_EQ(ram_word(z), 50);
    EXPECT_EQ(ram_byte(z + 2), 1);
    EXPECT_EQ(ram_text(z + 3, 8), std::string("BETA\0\0\0\0", 8));
    // This range holds 8 tag bytes, 2 reserved bytes and 26 data bytes, ending at 50 - 3 = 47,
    // where the trailer starts.
    EXPECT_TRUE(all_zero(z + 11, z + 47));
    EXPECT_EQ(ram_byte(z + 47), 0);
    EXPECT_EQ(ram_word(z + 48), 50);
}

TEST_F(ZoneChange, FirstZoneOfAnEmptyTypeGoesAtItsSlot) {
    make_zone(3, "LATER", 20, "l");
    ASSERT_EQ(zone_fixture_slot_address(2), area);
    // The new zone goes in at slot 2's own address, so slots 1 and 2 stay and only slots 3 and up
    // move by 16. The test starts with both types 2 and 3 pointing at the same place.
    ASSERT_EQ(zone_change(2, "FIRST", 16, ZONE_CREATE), 0);
    EXPECT_EQ(zone_address(2, "FIRST"), area);
    EXPECT_EQ(zone_fixture_slot_address(2), area);
    EXPECT_EQ(zone_fixture_slot_address(3), area + 16);
    EXPECT_EQ(zone_address(3, "LATER"), area + 16);
    EXPECT_EQ(zone_text(3, "LATER"), std::string(6, 'l'));
    EXPECT_EQ(zone_fixture_slot_count(2), 1);
    EXPECT_EQ(zone_fixture_slot_address(1), area);
}

TEST_F(ZoneChange, CreateOfExactlyTheFreeRoomFitsAndOneMoreDoesNot) {
    zone_fixture_format(area, area + 1000);
    make_zone(1, "FILL", 200);
    int32_t free_room = zone_free_bytes();
    ASSERT_EQ(free_room, 800);
    auto before = ram_snapshot();
    EXPECT_EQ(zone_change(1, "MORE", static_cast<uint16_t>(free_room + 1), ZONE_CREATE), -2);
    // Growing needs room only for the difference: from 200 to 1001 is 801 bytes, one more than the
    // 800 free.
    EXPECT_EQ(
        zone_change(1, "FILL", static_cast<uint16_t>(200 + free_room + 1), ZONE_CREATE_OR_RESIZE),
        -2);
    EXPECT_TRUE(ram_equals(before));
    EXPECT_EQ(zone_change(1, "MORE", static_cast<uint16_t>(free_room), ZONE_CREATE), 0);
    EXPECT_EQ(zone_free_bytes(), 0);
    EXPECT_EQ(zone_fixture_slot_address(17), area + 999);

    // An image whose last byte in use is the limit itself: no room, not -1.
    zone_fixture_set_slot_address(19, area + 999);
    EXPECT_EQ(zone_free_bytes(), 0);
    before = ram_snapshot();
    EXPECT_EQ(zone_change(1, "LAST", 24, ZONE_CREATE), -2);
    EXPECT_TRUE(ram_equals(before));
}

TEST_F(ZoneChange, ResizeToTheSameSizeWritesNothing) {
    make_zone(1, "SAME", 40, "s");
    // A change normally copies slot 3 into slot 18. Slot 3 is at area + 40 here, so a copy would
    // replace the planted address and the memory would differ.
    zone_fixture_set_slot_address(18, 0x12345);  // would show a slot-18 copy
    auto before = ram_snapshot();
    EXPECT_EQ(zone_change(1, "SAME", 40, ZONE_CREATE_OR_RESIZE), 0);
    EXPECT_TRUE(ram_equals(before));
}

TEST_F(ZoneChange, GrowAddsZerosAtTheDataEndAndShrinkCutsThere) {
    make_zone(1, "DOC", 27, "abc");
    make_zone(1, "NEXT", 26, "nn");
    uint32_t doc = zone_address(1, "DOC");

    ASSERT_EQ(zone_change(1, "DOC", 29, ZONE_CREATE_OR_RESIZE), 0);
    EXPECT_EQ(zone_address(1, "DOC"), doc);
    // The data grows from 3 to 5 bytes, with two zeros after "abc". The trailer follows: a zero,
    // then the new size 29 as 0x1d 0x00. The old trailer must not be left inside the data.
    EXPECT_EQ(ram_text(doc + 21, 8), std::string("abc\0\0\0\x1d\0", 8));
    EXPECT_EQ(zone_address(1, "NEXT"), doc + 29);
    EXPECT_EQ(zone_text(1, "NEXT"), "nn");
    EXPECT_EQ(zone_fixture_slot_address(17), area + 29 + 26 - 1);

    ASSERT_EQ(zone_change(1, "DOC", 27, ZONE_CREATE_OR_RESIZE), 0);
    // Shrinking drops the two added bytes and writes the trailer again right after "abc", with 27
    // as 0x1b 0x00.
    EXPECT_EQ(ram_text(doc + 21, 6), std::string("abc\0\x1b\0", 6));
    EXPECT_EQ(zone_address(1, "NEXT"), doc + 27);
    EXPECT_EQ(zone_text(1, "NEXT"), "nn");
    // The two bytes freed at the old end of the used area are zero again.
    EXPECT_TRUE(all_zero(area + 27 + 26, area + 29 + 26));
    EXPECT_EQ(zone_fixture_slot_address(17), area + 27 + 26 - 1);
}

TEST_F(ZoneChange, DeleteMovesLaterZonesDownAndZeroesTheOldEnd) {
    make_zone(1, "A", 30, "a");
    make_zone(1, "B", 40, "b");
    make_zone(1, "C", 50, "c");
    make_zone(4, "D", 20, "d");
    ASSERT_EQ(zone_change(1, "B", 0, ZONE_DELETE), 0);
    EXPECT_EQ(names_of(1), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(zone_address(1, "C"), area + 30);
    EXPECT_EQ(zone_address(4, "D"), area + 80);
    EXPECT_EQ(zone_text(1, "C"), std::string(26, 'c'));
    EXPECT_EQ(zone_text(4, "D"), std::string(6, 'd'));
    EXPECT_EQ(zone_fixture_slot_count(1), 2);
    for (int slot = 2; slot <= 16; ++slot) {
        // The used area goes from 140 to 100 bytes. Slots 2 to 4 point at D, now at 30 + 50 = 80.
        // Types 5 to 16 have no zones and point at the new end.
        EXPECT_EQ(zone_fixture_slot_address(slot), area + (slot <= 4 ? 80u : 100u)) << slot;
    }
    EXPECT_EQ(zone_fixture_slot_address(17), area + 99);
    EXPECT_TRUE(all_zero(area + 100, area + 140));
    EXPECT_EQ(zone_find(1, "B", nullptr), -1);
}

TEST_F(ZoneChange, OnlyTheFirstEightCharactersOfANameCount) {
    ASSERT_EQ(zone_change(1, "LONGNAME1", 30, ZONE_CREATE), 0);
    EXPECT_EQ(ram_text(area + 3, 8), "LONGNAME");
    // Names are cut to 8 characters in lookups, creates and deletes alike, so LONGNAME2 finds the
    // zone made as LONGNAME1. For the same reason the create below is refused as a duplicate.
    // Seven characters are a different name.
    EXPECT_EQ(zone_find(1, "LONGNAME2", nullptr), 30);
    EXPECT_EQ(zone_find(1, "LONGNAME", nullptr), 30);
    EXPECT_EQ(zone_find(1, "LONGNAM", nullptr), -1);
    EXPECT_EQ(zone_change(1, "LONGNAME", 40, ZONE_CREATE), -1);
    EXPECT_EQ(zone_change(1, "LONGNAMEXYZ", 0, ZONE_DELETE), 0);
    EXPECT_EQ(zone_fixture_slot_count(1), 0);
}

TEST_F(ZoneChange, NamesCompareAsUnsignedBytes) {
    make_zone(2, "\xe9t\xe9", 14);
    make_zone(2, "zoo", 14);
    make_zone(2, "Zoo", 14);
    make_zone(2, "zo", 14);
    // As a signed char 0xe9 would be negative and sort first; as an unsigned byte it comes after
    // 'z'. "zo" comes before "zoo" because its padding zero is lower than 'o'.
    EXPECT_EQ(names_of(2), (std::vector<std::string>{"Zoo", "zo", "zoo", "\xe9t\xe9"}));
}

TEST_F(ZoneChange, DirectoryWordsCarryAndBorrowAcross64KiB) {
    // Type 1's zones start at 0x1FFF0, so every later slot holds
    // W = 0xFFF0, B = 0x10.
    zone_fixture_format(0x1FFF0, 0x40000);
    uint32_t slot2 = zone_fixture_slot_at(2);
    ASSERT_EQ(ram_word(slot2), 0xFFF0);
    ASSERT_EQ(ram_byte(slot2 + 2), 0x10);

    ASSERT_EQ(zone_change(1, "CARRY", 0x20, ZONE_CREATE), 0);
    // Adding 0x20 to 0xFFF0 leaves 0x0010 and a carry of 64 KiB, which is 0x10 steps of B, so B
    // goes from 0x10 to 0x20. The delete below has to undo this exactly.
    EXPECT_EQ(ram_word(slot2), 0x0010);
    EXPECT_EQ(ram_byte(slot2 + 2), 0x20);
    EXPECT_EQ(zone_fixture_slot_address(16), 0x20010u);

    ASSERT_EQ(zone_change(1, "CARRY", 0, ZONE_DELETE), 0);
    EXPECT_EQ(ram_word(slot2), 0xFFF0);
    EXPECT_EQ(ram_byte(slot2 + 2), 0x10);
}

TEST_F(ZoneChange, AShiftThatWouldTakeBBelowZeroKeepsTheAddress) {
    // Slot 2 written as B = 3, W = 0x100 (0x3100): a delete of 0x200 bytes
    // would borrow B to -13, so the store writes the address in full form.
    zone_fixture_format(0x2F00, 0x8000);
    ASSERT_EQ(zone_change(1, "BIG", 0x200, ZONE_CREATE), 0);
    uint32_t slot2 = zone_fixture_slot_at(2);
    // The address stays 0x3100 and only its split into W and B changes. Taking 0x200 from W =
    // 0x100 then needs a borrow of 0x10, which B = 3 cannot give. The delete must still arrive at
    // 0x3100 - 0x200 = 0x2F00.
    ram_set_word(slot2, 0x100);
    ram_set_byte(slot2 + 2, 3);
    ASSERT_EQ(zone_fixture_slot_address(2), 0x3100u);
    ASSERT_EQ(zone_change(1, "BIG", 0, ZONE_DELETE), 0);
    EXPECT_EQ(zone_fixture_slot_address(2), 0x2F00u);
}

TEST_F(ZoneChange, Slot18FollowsSlot3AfterEveryChange) {
    // The planted address differs from slot 3, so the copy shows even when slot 3 itself does not
    // move.
    zone_fixture_set_slot_address(18, 0x54321);
    ASSERT_EQ(zone_change(5, "FIVE", 30, ZONE_CREATE), 0);
    EXPECT_EQ(zone_fixture_slot_address(18), area);  // types 1-4 are empty: slot 3 did not move
    ASSERT_EQ(zone_change(1, "ONE", 30, ZONE_CREATE), 0);
    uint32_t slot3 = zone_fixture_slot_at(3);
    uint32_t slot18 = zone_fixture_slot_at(18);
    // The three raw bytes are compared because one address can be split into W and B in several
    // ways. Slot 18 must have the same split as slot 3, not just the same address.
    EXPECT_EQ(ram_text(slot18, 3), ram_text(slot3, 3));
    EXPECT_EQ(zone_fixture_slot_address(18), area + 30);

    // A delete in a type without zones changes nothing else but still copies.
    zone_fixture_set_slot_address(18, 0x54321);
    EXPECT_EQ(zone_change(7, "NONE", 0, ZONE_DELETE), 0);
    EXPECT_EQ(ram_text(slot18, 3), ram_text(slot3, 3));
}

TEST_F(ZoneChange, ArgumentsAndOutcomes) {
    struct Case {
        const char* what;
        uint16_t type;
        const char* name;
        uint16_t size;
        int16_t mode;
        int16_t result;
        int32_t size_of_a;  // zone_find(1, "A") afterwards
        int32_t size_of_b;  // zone_find(type, "B") afterwards
    };
    // The smallest sizes are a header plus a trailer with no data: 11 + 3 = 14, or 21 + 3 = 24 for
    // type 1. Type 0 returns 0 without making a zone, but its size is checked first, so 5 gives
    // -1. Modes that are not one of the named ones act like ZONE_CREATE_OR_RESIZE.
    const Case cases[] = {
        {"size below 14", 2, "B", 13, ZONE_CREATE, -1, 30, -1},
        {"type 1 below its header and trailer", 1, "B", 23, ZONE_CREATE, -1, 30, -1},
        {"smallest type-1 zone", 1, "B", 24, ZONE_CREATE, 0, 30, 24},
        {"smallest zone of another type", 2, "B", 14, ZONE_CREATE, 0, 30, 14},
        {"empty name", 1, "", 30, ZONE_CREATE, -1, 30, -1},
        {"type 16 is never changed", 16, "B", 30, ZONE_CREATE_OR_RESIZE, -1, 30, -1},
        {"type 16 delete", 16, "B", 0, ZONE_DELETE, -1, 30, -1},
        {"type above 16", 200, "B", 30, ZONE_CREATE, -1, 30, -1},
        {"type 0 does nothing", 0, "B", 30, ZONE_CREATE, 0, 30, -1},
        {"type 0 still checks the size", 0, "B", 5, ZONE_CREATE, -1, 30, -1},
        {"create of an existing zone", 1, "A", 40, ZONE_CREATE, -1, 30, -1},
        {"resize", 1, "A", 40, ZONE_CREATE_OR_RESIZE, 0, 40, -1},
        {"any other mode resizes", 1, "A", 44, 7, 0, 44, -1},
        {"any other mode creates", 1, "B", 44, -5, 0, 30, 44},
        {"delete ignores the size", 1, "A", 3, ZONE_DELETE, 0, -1, -1},
        {"delete of a missing name", 1, "B", 0, ZONE_DELETE, -1, 30, -1},
        {"delete in a type without zones", 4, "B", 0, ZONE_DELETE, 0, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new store holding only "A", so the rows do not depend on their order.
        zone_fixture_format(area, area + 0x20000);
        make_zone(1, "A", 30);
        auto before = ram_snapshot();
        EXPECT_EQ(zone_change(c.type, c.name, c.size, c.mode), c.result);
        EXPECT_EQ(zone_find(1, "A", nullptr), c.size_of_a);
        EXPECT_EQ(zone_find(c.type, "B", nullptr), c.size_of_b);
        // Type 0 is named separately because it can return 0 and must still leave the memory
        // alone.
        if (c.result == -1 || c.type == 0) {
            EXPECT_TRUE(ram_equals(before));
        }
    }
    EXPECT_EQ(zone_change(1, nullptr, 30, ZONE_CREATE), -1);
}

TEST_F(ZoneChange, LargeZonesAreZeroedInFull) {
    // One fill piece is 65520 bytes; zones and gaps here are larger, and the
    // bytes past the first piece hold other data beforehand.
    zone_fixture_format(area, area + 0x30000);
    make_zone(2, "B", 65535, "\xaa");
    // "A" goes before "B": its bytes are where B's bytes were before the move.
    ASSERT_EQ(zone_change(2, "A", 65535, ZONE_CREATE), 0);
    // These 65521 data bytes held B's 0xaa before the move. Zeroing only the first 65520 would
    // leave one byte of it behind.
    EXPECT_TRUE(all_zero(area + 11, area + 65535 - 3));
    EXPECT_EQ(zone_text(2, "B"), std::string(65535 - 14, '\xaa'));

    std::memset(machine_ram + area + 11, 0xbb, 65535 - 14);
    // This is one past the last used byte before the delete. It must be taken now, since the
    // delete moves slot 17 down by 65535.
    uint32_t top = zone_fixture_slot_address(17) + 1;
    ASSERT_EQ(zone_change(2, "A", 0, ZONE_DELETE), 0);
    EXPECT_EQ(zone_text(2, "B"), std::string(65535 - 14, '\xaa'));
    // The freed range is 65535 bytes long and still held the upper part of B's old place, so it
    // too needs more than one fill piece.
    EXPECT_TRUE(all_zero(zone_fixture_slot_address(17) + 1, top));
    ZoneDesc desc;
    EXPECT_EQ(zone_first(&desc, 2), 1);
    EXPECT_EQ(zone_next(&desc), -1);
}

// Writes n type-2 zones of 14 bytes named "Z0000000", "Z0000002", ... straight
// into the image.
void fill_type2(uint32_t n) {
    uint32_t at = area;
    char name[16];
    for (uint32_t i = 0; i < n; ++i, at += 14) {
        // The names are exactly 8 characters and fill the name field without a closing zero. Using
        // only even numbers leaves room for an odd name between any two neighbours.
        std::snprintf(name, sizeof name, "Z%07u", 2 * i);
        ram_set_word(at, 14);
        ram_set_byte(at + 2, 2);
        std::memcpy(machine_ram + at + 3, name, 8);
        ram_set_word(at + 12, 14);
    }
    // With the zones written directly, the directory has to be brought into line by hand: later
    // types start after the last zone, slot 17 names its last byte, and slot 2 gets the count.
    for (int slot = 3; slot <= 16; ++slot) zone_fixture_set_slot_address(slot, at);
    zone_fixture_set_slot_address(17, at - 1);
    zone_fixture_set_slot_count(2, static_cast<uint16_t>(n));
}

TEST_F(ZoneChange, ATypeWithTensOfThousandsOfZones) {
    // The limit is this high because 65535 zones of 14 bytes take 917490 bytes.
    zone_fixture_format(area, 0xFFFFF);
    fill_type2(65534);
    // More than 32767 zones: the search must still find the middle.
    ASSERT_EQ(zone_change(2, "Z0100001", 14, ZONE_CREATE), 0);
    // Z0100000 is zone number 100000 / 2 = 50000, so the new name becomes number 50001 and
    // Z0100002 moves up to 50002. These numbers are above 32767, where a signed 16-bit index would
    // turn negative.
    EXPECT_EQ(zone_address(2, "Z0100001"), area + 50001 * 14);
    EXPECT_EQ(zone_address(2, "Z0100002"), area + 50002 * 14);
    EXPECT_EQ(zone_address(2, "Z0100000"), area + 50000 * 14);
    EXPECT_EQ(zone_fixture_slot_count(2), 65535);
    // The count word is full: one more zone would wrap it.
    auto before = ram_snapshot();
    // The answer is -2, the same as for a full store, although more than 14 bytes are still free.
    EXPECT_EQ(zone_change(2, "Z0000001", 14, ZONE_CREATE), -2);
    EXPECT_TRUE(ram_equals(before));
    // Resizing is still allowed with a full count because it adds no zone. The delete after it
    // brings the count back down by one.
    EXPECT_EQ(zone_change(2, "Z0000002", 20, ZONE_CREATE_OR_RESIZE), 0);
    EXPECT_EQ(zone_change(2, "Z0000000", 0, ZONE_DELETE), 0);
    EXPECT_EQ(zone_fixture_slot_count(2), 65534);
}

}  // namespace
