/*
 * Shows or changes the numbers a program keeps in its save zone inside the RAM image. The command
 * line is checked in full before the image is opened, then one path reads and prints the slots
 * while the other changes a single slot and saves the image. Both find the zone through the same
 * lookup and work on a local copy of the save area.
 */
#include "tools/slots_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "interp/save_slots.h"
#include "platform/zone.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

namespace {

// A whole decimal number in [low, high]; false otherwise.
bool parse_number(const std::string& text, long low, long high, long* value) {
    // strtol turns an empty text into 0 with nothing left over, so it would pass the test below as
    // a number.
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // An overflow shows in errno alone, which is why it is cleared first; the end test refuses
    // leftovers such as the x in 12x.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// With the image open: the save zone of `program`, whose name may differ
// from the program zone's in case only (tool_zone_match).
std::string save_zone_of(const std::string& program) {
    // The exact name wins over a match in another case. With no match the plain name comes back
    // although no such zone exists, so that callers can name it in a message or create it.
    std::string zone = slots_zone_name(program);
    ZoneDesc desc;
    if (zone_find(zone_type_text, zone.c_str(), &desc) >= 0) return zone;
    std::string found = tool_zone_match(program);
    return found.empty() ? zone : slots_zone_name(found);
}

int print_slots(const std::string& program) {
    if (!tool_image_read()) return TOOL_BAD_IMAGE;
    std::string zone = save_zone_of(program);
    ZoneDesc desc;
    if (zone_find(zone_type_text, zone.c_str(), &desc) < 0) {
        // Looked up before the image is closed, because the suggestion comes from the zones in it.
        std::string suggestion = tool_zone_suggestion(program, "~");
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "no save zone %s: %s has not written its slots yet%s",
                         zone_text_printable(zone).c_str(), zone_text_printable(program).c_str(),
                         suggestion.c_str());
    }
    // Bytes a short zone does not have read as 0, as after vukrun grows it.
    uint8_t area[save_area_bytes] = {};
    zone_read(&desc, area, 0, save_area_bytes);
    tool_image_close();
    for (int k = 0; k < save_slot_count; ++k) std::printf("%d %d\n", k, save_slot_read(area, k));
    return TOOL_DONE;
}

int set_slot(const std::string& program, int slot, int16_t value) {
    if (!tool_image_open()) return tool_image_status();
    std::string zone = save_zone_of(program);
    ZoneDesc desc;
    // A negative size means there is no such zone; a shorter one is grown to the full size.
    int32_t size = zone_find(zone_type_text, zone.c_str(), &desc);
    if (size < save_zone_size) {
        int16_t mode = size < 0 ? ZONE_CREATE : ZONE_CREATE_OR_RESIZE;
        if (zone_change(zone_type_text, zone.c_str(), save_zone_size, mode) != 0) {
            tool_image_close();
            return tool_fail(TOOL_REFUSED, "no room in the zone store for %s",
                             zone_text_printable(zone).c_str());
        }
        // The zone was just created or resized, so the descriptor is fetched again before it is
        // used.
        zone_find(zone_type_text, zone.c_str(), &desc);
    }
    // The whole area is read, one slot changed and all of it written back, which keeps the other
    // slots as they were.
    uint8_t area[save_area_bytes] = {};
    zone_read(&desc, area, 0, save_area_bytes);
    save_slot_write(area, slot, value);
    zone_write(&desc, area, 0, save_area_bytes);
    zone_set_tag(&desc, save_zone_tag);
    int status = tool_image_save();
    if (status == TOOL_DONE) std::printf("%d %d\n", slot, value);
    return status;
}

}  // namespace

// Programs that share their first 7 characters share a save zone: PROGRAM1 and PROGRAM2 both give
// ~PROGRAM.
std::string slots_zone_name(const std::string& program) {
    return "~" + program.substr(0, 7);
}

int tool_slots(int argc, char** argv) {
    // Parsed here rather than by tool_args_parse: a negative VALUE is a
    // word, not an option.
    std::vector<std::string> words;
    bool set = false, options_end = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // With this test -5 is taken as a word, while -x is refused as an unknown option.
        bool negative = arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-" || negative) {
            words.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--set") {
            set = true;
        } else {
            return tool_fail(TOOL_REFUSED, "unknown option '%s'", zone_text_printable(arg).c_str());
        }
    }
    ToolArgs args;
    args.words = words;
    // --set may stand anywhere among the words; it changes how many are needed from NAME alone to
    // NAME, K and VALUE.
    if (args.words.size() != (set ? 3u : 1u)) {
        tool_command_usage_error("slots");
        return TOOL_REFUSED;
    }
    // A source file stands for the zone vuk run stores it in.
    std::string program = args.words[0];
    if (program != "-" && tool_is_file(program)) program = zone_name_for_file(program);
    if (!tool_name_ok(program)) return TOOL_REFUSED;
    if (!set) return print_slots(program);
    long slot = 0, value = 0;
    if (!parse_number(args.words[1], 0, save_slot_count - 1, &slot)) {
        return tool_fail(TOOL_REFUSED, "slot '%s' is not a number from 0 to %d",
                         zone_text_printable(args.words[1]).c_str(), save_slot_count - 1);
    }
    if (!parse_number(args.words[2], -32768, 32767, &value)) {
        return tool_fail(TOOL_REFUSED, "value '%s' is not a number from -32768 to 32767",
                         zone_text_printable(args.words[2]).c_str());
    }
    // Both numbers were held to their ranges above, so the casts change neither.
    return set_slot(program, static_cast<int>(slot), static_cast<int16_t>(value));
}
