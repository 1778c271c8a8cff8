/*
 * Implements the commands that create, list, store, fetch and delete zones, with the name lookups
 * other commands share. Each command checks its arguments first, then gets the image. Readers use
 * tool_image_read; commands that change something take the lock, alter zones through the store and
 * finish with tool_image_save, or with tool_image_close when they give up. Helpers that end in a
 * status, such as tool_store_zone_held and tool_no_zone, release the image themselves, so callers
 * return their result at once.
 */
#include "tools/zone_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/image/ram_image.h"
#include "host/source/line_ends.h"
#include "host/source/source_file.h"
#include "host/text/printable.h"
#include "platform/zone.h"
#include "tools/tool.h"
#include "tools/zone_name.h"

// The build stops if the data limit and the store's overhead no longer add up to 65535, the
// largest whole zone.
static_assert(zone_data_max_bytes == 65535 - zone_overhead_type1);

namespace {

// Parses a command's arguments and checks how many words it got; prints the
// usage line when they do not fit.
bool parse(const char* command, int argc, char** argv, std::initializer_list<const char*> options,
           size_t words_min, size_t words_max, ToolArgs* args) {
    if (!tool_args_parse(argc, argv, options, args)) return false;
    if (args->words.size() >= words_min && args->words.size() <= words_max) return true;
    tool_command_usage_error(command);
    return false;
}

}  // namespace

std::string tool_zone_suggestion(const std::string& name, const char* prefix) {
    // The name vuk run gives a file: game, Game and game.vuk all mean GAME.
    std::string candidate = zone_name_for_file(name);
    if (candidate.empty() || candidate == name) return "";
    // Prefix and name together are cut to 8 bytes: prefix "AB" with "LONGNAME" looks for
    // "ABLONGNA".
    std::string zone = (prefix + candidate).substr(0, 8);
    ZoneDesc desc;
    if (zone_find(zone_type_text, zone.c_str(), &desc) < 0) return "";
    return " (did you mean " + zone_text_printable(candidate) + "?)";
}

namespace {

bool same_but_case(const char* zone, const std::string& name) {
    size_t i = 0;
    for (; i < name.size() && zone[i] != '\0'; ++i) {
        // tolower needs a value in the unsigned char range; a plain char may be negative for bytes
        // above 127.
        if (std::tolower(static_cast<unsigned char>(zone[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    // A name that fills its field has no closing null, so the length stands in for it. "coin"
    // matches "COIN" with i at 4; "coi" stops at 3, where zone[3] is 'N', and fails.
    return i == name.size() && (i == zone_name_max_bytes || zone[i] == '\0');
}

}  // namespace

namespace {

// The type-1 zones whose names match `name` but for case.
std::vector<std::string> matches_but_case(const std::string& name) {
    std::vector<std::string> matches;
    ZoneDesc desc;
    // Only type-1 zones are wanted, so the walk ends at the first result other than 1, where
    // tool_ls goes on to -1. The count bounds it as well.
    long zones = 0;
    // Each step moves forward by at least one byte, so the walk ends.
    for (int16_t at = zone_first(&desc, zone_type_text); at == 1 && zones < long(ram_image_bytes);
         at = zone_next(&desc), ++zones) {
        std::string zone(desc.name, strnlen(desc.name, zone_name_max_bytes));
        // A name met twice is kept once, so the size of the result counts distinct spellings,
        // which tool_zone_match relies on.
        if (same_but_case(desc.name, name) &&
            std::find(matches.begin(), matches.end(), zone) == matches.end())
            matches.push_back(zone);
    }
    return matches;
}

}  // namespace

std::string tool_zone_match(const std::string& name) {
    ZoneDesc desc;
    // An exact name wins even when others differ from it only in case. Without one, COIN and Coin
    // both match coin, and the empty result leaves the choice to the user.
    if (zone_find(zone_type_text, name.c_str(), &desc) >= 0) return name;
    std::vector<std::string> matches = matches_but_case(name);
    if (matches.size() != 1) return "";
    std::fprintf(stderr, "vuk: taking zone %s for %s\n", zone_text_printable(matches[0]).c_str(),
                 zone_text_printable(name).c_str());
    return matches[0];
}

int tool_no_zone(const std::string& name) {
    std::vector<std::string> matches = matches_but_case(name);
    std::string suggestion;
    if (matches.size() > 1) {
        suggestion = " (";
        for (size_t i = 0; i < matches.size(); ++i) {
            // Three matches read "A, B and C": i = 1 adds a comma, i = 2 is the last and adds
            // "and".
            if (i > 0) suggestion += i + 1 == matches.size() ? " and " : ", ";
            suggestion += zone_text_printable(matches[i]);
        }
        suggestion += " match it but for case)";
    } else {
        suggestion = tool_zone_suggestion(name);
    }
    // The lookups above still need the image, so it is closed only now.
    tool_image_close();
    return tool_fail(TOOL_REFUSED, "no zone %s%s", zone_text_printable(name).c_str(),
                     suggestion.c_str());
}

bool tool_is_file(const std::string& path) {
    struct stat info;
    return path == "-" || (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode));
}

bool tool_name_ok(const std::string& name, bool to_change) {
    std::string problem = zone_name_problem(name, to_change);
    if (problem.empty()) return true;
    tool_fail(TOOL_REFUSED, "zone name '%s' %s", zone_text_printable(name).c_str(),
              problem.c_str());
    return false;
}

namespace {

bool image_exists(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a symbolic link with no target still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

// The tag of a zone the walk found, read from its own header: a lookup by
// name for every zone would make the listing grow with the square of the
// number of zones.
std::string tag_of(ZoneDesc walked) {
    // The parameter is a copy, so filling in the tag leaves the caller's walk descriptor as it
    // was.
    zone_read_tag(&walked);
    return walked.tag;
}

bool is_program(const ZoneDesc& desc) {
    uint8_t head[4] = {};
    // A zone with fewer than four bytes fails the count before the comparison.
    return desc.type == zone_type_text && zone_read(&desc, head, 0, 4) == 4 &&
           std::memcmp(head, "VUK:", 4) == 0;
}

void print_zone(const ZoneDesc& desc) {
    char line[160];
    std::snprintf(line, sizeof line, "%4u %-8s %5u %5u %-8s %s", desc.type,
                  zone_text_printable(desc.name).c_str(), desc.size, desc.data_length,
                  zone_text_printable(tag_of(desc)).c_str(), is_program(desc) ? "VUK:" : "");
    std::string text = line;
    // An empty last column leaves padding behind; the type number keeps the line from being all
    // spaces.
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

}  // namespace

int tool_store_zone(const std::string& name, const std::string& data) {
    if (!tool_image_open()) return tool_image_status();
    return tool_store_zone_held(name, data);
}

int tool_store_zone_held(const std::string& name, const std::string& data) {
    std::string error;
    if (source_zone_store(name, data, &error) != 0) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "%s", error.c_str());
    }
    return tool_image_save();
}

int tool_init(int argc, char** argv) {
    ToolArgs args;
    if (!parse("init", argc, argv, {"--force"}, 0, 0, &args)) return TOOL_REFUSED;
    // Only the lock is taken, since the image may not exist yet or may be invalid and about to be
    // replaced. The existence test comes after it, so another command that honours the lock cannot
    // create the image in between.
    if (!tool_image_lock()) return tool_image_status();
    std::string path = ram_image_path();
    if (image_exists(path) && args.options.count("--force") == 0) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "%s already exists (vuk init --force replaces it)",
                         path.c_str());
    }
    ram_image_format();
    int32_t free_bytes = zone_free_bytes();
    int status = tool_image_save();
    if (status == TOOL_DONE) {
        std::printf("%s: empty RAM image, %" PRId32 " bytes free\n", text_printable(path).c_str(),
                    free_bytes);
    }
    return status;
}

int tool_ls(int argc, char** argv) {
    ToolArgs args;
    if (!parse("ls", argc, argv, {}, 0, 0, &args)) return TOOL_REFUSED;
    if (!tool_image_read()) return TOOL_BAD_IMAGE;
    std::printf("type name      size  data tag\n");
    ZoneDesc desc;
    long zones = 0;
    // Each step moves forward by at least one byte, so the walk ends.
    for (int16_t at = zone_first(&desc, zone_type_text); at != -1 && zones < long(ram_image_bytes);
         at = zone_next(&desc)) {
        print_zone(desc);
        ++zones;
    }
    std::printf("%ld zone%s, %" PRId32 " bytes free\n", zones, zones == 1 ? "" : "s",
                zone_free_bytes());
    tool_image_close();
    return TOOL_DONE;
}

int tool_put(int argc, char** argv) {
    ToolArgs args;
    if (!parse("put", argc, argv, {"--raw"}, 2, 2, &args)) return TOOL_REFUSED;
    const std::string& name = args.words[0];
    const std::string& file = args.words[1];
    if (!tool_name_ok(name)) return TOOL_REFUSED;
    // CR LF pairs at most halve the text, so reading twice the limit is enough.
    std::string data;
    bool over = false;
    if (!tool_read_input(file, 2 * zone_data_max_bytes, &data, &over)) return TOOL_REFUSED;
    if (args.options.count("--raw") == 0) data = line_ends_to_zone(text_without_bom(data));
    // The size that counts is the one after conversion. When the input was cut, its true size is
    // unknown, so the message says "over" twice the limit.
    if (over || data.size() > zone_data_max_bytes) {
        size_t shown = over ? 2 * zone_data_max_bytes : data.size();
        return tool_fail(TOOL_REFUSED, "%s is too large for a zone: %s%zu bytes, at most %u",
                         tool_file_label(file).c_str(), over ? "over " : "", shown,
                         zone_data_max_bytes);
    }
    // The lock is taken only now, so slow standard input holds up no other program.
    return tool_store_zone(name, data);
}

int tool_get(int argc, char** argv) {
    ToolArgs args;
    if (!parse("get", argc, argv, {"--raw"}, 1, 2, &args)) return TOOL_REFUSED;
    const std::string& name = args.words[0];
    std::string file = args.words.size() > 1 ? args.words[1] : "-";
    if (!tool_name_ok(name, false)) return TOOL_REFUSED;
    if (!tool_image_read()) return TOOL_BAD_IMAGE;
    std::string zone = tool_zone_match(name);
    ZoneDesc desc;
    if (zone.empty() || zone_find(zone_type_text, zone.c_str(), &desc) < 0)
        return tool_no_zone(name);
    std::string data(desc.data_length, '\0');
    data.resize(zone_read(&desc, reinterpret_cast<uint8_t*>(data.data()), 0, desc.data_length));
    // The data is already copied out, so the image is closed before the output, which may block.
    tool_image_close();
    if (args.options.count("--raw") == 0) data = line_ends_from_zone(data);
    return tool_write_output(file, data) ? TOOL_DONE : TOOL_REFUSED;
}

int tool_rm(int argc, char** argv) {
    ToolArgs args;
    if (!parse("rm", argc, argv, {}, 1, 1, &args)) return TOOL_REFUSED;
    const std::string& name = args.words[0];
    if (!tool_name_ok(name)) return TOOL_REFUSED;
    if (!tool_image_open()) return tool_image_status();
    ZoneDesc desc;
    // Deletion takes the name exactly as typed: a zone that matches only but for case is at most
    // suggested by tool_no_zone, not deleted.
    if (zone_find(zone_type_text, name.c_str(), &desc) < 0) return tool_no_zone(name);
    if (zone_change(zone_type_text, name.c_str(), 0, ZONE_DELETE) != 0) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "the zone store refused to delete zone %s", name.c_str());
    }
    return tool_image_save();
}
