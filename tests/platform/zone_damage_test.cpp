// Damaged stores: whatever the directory or a zone holds, lookups miss,
// changes refuse without writing, walks stop, and nothing outside the image
// is touched (the sanitizer build checks the last).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/zone_fixture.h"

namespace {

constexpr uint32_t area = 0x10000;
constexpr uint32_t limit = area + 0x20000;

// Type 1: A (30), B (40), C (50) from `area`; type 3: D (20).
void make_store() {
    zone_fixture_format(area, limit);
    ASSERT_EQ(zone_change(1, "A", 30, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(1, "B", 40, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(1, "C", 50, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(3, "D", 20, ZONE_CREATE), 0);
}

// Zones lie back to back, so an address is the sum of the sizes before it: A takes 30 bytes, A and
// B take 70. D follows at area + 120 and the used area ends at area + 140, numbers the cases below
// rely on.
constexpr uint32_t zone_b = area + 30;
constexpr uint32_t zone_c = area + 70;

// Writes the three bytes of a directory slot as they are, a word and then a byte, so a case can
// plant a value that is no address in the image.
void set_raw_slot(int slot, uint16_t w, uint8_t b) {
    ram_set_word(zone_fixture_slot_at(slot), w);
    ram_set_byte(zone_fixture_slot_at(slot) + 2, b);
}

// Walks type 1 for at most `steps` steps; returns how many gave 1 and the
// result that ended the walk.
int walk_type1(int16_t* end, int steps = 100000) {
    ZoneDesc desc;
    int seen = 0;
    int16_t r = zone_first(&desc, 1);
    // The step bound turns a walk that circles into a failure instead of a hang: when it runs out,
    // `end` is still 1, which no caller accepts.
    for (; r == 1 && steps > 0; r = zone_next(&desc), --steps) {
        EXPECT_LE(zone_data_linear(desc) + desc.data_length, ram_bytes);
        ++seen;
    }
    *end = r;
    return seen;
}

// Marks a case whose free byte count is left open; the other cases expect 0 or more, so it can't
// clash.
constexpr int32_t any = INT32_MIN;

TEST(ZoneDamage, DamagedStoresMissRefuseAndStop) {
    struct Case {
        const char* what;
        void (*damage)();
        int32_t find_c;      // zone_find(1, "C")
        int16_t create;      // zone_change(1, "BB", 30, ZONE_CREATE)
        int seen;            // type-1 zones a walk gives
        int16_t walk_end;    // the result that ends it
        int32_t free_bytes;  // zone_free_bytes(), or any
    } const cases[] = {
        {"intact", [] {}, 50, 0, 3, -2, 0x20000 - 140},
        {"size word 0 in the middle", [] { ram_set_word(zone_b, 0); }, -1, -1, 1, -1, any},
        {"type-1 size word below 24", [] { ram_set_word(zone_b, 20); }, -1, -1, 1, -1, any},
        // C would reach into D: neither the lookup nor the walk hands it out.
        {"size word that runs past the next type", [] { ram_set_word(zone_c, 60); }, -1, -1, 2, -1,
         any},
        {"last zone of the area reaches past the used area", [] { ram_set_word(area + 120, 40); },
         50, 0, 3, -1, any},
        {"size word that runs past the image",
         [] {
             // The planted zone carries the right type and name, so only its size can rule it out:
             // 0xFFFF0 + 0x100 is 0x1000F0, past the image end at 0x100000.
             zone_fixture_set_slot_address(1, 0xFFFF0);
             ram_set_word(0xFFFF0, 0x100);
             ram_set_byte(0xFFFF2, 1);
             std::memcpy(machine_ram + 0xFFFF3, "C", 2);
         },
         -1, -1, 0, -1, any},
        {"a zone header cut by the image end",
         [] {
             // Only the size word fits here: its two bytes are the last of the image, and the type
             // byte would be at 0x100000.
             zone_fixture_set_slot_address(1, 0xFFFFE);
             ram_set_word(0xFFFFE, 24);
         },
         -1, -1, 0, -1, any},
        {"type byte of a middle zone changed", [] { ram_set_byte(zone_b + 2, 2); }, -1, -1, 1, -2,
         any},
        {"count too large", [] { zone_fixture_set_slot_count(1, 4); }, 50, -1, 3, -2, any},
        {"count too small", [] { zone_fixture_set_slot_count(1, 2); }, 50, -1, 3, -2, any},
        {"count 65535", [] { zone_fixture_set_slot_count(1, 0xFFFF); }, 50, -1, 3, -2, any},
        {"slot address outside 1 MiB", [] { set_raw_slot(1, 0xFFFF, 0xFF); }, -1, -1, 0, -1, any},
        {"later slots out of order", [] { zone_fixture_set_slot_address(5, area); }, 50, -1, 3, -2,
         any},
        {"slot 16 beyond the used area", [] { zone_fixture_set_slot_address(16, limit); }, 50, -1,
         3, -2, any},
        {"last byte in use above the limit", [] { zone_fixture_set_slot_address(17, limit + 1); },
         50, -1, 3, -2, 0},
        {"limit outside the image", [] { set_raw_slot(19, 0xFFFF, 0xFF); }, 50, -1, 3, -2, 0},
        {"P puts the directory past the end", [] { ram_set_word(ram_directory_word, 0xFE28); }, -1,
         -1, 0, -1, 0},
        {"P puts the directory at the very end",
         [] {
             // The 101 directory bytes end at 0xFFFF5, still inside the image, so this store
             // counts as sound and gives the same results as the intact one.
             std::memmove(machine_ram + 0xFFF90, machine_ram + zone_fixture_directory(), 101);
             ram_set_word(ram_directory_word, 0xFE27);
         },
         50, 0, 3, -2, 0x20000 - 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_store();
        c.damage();
        zone_store_reset();
        // Taken after the damage and the reset, so the comparisons below are with the damaged
        // image and show that nothing was written, not even a repair.
        std::vector<uint8_t> before(machine_ram, machine_ram + ram_bytes);
        ZoneDesc desc;
        int32_t size = zone_find(1, "C", &desc);
        EXPECT_EQ(size, c.find_c);
        if (size >= 0) {
            EXPECT_LE(zone_data_linear(desc) + desc.data_length, ram_bytes);
        }
        int16_t end = 0;
        EXPECT_EQ(walk_type1(&end), c.seen);
        EXPECT_EQ(end, c.walk_end);
        if (c.free_bytes != any) {
            EXPECT_EQ(zone_free_bytes(), c.free_bytes);
        }
        EXPECT_TRUE(std::memcmp(before.data(), machine_ram, ram_bytes) == 0);

        int16_t created = zone_change(1, "BB", 30, ZONE_CREATE);
        EXPECT_EQ(created, c.create);
        // A store that refuses the create must refuse the other changes with the same result.
        // Resizing A from 30 to 44 is a real change; a resize to the old size could succeed with
        // nothing to do.
        if (created != 0) {
            EXPECT_EQ(zone_change(1, "A", 0, ZONE_DELETE), created);
            EXPECT_EQ(zone_change(1, "A", 44, ZONE_CREATE_OR_RESIZE), created);
            EXPECT_TRUE(std::memcmp(before.data(), machine_ram, ram_bytes) == 0);
        }
    }
}

TEST(ZoneDamage, ARunWithoutAZeroSizeWordEndsAtTheUsedAreasEnd) {
    // A store whose free room is not zeroed: the walk stops at the end of
    // the used area, whatever follows it.
    make_store();
    // Covers everything from the end of D to the end of the image with 14-byte zones that look
    // valid, so a walk that relied on a zero size word would run on through them.
    for (uint32_t at = area + 140; at + 14 <= ram_bytes; at += 14) {
        ram_set_word(at, 14);
        ram_set_byte(at + 2, 2);
    }
    ZoneDesc desc;
    int steps = 0;
    int16_t r = zone_first(&desc, 1);
    // The walk goes on after -2, which marks a step into another type, and only -1 ends it. The
    // results are 1 for A, B and C, -2 for D, then -1, hence four steps.
    for (; r != -1; r = zone_next(&desc)) {
        ASSERT_LE(far_to_linear(desc.header) + desc.size, ram_bytes);
        ++steps;
    }
    EXPECT_EQ(steps, 4);
}

// A stale "~VUKTMP~" whose size word runs past its type's run into the
// type-2 zone behind it (the damage a killed run can leave): it is neither
// found nor walked over, every change of type 1 refuses, and nothing moves.
TEST(ZoneDamage, AStaleZoneThatOverrunsItsTypeIsNeverHandedOut) {
    zone_fixture_format(area, limit);
    ASSERT_EQ(zone_change(1, "A", 30, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(1, "~VUKTMP~", 100, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(2, "OTHER", 27, ZONE_CREATE), 0);
    // A fills the first 30 bytes, so the stale zone starts here and OTHER at area + 130. With 8192
    // in its size word it would end at area + 8222, far past OTHER's end at area + 157.
    uint32_t stale = area + 30;
    ram_set_word(stale, 8192);
    zone_store_reset();
    std::vector<uint8_t> before(machine_ram, machine_ram + ram_bytes);

    ZoneDesc desc;
    EXPECT_EQ(zone_find(1, "~VUKTMP~", &desc), -1);
    EXPECT_EQ(zone_find(1, "A", &desc), 30);
    EXPECT_EQ(zone_find(2, "OTHER", &desc), 27);
    int16_t end = 0;
    EXPECT_EQ(walk_type1(&end), 1);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(zone_change(1, "~VUKTMP~", 0, ZONE_DELETE), -1);
    EXPECT_EQ(zone_change(1, "~VUKTMP~", 146, ZONE_CREATE), -1);
    // A taken name is reason enough to refuse the plain create above; this mode accepts such a
    // name in a sound store, so here the damage decides.
    EXPECT_EQ(zone_change(1, "~VUKTMP~", 146, ZONE_CREATE_OR_RESIZE), -1);
    EXPECT_TRUE(std::memcmp(before.data(), machine_ram, ram_bytes) == 0);
}

TEST(ZoneDamage, RandomDamageIsContained) {
    std::mt19937 random(1234);
    make_store();
    ASSERT_EQ(zone_change(2, "E", 300, ZONE_CREATE), 0);
    ASSERT_EQ(zone_change(1, "F", 1000, ZONE_CREATE), 0);
    std::vector<uint8_t> good(machine_ram, machine_ram + ram_bytes);
    uint32_t directory = zone_fixture_directory();
    // Slot 17 holds the address of the last byte in use, so one more gives the first free byte.
    // Changed zone bytes stay below it, within 1440 bytes: 140 from make_store, 300 for E and 1000
    // for F.
    uint32_t top = zone_fixture_slot_address(17) + 1;
    const char* names[] = {"A", "B", "C", "D", "E", "F", "BB", "Z"};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from the sound image, so damage doesn't pile up across rounds; the
        // four operations within a round do build on each other's results.
        std::memcpy(machine_ram, good.data(), ram_bytes);
        int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            uint32_t at =
                random() % 2 ? directory + random() % 101 : area + random() % (top - area);
            machine_ram[at] = static_cast<uint8_t>(random());
        }
        zone_store_reset();
        for (int op = 0; op < 4; ++op) {
            uint16_t type = static_cast<uint16_t>(1 + random() % 4);
            const char* name = names[random() % 8];
            ZoneDesc desc;
            int32_t size = zone_find(type, name, &desc);
            if (size != -1) {
                ASSERT_GE(size, 14);
                ASSERT_LE(zone_data_linear(desc) + desc.data_length, ram_bytes);
                uint8_t scratch[64];
                zone_read(&desc, scratch, 0, sizeof scratch);
            }
            int16_t walk_end = 0;
            walk_type1(&walk_end);
            ASSERT_TRUE(walk_end == -1 || walk_end == -2);

            // Taken anew for each operation, since an earlier change in the round may have
            // succeeded and moved zones.
            std::vector<uint8_t> before(machine_ram, machine_ram + ram_bytes);
            int16_t modes[] = {ZONE_CREATE, ZONE_CREATE_OR_RESIZE, ZONE_DELETE};
            // Sizes run from 14 to 3013; those under 24 are too small for type 1, so some changes
            // are refused for their size as well.
            int16_t result = zone_change(type, name, static_cast<uint16_t>(14 + random() % 3000),
                                         modes[random() % 3]);
            ASSERT_TRUE(result == 0 || result == -1 || result == -2) << result;
            if (result != 0) {
                ASSERT_EQ(std::memcmp(before.data(), machine_ram, ram_bytes), 0);
            }
        }
    }
}

}  // namespace
