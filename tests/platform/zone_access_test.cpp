#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/zone_fixture.h"

namespace {

// An odd start, so that normalised header offsets are not all 0.
constexpr uint32_t area = 0x10003;

// The explicit count keeps zero bytes in the result, so padding can be compared too.
std::string ram_text(uint32_t at, uint32_t count) {
    return std::string(reinterpret_cast<const char*>(machine_ram + at), count);
}

class ZoneAccess : public ::testing::Test {
  protected:
    void SetUp() override { zone_fixture_format(area, area + 0x20000); }

    // A missing zone is reported with EXPECT_NE because the ASSERT macros cannot be used in a
    // function that returns a value. The test then goes on with whatever the description holds.
    static ZoneDesc found(uint16_t type, const char* name) {
        ZoneDesc desc;
        EXPECT_NE(zone_find(type, name, &desc), -1) << name;
        return desc;
    }
};

TEST_F(ZoneAccess, FindFillsTheDescription) {
    ASSERT_EQ(zone_change(1, "TEXT", 30, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(2, "OTHER", 20, ZONE_CREATE), 0);
    ZoneDesc text = found(1, "TEXT");
    zone_set_tag(&text, "vuksave");
    // Data where a type-1 zone keeps its tag: a type-2 lookup still gives a
    // zero tag.
    std::memset(machine_ram + area + 30 + 11, 0x55, 6);

    // Type 1 has a 21-byte header and type 2 an 11-byte one, both with a 3-byte trailer: 30 - 24
    // and 20 - 14 each leave 6 data bytes. The data offset counts from the normalised segment. The
    // area at 0x10003 has offset 3, and 30 bytes further on, at 0x10021, it is 1.
    struct Case {
        uint16_t type;
        const char* name;
        uint32_t header;
        uint16_t data_offset;
        uint16_t size;
        uint16_t data_length;
        const char* tag;
    } const cases[] = {
        {1, "TEXT", area, 3 + 21, 30, 6, "vuksave"},
        {2, "OTHER", area + 30, 1 + 11, 20, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneDesc desc;
        // A stale character is planted in the tag, so the lookup has to overwrite the field, even
        // for a type that has no tag.
        desc.tag[3] = 'x';
        ASSERT_EQ(zone_find(c.type, c.name, &desc), c.size);
        EXPECT_EQ(desc.type, c.type);
        EXPECT_EQ(far_to_linear(desc.header), c.header);
        EXPECT_LT(desc.header.offset, 16);
        EXPECT_EQ(desc.data_offset, c.data_offset);
        EXPECT_EQ(desc.size, c.size);
        EXPECT_EQ(desc.data_length, c.data_length);
        EXPECT_STREQ(desc.name, c.name);
        // All nine bytes are compared, not just those up to the first zero, so the padding after
        // the tag must be zero as well.
        EXPECT_EQ(std::string(desc.tag, 9),
                  std::string(c.tag) + std::string(9 - strlen(c.tag), '\0'));
        // The data start can also be reached from the zone's end: 30 - 3 - 6 = 21 for TEXT and 20
        // - 3 - 6 = 11 for OTHER.
        EXPECT_EQ(zone_data_linear(desc), c.header + c.size - 3 - c.data_length);
        EXPECT_EQ(zone_data(desc), machine_ram + zone_data_linear(desc));
    }
    // A zone is found only under its own type and full name; a shorter or longer name does not
    // match. The description pointer may be null when only the size is wanted.
    EXPECT_EQ(zone_find(0, "TEXT", nullptr), -1);
    EXPECT_EQ(zone_find(2, "TEXT", nullptr), -1);
    EXPECT_EQ(zone_find(1, "TEX", nullptr), -1);
    EXPECT_EQ(zone_find(1, "TEXTS", nullptr), -1);
    EXPECT_EQ(zone_find(1, nullptr, nullptr), -1);
}

// A walk leaves the tag alone; zone_read_tag gives the one a lookup gives,
// for every zone the walk passes.
TEST_F(ZoneAccess, ReadTagAfterAWalkMatchesTheLookup) {
    ASSERT_EQ(zone_change(1, "A", 30, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(1, "B", 40, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(2, "OTHER", 20, ZONE_CREATE), 0);
    ZoneDesc a = found(1, "A");
    zone_set_tag(&a, "vuksave");
    ZoneDesc b = found(1, "B");
    zone_set_tag(&b, "12345678");  // all 8 bytes, no zero among them
    std::memset(machine_ram + far_to_linear(found(2, "OTHER").header) + 11, 0x55, 6);
    ZoneDesc walked;
    int zones = 0;
    for (int16_t at = zone_first(&walked, 1); at != -1; at = zone_next(&walked), ++zones) {
        SCOPED_TRACE(walked.name);
        std::memset(walked.tag, 'x', sizeof walked.tag);
        zone_read_tag(&walked);
        ZoneDesc lookup = found(walked.type, walked.name);
        EXPECT_EQ(std::string(walked.tag, 9), std::string(lookup.tag, 9));
    }
    EXPECT_EQ(zones, 3);
    EXPECT_STREQ(found(1, "B").tag, "12345678");
    zone_read_tag(nullptr);
}

TEST_F(ZoneAccess, Type16IsFoundButNeverChanged) {
    // A type-16 zone as the system would have put it there.
    uint32_t z = area;
    // The zone is written by hand because zone_change refuses type 16. The size stands in the
    // first word and again in the last two bytes, at 20 - 2 = 18.
    ram_set_word(z, 20);
    ram_set_byte(z + 2, 16);
    std::memcpy(machine_ram + z + 3, "SYS", 3);
    ram_set_word(z + 18, 20);
    zone_fixture_set_slot_count(16, 1);
    // Slot 17 holds the address of the last byte in use, not the first free one, hence z + 19 for
    // a 20-byte zone.
    zone_fixture_set_slot_address(17, z + 19);
    EXPECT_EQ(zone_find(16, "SYS", nullptr), 20);
    // Slots 17 to 19 hold no zones: a header of type 17 where slot 17 points
    // is not found.
    uint32_t last = zone_fixture_slot_address(17);
    ram_set_word(last, 20);
    ram_set_byte(last + 2, 17);
    std::memcpy(machine_ram + last + 3, "SYS", 3);
    EXPECT_EQ(zone_find(17, "SYS", nullptr), -1);
    // The false header began on the last byte of the real zone, the high byte of its closing size
    // word. Zeroing its 6 bytes (size, type and name) also puts that byte back to 0.
    std::memset(machine_ram + last, 0, 6);
    EXPECT_EQ(zone_change(16, "SYS", 30, ZONE_CREATE_OR_RESIZE), -1);
    EXPECT_EQ(zone_change(16, "SYS", 0, ZONE_DELETE), -1);
    // Creating in a lower type moves it along like any later zone.
    ASSERT_EQ(zone_change(3, "THREE", 14, ZONE_CREATE), 0);
    EXPECT_EQ(zone_find(16, "SYS", nullptr), 20);
    // THREE has the smallest size without data, 11 + 3 = 14, and goes in front of the type-16
    // zone, so slot 16 moves by the same 14 bytes.
    EXPECT_EQ(zone_fixture_slot_address(16), area + 14);
}

TEST_F(ZoneAccess, TypeStartGivesNormalisedSlotAddresses) {
    ASSERT_EQ(zone_change(1, "A", 40, ZONE_CREATE), 0);
    struct Case {
        uint16_t type;
        uint32_t linear;
    } const cases[] = {{1, area},       {2, area + 40},  {16, area + 40},
                       {17, area + 39}, {18, area + 40}, {19, area + 0x20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FarAddr start = zone_type_start(c.type);
        EXPECT_EQ(far_to_linear(start), c.linear);
        EXPECT_LT(start.offset, 16);
    }
    FarAddr none = zone_type_start(20);
    EXPECT_EQ(none.segment, 0);
    EXPECT_EQ(none.offset, 0);
}

TEST_F(ZoneAccess, TheDirectoryParagraphIsReadOnceUntilReset) {
    ASSERT_EQ(zone_change(1, "A", 40, ZONE_CREATE), 0);
    // Changing the word alone has no effect, as the paragraph read earlier is still in use. The
    // reset makes the next call read the word again, so the zone disappears and later comes back.
    ram_set_word(ram_directory_word, 0x2000);  // a directory of zeros
    EXPECT_EQ(zone_find(1, "A", nullptr), 40);
    zone_store_reset();
    EXPECT_EQ(zone_find(1, "A", nullptr), -1);
    ram_set_word(ram_directory_word, zone_fixture_paragraph);
    zone_store_reset();
    EXPECT_EQ(zone_find(1, "A", nullptr), 40);
}

TEST_F(ZoneAccess, ReadAndWriteAreClampedToTheData) {
    ASSERT_EQ(zone_change(1, "TWO", 26, ZONE_CREATE), 0);  // 2 data bytes
    ASSERT_EQ(zone_change(1, "TEN", 34, ZONE_CREATE), 0);  // 10 data bytes
    struct Case {
        const char* name;
        uint16_t offset;
        uint16_t count;
        // The count copied is what remains after the offset, or zero if the offset is at or past
        // the end. Adding offset and count in 16 bits would go wrong: 9 + 0xFFFF wraps to 8, but
        // TEN must still give its one last byte.
        uint16_t copied;
    } const cases[] = {
        {"TWO", 0, 4, 2},      {"TWO", 0, 2, 2},  {"TWO", 1, 4, 1}, {"TWO", 2, 1, 0},
        {"TWO", 3, 1, 0},      {"TWO", 0, 0, 0},  {"TEN", 4, 3, 3}, {"TEN", 9, 0xFFFF, 1},
        {"TEN", 0xFFFF, 2, 0}, {"TEN", 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " offset " + std::to_string(c.offset) + " count " +
                     std::to_string(c.count));
        zone_fixture_format(area, area + 0x20000);
        ASSERT_EQ(zone_change(1, "TWO", 26, ZONE_CREATE), 0);
        ASSERT_EQ(zone_change(1, "TEN", 34, ZONE_CREATE), 0);
        ZoneDesc desc = found(1, c.name);
        std::vector<uint8_t> source(c.count, 0xEE);
        // The whole memory is saved, so a write outside the zone shows up wherever it lands.
        std::vector<uint8_t> before(machine_ram, machine_ram + ram_bytes);
        EXPECT_EQ(zone_write(&desc, source.data(), c.offset, c.count), c.copied);
        // Exactly the bytes [offset, offset + copied) of the data changed.
        for (uint32_t i = 0; i < ram_bytes; ++i) {
            uint32_t data = zone_data_linear(desc);
            bool written = i >= data + c.offset && i < data + c.offset + c.copied;
            if (machine_ram[i] != (written ? 0xEE : before[i])) {
                ADD_FAILURE() << "byte " << i;
                // One report is enough; without the break a misplaced write could give thousands.
                break;
            }
        }
        // The buffer is two bytes longer than the request and filled with 0x11, which shows writes
        // past the copied bytes and past the count itself.
        std::vector<uint8_t> back(c.count + 2u, 0x11);
        EXPECT_EQ(zone_read(&desc, back.data(), c.offset, c.count), c.copied);
        for (uint32_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i], i < c.copied ? 0xEE : 0x11) << i;
    }
}

TEST_F(ZoneAccess, ReadCopiesTheDataInOrder) {
    ASSERT_EQ(zone_change(1, "DOC", 30, ZONE_CREATE), 0);
    ZoneDesc desc = found(1, "DOC");
    const uint8_t text[] = "VUK:ok";
    // Six bytes leave out the terminating zero of the literal and fill the zone's 30 - 24 = 6 data
    // bytes exactly.
    ASSERT_EQ(zone_write(&desc, text, 0, 6), 6);
    EXPECT_EQ(ram_text(area + 21, 6), "VUK:ok");
    uint8_t back[4] = {};
    EXPECT_EQ(zone_read(&desc, back, 2, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), std::string("K:ok"));
}

TEST_F(ZoneAccess, SetTagPadsTruncatesAndIgnoresOtherTypes) {
    ASSERT_EQ(zone_change(1, "T", 30, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(2, "T", 30, ZONE_CREATE), 0);
    ZoneDesc text = found(1, "T");
    ZoneDesc other = found(2, "T");
    // The tag follows the size word, type byte and 8-byte name: 2 + 1 + 8 = 11. Its 8 bytes and 2
    // reserved ones complete the 21-byte header.
    uint32_t tag = area + 11;
    struct Case {
        const char* text;
        std::string bytes;
    } const cases[] = {
        {"abc", std::string("abc\0\0\0\0\0", 8)},
        {"vuksave", std::string("vuksave\0", 8)},
        {"12345678", "12345678"},
        {"123456789", "12345678"},
        {"", std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filling the field with 'x' first means the zero padding has to be written, not just
        // found there. A tag of 8 characters fills the field with no closing zero.
        std::memset(machine_ram + tag, 'x', 8);
        zone_set_tag(&text, c.text);
        EXPECT_EQ(ram_text(tag, 8), c.bytes);
        EXPECT_EQ(ram_byte(tag + 8), 0);  // the reserved bytes stay
        EXPECT_EQ(text.tag[0], 0);        // the copy in the description does not change
    }
    // In a type-2 zone the data starts at offset 11, where type 1 has its tag, so writing a tag
    // would overwrite data.
    std::vector<uint8_t> before(machine_ram, machine_ram + ram_bytes);
    zone_set_tag(&other, "abc");
    EXPECT_EQ(std::memcmp(before.data(), machine_ram, ram_bytes), 0);
}

TEST_F(ZoneAccess, ClearZeroesTheDataUpToOnePiece) {
    ASSERT_EQ(zone_change(1, "SMALL", 40, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(2, "BIG", 65535, ZONE_CREATE), 0);
    ZoneDesc small = found(1, "SMALL");
    ZoneDesc big = found(2, "BIG");
    // This wipes the headers too, so both descriptions are taken beforehand. The clear works from
    // the description alone. For SMALL only bytes 21 to 36 may change; 20 ends the header and 37
    // starts the trailer.
    std::memset(machine_ram + area, 0xAA, 40 + 65535);
    zone_clear(&small);
    EXPECT_EQ(ram_byte(area + 20), 0xAA);
    EXPECT_EQ(ram_text(area + 21, 16), std::string(16, '\0'));
    EXPECT_EQ(ram_byte(area + 37), 0xAA);
    // 65521 data bytes: the fill stops after 65520 of them.
    zone_clear(&big);
    uint32_t data = zone_data_linear(big);
    EXPECT_EQ(ram_byte(data - 1), 0xAA);
    EXPECT_EQ(ram_text(data, 65520), std::string(65520, '\0'));
    EXPECT_EQ(ram_byte(data + 65520), 0xAA);
}

TEST_F(ZoneAccess, WalksGoThroughTypesToTheEnd) {
    for (const char* name : {"C", "A", "B"}) ASSERT_EQ(zone_change(2, name, 20, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(5, "E", 30, ZONE_CREATE), 0);
    ZoneDesc desc;
    std::memset(desc.tag, 'q', 8);
    std::vector<std::string> seen;
    // A walk returns 1 for a zone of the type asked for, -2 when it has reached a zone of a later
    // type, and -1 at the end. With -2 the description is already filled with that later zone.
    int16_t r = zone_first(&desc, 2);
    for (; r == 1; r = zone_next(&desc)) {
        seen.push_back(desc.name);
        EXPECT_EQ(desc.type, 2);
        EXPECT_EQ(desc.data_length, 6);
        EXPECT_EQ(desc.data_offset, desc.header.offset + 11);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(r, -2);  // the first zone of type 5
    EXPECT_STREQ(desc.name, "E");
    EXPECT_EQ(desc.type, 5);
    EXPECT_EQ(far_to_linear(desc.header), area + 60);
    EXPECT_EQ(zone_data_linear(desc), area + 60 + 11);
    EXPECT_EQ(desc.tag[0], 'q');  // the walk leaves the tag alone
    EXPECT_EQ(zone_next(&desc), -1);
    // At the end the description points just past the last zone, 3 * 20 + 30 = 90, with size 0.
    // This lets a further call return -1 again.
    EXPECT_EQ(far_to_linear(desc.header), area + 90);
    EXPECT_EQ(desc.size, 0);
    EXPECT_EQ(zone_next(&desc), -1);  // stays at the end

    // Types 1 and 3 are empty but have zones after them, which gives -2. Nothing follows type 6 or
    // 16, and 0 and 17 are not zone types, so these give -1.
    struct Case {
        uint16_t type;
        int16_t first;
    } const starts[] = {{1, -2}, {2, 1}, {3, -2}, {5, 1}, {6, -1}, {16, -1}, {0, -1}, {17, -1}};
    for (const Case& c : starts) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(zone_first(&desc, c.type), c.first);
    }
}

TEST_F(ZoneAccess, AWalkAcrossManyZonesKeepsItsAddresses) {
    // Sizes of 31 bytes step the unnormalised offset by 15 each time: past
    // 4370 zones a 16-bit offset would wrap.
    zone_fixture_format(area, area + 0x30000);
    char name[16] = {};
    for (int i = 0; i < 5000; ++i) {
        // The padded numbers sort in the order of creation, so each zone is added at the end and
        // zone i starts at area + 31 * i.
        std::snprintf(name, sizeof name, "N%05d", i);
        ASSERT_EQ(zone_change(1, name, 31, ZONE_CREATE), 0);
    }
    ZoneDesc desc;
    int count = 0;
    for (int16_t r = zone_first(&desc, 1); r == 1; r = zone_next(&desc), ++count) {
        ASSERT_EQ(far_to_linear(desc.header), area + 31u * count);
        ASSERT_EQ(zone_data_linear(desc), area + 31u * count + 21);
        std::snprintf(name, sizeof name, "N%05d", count);
        ASSERT_STREQ(desc.name, name);
    }
    // The loop also stops on an early end or a wrong result, which only this count would show.
    EXPECT_EQ(count, 5000);
}

}  // namespace
