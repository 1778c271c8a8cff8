/*
 * Drives a RAM image file by running the vuk program on it, so the state between calls lives in
 * that file and not in this process. The exception is plant, which loads the image into
 * machine_ram, changes it through the zone store and writes it back.
 */
#include "tests/support/vuk_image.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/zone.h"

std::map<std::string, std::string> VukImage::env(std::map<std::string, std::string> extra) const {
    // Set last, so a VUK_RAM passed in extra cannot point the program at another image.
    extra["VUK_RAM"] = ram;
    return extra;
}

bool VukImage::put(const std::string& name, const std::string& text) const {
    return run_program({"vuk", "put", name, "-", "--raw"}, env(), text).status == 0;
}

std::string VukImage::get(const std::string& name) const {
    RunResult result = run_program({"vuk", "get", name, "-", "--raw"}, env());
    return result.status == 0 ? result.out : "<missing>";
}

bool VukImage::has(const std::string& name) const {
    return run_program({"vuk", "get", name, "-", "--raw"}, env()).status == 0;
}

std::string VukImage::ls() const {
    return run_program({"vuk", "ls"}, env()).out;
}

std::string VukImage::keys(const std::string& script) const {
    // Counts across all images in the process, so successive scripts get new names and do not
    // overwrite one another.
    static int count = 0;
    std::string path = dir.file("keys" + std::to_string(++count) + ".txt");
    write_file(path, script);
    return path;
}

bool VukImage::use_fixture(const std::string& name) const {
    std::string packed = std::string(VUK_SOURCE_DIR) + "/tests/fixtures/" + name + ".img.gz";
    RunResult unpacked = run_program({"/bin/gzip", "-dc", packed});
    if (unpacked.status != 0 || unpacked.out.empty()) return false;
    write_file(ram, unpacked.out);
    return true;
}

bool VukImage::plant(const std::string& name, const std::string& text) const {
    std::string bytes = read_file(ram);
    // The image must already exist at full size, as a missing file reads as empty and is refused.
    if (bytes.size() != ram_bytes) return false;
    std::memcpy(machine_ram, bytes.data(), ram_bytes);
    // The store may remember its place in the previous memory contents, so it has to forget that
    // before the first lookup.
    zone_store_reset();
    ZoneDesc desc;
    if (zone_change(1, name.c_str(), static_cast<uint16_t>(text.size() + 24),
                    ZONE_CREATE_OR_RESIZE) != 0 ||
        zone_find(1, name.c_str(), &desc) < 0 ||
        zone_write(&desc, reinterpret_cast<const uint8_t*>(text.data()), 0,
                   static_cast<uint16_t>(text.size())) != text.size()) {
        return false;
    }
    write_file(ram, std::string(reinterpret_cast<const char*>(machine_ram), ram_bytes));
    return true;
}
