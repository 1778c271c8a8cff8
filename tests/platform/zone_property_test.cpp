// Thousands of random creates, resizes and deletes against a simple model
// of the store, with the whole layout checked from the raw bytes after each.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/zone_fixture.h"

namespace {

// 48 KiB across a 64 KiB step, so that slot words carry and borrow.
constexpr uint32_t area = 0x2C000;
constexpr uint32_t limit = area + 0xC000;
constexpr int types = 3;

struct ModelZone {
    uint16_t size = 0;
    std::vector<uint8_t> data;
};

// Per type, zones keyed by their stored name; std::string orders its bytes
// as unsigned, as the store does.
using Model = std::map<std::string, ModelZone>;

uint16_t overhead(int type) {
    return type == 1 ? 24 : 14;
}
uint16_t header_bytes(int type) {
    return type == 1 ? 21 : 11;
}

struct PropertyRun {
    Model model[types + 1];
    uint32_t high_water = area;  // nothing at or above it was ever written
    std::mt19937 random{20240601};

    uint32_t top() const {
        uint32_t at = area;
        for (int t = 1; t <= types; ++t) {
            for (const auto& [name, zone] : model[t]) at += zone.size;
        }
        return at;
    }

    // A letter and up to 9 more 'A's: few distinct names, so that creates
    // collide and deletes hit, and the 9- and 10-letter ones are the
    // 8-letter one.
    std::string random_name() {
        static const char letters[] = "ABab~\xe9";
        std::string name(1, letters[random() % 6]);
        name += std::string(random() % 10, 'A');
        return name;
    }

    uint16_t random_size(int type) {
        uint32_t pick = random() % 100;
        uint32_t span = pick < 85 ? 400 : pick < 98 ? 6000 : 40000;
        return static_cast<uint16_t>(overhead(type) + random() % span);
    }

    // The result the store must give, and the model afterwards.
    int16_t expect(int type, const std::string& key, uint16_t size, int16_t mode) {
        Model& zones = model[type];
        auto it = zones.find(key);
        if (mode == ZONE_DELETE) {
            if (it == zones.end()) return zones.empty() ? 0 : -1;
            zones.erase(it);
            return 0;
        }
        if (size < overhead(type)) return -1;
        if (it != zones.end() && mode == ZONE_CREATE) return -1;
        uint16_t old_size = it == zones.end() ? 0 : it->second.size;
        if (size == old_size) return 0;
        if (static_cast<int64_t>(top()) + size - old_size > limit) return -2;
        ModelZone& zone = zones[key];
        zone.size = size;
        zone.data.resize(size - overhead(type), 0);
        return 0;
    }

    void scribble(int type, const std::string& key) {
        ZoneDesc desc;
        ASSERT_NE(zone_find(static_cast<uint16_t>(type), key.c_str(), &desc), -1);
        std::vector<uint8_t>& data = model[type][key].data;
        if (data.empty()) return;
        uint16_t offset = static_cast<uint16_t>(random() % data.size());
        uint16_t count = static_cast<uint16_t>(1 + random() % 300);
        std::vector<uint8_t> bytes(count);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(1 + random() % 255);
        uint16_t written = zone_write(&desc, bytes.data(), offset, count);
        ASSERT_EQ(written, std::min<uint32_t>(count, data.size() - offset));
        std::memcpy(data.data() + offset, bytes.data(), written);
    }

    // The layout from the raw bytes: every type contiguous, sorted, counted
    // and with its slot; headers, trailers and data as the model says; the
    // free room zero.
    void check() {
        uint32_t at = area;
        for (int t = 1; t <= 16; ++t) {
            SCOPED_TRACE("type " + std::to_string(t));
            ASSERT_EQ(zone_fixture_slot_address(t), at);
            if (t > types) {
                ASSERT_EQ(zone_fixture_slot_count(t), 0);
                continue;
            }
            ASSERT_EQ(zone_fixture_slot_count(t), model[t].size());
            for (const auto& [key, zone] : model[t]) {
                SCOPED_TRACE(key);
                ASSERT_EQ(ram_word(at), zone.size);
                ASSERT_EQ(ram_byte(at + 2), t);
                std::string stored(reinterpret_cast<const char*>(machine_ram + at + 3), 8);
                ASSERT_EQ(stored, key + std::string(8 - key.size(), '\0'));
                if (t == 1) {
                    ASSERT_EQ(std::string(reinterpret_cast<const char*>(machine_ram + at + 11), 10),
                              std::string(10, '\0'));
                }
                ASSERT_TRUE(zone.data.empty() ||
                            std::memcmp(machine_ram + at + header_bytes(t), zone.data.data(),
                                        zone.data.size()) == 0);
                ASSERT_EQ(ram_byte(at + zone.size - 3), 0);
                ASSERT_EQ(ram_word(at + zone.size - 2), zone.size);
                at += zone.size;
            }
        }
        ASSERT_EQ(zone_fixture_slot_address(17), at - 1);
        ASSERT_EQ(zone_fixture_slot_address(19), limit);
        uint32_t slot3 = zone_fixture_slot_at(3);
        uint32_t slot18 = zone_fixture_slot_at(18);
        ASSERT_EQ(std::memcmp(machine_ram + slot3, machine_ram + slot18, 3), 0);
        ASSERT_EQ(zone_free_bytes(), static_cast<int32_t>(limit - at));
        if (at > high_water) high_water = at;
        for (uint32_t i = at; i < high_water; ++i)
            ASSERT_EQ(machine_ram[i], 0) << "free byte " << i;
    }
};

TEST(ZoneProperty, RandomChangesKeepTheStoreConsistent) {
    zone_fixture_format(area, limit);
    PropertyRun run;
    int outcomes[3] = {0, 0, 0};
    for (int step = 0; step < 4000; ++step) {
        int type = 1 + static_cast<int>(run.random() % types);
        std::string name = run.random_name();
        std::string key = name.substr(0, 8);
        uint32_t pick = run.random() % 100;
        int16_t mode = pick < 50 ? ZONE_CREATE_OR_RESIZE : pick < 65 ? ZONE_CREATE : ZONE_DELETE;
        uint16_t size = mode == ZONE_DELETE ? 0 : run.random_size(type);
        if (run.random() % 50 == 0) size = static_cast<uint16_t>(run.random() % overhead(type));
        SCOPED_TRACE("step " + std::to_string(step) + ": type " + std::to_string(type) + " '" +
                     name + "' size " + std::to_string(size) + " mode " + std::to_string(mode));

        int16_t expected = run.expect(type, key, size, mode);
        ASSERT_EQ(zone_change(static_cast<uint16_t>(type), name.c_str(), size, mode), expected);
        ++outcomes[-expected];
        if (expected == 0 && mode != ZONE_DELETE) run.scribble(type, key);
        run.check();
        if (HasFatalFailure()) return;
    }
    // The run went through every outcome often, not only the easy one.
    std::printf("outcomes: %d done, %d refused, %d no room\n", outcomes[0], outcomes[1],
                outcomes[2]);
    EXPECT_GT(outcomes[0], 1000);
    EXPECT_GT(outcomes[1], 100);
    EXPECT_GT(outcomes[2], 50);
}

}  // namespace
