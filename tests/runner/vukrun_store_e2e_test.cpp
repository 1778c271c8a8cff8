// vukrun end to end on stores that are full, hold odd zones, or cannot be
// trusted: the run reports "Out of RAM memory" or keeps every other zone's
// bytes as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/vuk_image.h"

namespace {

// The image file in machine_ram, to look at or patch the store in ways the
// vuk tool never would.
void load(const VukImage& image) {
    std::string bytes = read_file(image.ram);
    ASSERT_EQ(bytes.size(), ram_bytes);
    std::memcpy(machine_ram, bytes.data(), ram_bytes);
    zone_store_reset();
}

void store(const VukImage& image) {
    write_file(image.ram, std::string(reinterpret_cast<const char*>(machine_ram), ram_bytes));
}

uint32_t slot_at(int slot) {
    uint32_t directory = (ram_word(ram_directory_word) + zone_directory_paragraph_offset) * 16;
    return directory + 5 * static_cast<uint32_t>(slot) + (slot >= 17 ? 1 : 0);
}

uint32_t slot_address(int slot) {
    return ram_byte(slot_at(slot) + 2) * 4096u + ram_word(slot_at(slot));
}

// Lowers the limit until exactly `bytes` of free room are left.
void leave_free_room(const VukImage& image, uint32_t bytes) {
    load(image);
    uint32_t limit = slot_address(17) + 1 + bytes;
    ram_set_word(slot_at(19), static_cast<uint16_t>(limit));
    ram_set_byte(slot_at(19) + 2, static_cast<uint8_t>((limit >> 16) << 4));
    store(image);
    load(image);
    ASSERT_EQ(zone_free_bytes(), static_cast<int32_t>(bytes));
}

uint16_t zone_size(const VukImage& image, const char* name) {
    load(image);
    return static_cast<uint16_t>(zone_find(1, name, nullptr));
}

std::string pattern(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

const std::string ends_at_once = "VUK:\r#FNCT MAIN\r#FEND\r";

RunResult run_until_esc(const VukImage& image, const std::string& name) {
    return run_program({"vukrun", name}, image.env({{"VUK_KEYS", image.keys("tap ESC\n")}}));
}

TEST(VukrunStore, ReportsOutOfRamMemoryWhenAZoneOfTheRunDoesNotFit) {
    struct Case {
        const char* what;
        const char* save_data;       // existing save zone ~HELLO, or null
        uint32_t stale_temporary;    // data bytes of a stale ~VUKTMP~, or 0
        int32_t free_beyond_source;  // free room minus the source's size
        bool save_zone_after;
    } const cases[] = {
        // The new save zone takes 123 bytes; then the temporary zone does
        // not fit.
        {"no room for the temporary zone", nullptr, 0, 122, true},
        // Deleting the stale temporary zone makes room for the new one, but
        // the save zone found none.
        {"no room for the save zone", nullptr, 500, -20, false},
        // A save zone of 3 data bytes cannot grow to the 99 its slots need.
        {"no room for the save zone to grow", "abc", 0, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        ASSERT_TRUE(image.put("HELLO", ends_at_once));
        if (c.save_data != nullptr) {
            ASSERT_TRUE(image.put("~HELLO", c.save_data));
        }
        if (c.stale_temporary != 0) {
            ASSERT_TRUE(image.plant("~VUKTMP~", std::string(c.stale_temporary, 't')));
        }
        leave_free_room(image, zone_size(image, "HELLO") + c.free_beyond_source);
        RunResult run = run_until_esc(image, "HELLO");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "ERROR: Out of RAM memory \n[ESC]");
        EXPECT_FALSE(image.has("~VUKTMP~"));
        EXPECT_EQ(image.has("~HELLO"), c.save_zone_after);
        if (c.save_data != nullptr) {
            EXPECT_EQ(image.get("~HELLO"), c.save_data);
        }
    }
}

TEST(VukrunStore, ASaveZoneTooSmallForItsSlotsGrowsBeforeTheRun) {
    struct Case {
        std::string before;  // data of the existing ~HELLO
        std::string after;   // with slot 1 = 5 and slot 32 = -2 written
    };
    std::string slots(99, '\0');
    slots.replace(3, 3, std::string("\0\0\x05", 3));
    slots.replace(96, 3, std::string("\x01\0\x02", 3));
    const std::string large = pattern(150);
    std::string large_after = large;
    large_after.replace(3, 3, slots.substr(3, 3));
    large_after.replace(96, 3, slots.substr(96, 3));
    const Case cases[] = {
        {"abc", "abc" + slots.substr(3)},
        {std::string(99, '\0'), slots},
        {large, large_after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.size());
        VukImage image;
        ASSERT_TRUE(image.put("HELLO", "VUK:\r#FNCT MAIN\r#WRTE .1 .5\r#WRTE .32 .-2\r#FEND\r"));
        ASSERT_TRUE(image.put("~HELLO", c.before));
        ASSERT_TRUE(image.put("~HELLOA", pattern(200)));
        RunResult run = run_program({"vukrun", "HELLO"}, image.env());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(image.get("~HELLO"), c.after);
        EXPECT_EQ(image.get("~HELLOA"), pattern(200));
    }
}

TEST(VukrunStore, ASaveZoneNameThatIsTheSourceOrTheTemporaryZoneGetsNoSlots) {
    // "~" and the first seven characters of VUKTMP~ is ~VUKTMP~; of eight
    // tildes, the source itself. Slot writes would land in the token image
    // (and past it into ~~NEXT) or in the program's text.
    const char* program = "VUK:\r#FNCT MAIN\r#WRTE .0 .-1\r#WRTE .32 .-1\r#READ .0 %A\r#FEND\r";
    for (const char* name : {"VUKTMP~", "VUKTMP~X", "~~~~~~~~"}) {
        SCOPED_TRACE(name);
        VukImage image;
        ASSERT_TRUE(image.put(name, program));
        ASSERT_TRUE(image.put("~~NEXT", pattern(200)));
        std::string before = image.ls();
        RunResult run = run_program({"vukrun", name}, image.env());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(image.get(name), program);
        EXPECT_EQ(image.get("~~NEXT"), pattern(200));
        EXPECT_EQ(image.ls(), before);
    }
}

TEST(VukrunStore, AStaleTemporaryZoneThatTheStoreWillNotReplaceIsNotUsed) {
    // A type-1 count one too high: lookups work, every change is refused, so
    // the stale 4-byte ~VUKTMP~ stays where a token image of the whole
    // program would be written.
    VukImage image;
    std::string body = "VUK:\r#FNCT MAIN\r";
    for (int i = 0; i < 20; ++i) body += "%A=%A+.1\r";
    ASSERT_TRUE(image.put("HELLO", body + "#FEND\r"));
    ASSERT_TRUE(image.put("~HELLO", std::string(99, '\0')));
    ASSERT_TRUE(image.plant("~VUKTMP~", "tiny"));
    ASSERT_TRUE(image.put("~~NEXT", pattern(300)));
    load(image);
    ram_set_word(slot_at(1) + 3, static_cast<uint16_t>(ram_word(slot_at(1) + 3) + 1));
    store(image);
    RunResult run = run_until_esc(image, "HELLO");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ERROR: Out of RAM memory \n[ESC]");
    EXPECT_EQ(image.get("~VUKTMP~"), "tiny");
    EXPECT_EQ(image.get("~~NEXT"), pattern(300));
}

TEST(VukrunStore, AMissingSourceNameIsShownWithoutItsControlBytes) {
    VukImage image;
    RunResult run = run_until_esc(image, "A\x1b[2J\x07");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ERROR: A?[2J? No input file\n[ESC]");
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

}  // namespace
