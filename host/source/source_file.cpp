/*
 * Turns a desktop file into zone text and stores it in the zone store. source_file_read loads and
 * converts the file and reports whether a line was put in front; source_zone_store writes the
 * converted text; source_setting passes the line count on for diagnostics.
 */
#include "host/source/source_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/source/line_ends.h"
#include "platform/zone.h"

namespace {}  // namespace

int source_file_lines_added(const std::string& text) {
    return text_without_bom(text).compare(0, 4, "VUK:") != 0 ? 1 : 0;
}

std::string source_file_text(const std::string& text) {
    std::string source = line_ends_to_zone(text_without_bom(text));
    // The test uses the original text, since source_file_lines_added drops the byte order mark
    // itself.
    if (source_file_lines_added(text) != 0) source = "VUK:\n" + source;
    return source;
}

bool source_file_read(const std::string& path, std::string* source, int* lines_added,
                      std::string* error) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Folding CR LF pairs can halve a text, so up to twice the zone limit is worth reading.
    const size_t limit = 2 * source_zone_data_max;
    std::string text;
    char buffer[16384];
    size_t n;
    while (text.size() <= limit && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        text.append(buffer, n);
    }
    bool failed = std::ferror(in) != 0;
    // Saved because fclose may change errno before the message is made.
    int saved_errno = errno;
    std::fclose(in);
    if (failed) {
        *error = "cannot read " + path + ": " + std::strerror(saved_errno);
        return false;
    }
    *source = source_file_text(text);
    *lines_added = source_file_lines_added(text);
    // Both outputs are already set when this check fails, so callers must go by the return value.
    if (text.size() > limit || source->size() > source_zone_data_max) {
        *error = path + " is too large for a zone: at most " +
                 std::to_string(source_zone_data_max) + " bytes";
        return false;
    }
    return true;
}

int source_zone_store(const std::string& name, const std::string& data, std::string* error) {
    ZoneDesc desc;
    int32_t old_size = zone_find(zone_type_text, name.c_str(), &desc);
    auto size = static_cast<uint16_t>(data.size() + zone_overhead_type1);
    // Only the growth needs room: replacing a 1000-byte zone by a 1200-byte one needs 200, and
    // shrinking gives a negative number. A negative old_size counts as no zone.
    int32_t needed = size - (old_size < 0 ? 0 : old_size);
    int32_t free_bytes = zone_free_bytes();
    int16_t changed = needed > free_bytes
                          ? int16_t{-2}
                          : zone_change(zone_type_text, name.c_str(), size, ZONE_CREATE_OR_RESIZE);
    if (changed == -2) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "no room in the zone store: %" PRId32 " bytes free, %" PRId32 " needed",
                      free_bytes, needed);
        *error = line;
        return -2;
    }
    if (changed != 0) {
        *error = "the zone store refused to make zone " + name;
        return -1;
    }
    uint16_t written = 0;
    // Looked up again because desc was filled before zone_change made or resized the zone.
    if (zone_find(zone_type_text, name.c_str(), &desc) >= 0) {
        written =
            zone_write(&desc, reinterpret_cast<const uint8_t*>(data.data()), 0, desc.data_length);
    }
    if (written != data.size()) {
        *error = "zone " + name + " could not be written";
        return -1;
    }
    return 0;
}

// Zone GAME made from game.vuk with one added line gives "GAME:1:game.vuk".
std::string source_setting(const std::string& name, int lines_added, const std::string& file) {
    return name + ":" + std::to_string(lines_added) + ":" + file;
}
