/*
 * Carries whole RAM images between files and the global machine_ram, where the zone functions work
 * on them. Loading an image overwrites whatever the calling process held there.
 */
#include "tests/tools/vuk_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/image/ram_image.h"
#include "platform/machine.h"
#include "platform/zone.h"

std::map<std::string, std::string> image_zones(const std::string& path) {
    std::map<std::string, std::string> zones;
    std::string bytes = read_file(path);
    EXPECT_EQ(bytes.size(), ram_bytes) << path;
    // EXPECT_EQ does not stop the function, and the copy below reads ram_bytes bytes, so a short
    // file must leave here.
    if (bytes.size() != ram_bytes) return zones;
    std::string error;
    EXPECT_TRUE(ram_image_valid(reinterpret_cast<const unsigned char*>(bytes.data()), &error))
        << error;
    std::memcpy(machine_ram, bytes.data(), ram_bytes);
    zone_store_reset();
    ZoneDesc desc;
    for (int16_t at = zone_first(&desc, 1); at == 1; at = zone_next(&desc)) {
        zones[desc.name] =
            std::string(reinterpret_cast<const char*>(zone_data(desc)), desc.data_length);
    }
    return zones;
}

void image_write_machine_ram(const std::string& path) {
    write_file(path, std::string(reinterpret_cast<const char*>(machine_ram), ram_bytes));
}
