// The host's settings from the environment: numbers, the front end and the
// palette. A bad setting refuses the start (one line, exit status 2).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/private/host_state.h"
#include "host/core/settings_parse.h"
#include "host/image/ram_image.h"
#include "host/screen/shade.h"
#include "host/term/term_picture.h"
#include "host/text/printable.h"

namespace host_state {

// An unset variable and one set to nothing both come back empty, so callers treat the two alike.
std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

[[noreturn]] void refuse(const std::string& reason) {
    refuse_with(2, reason);
}

[[noreturn]] void refuse_with(int status, const std::string& reason) {
    // The reason can quote raw environment text, so it goes through text_printable before reaching
    // the terminal.
    std::fprintf(stderr, "vuk: %s\n", text_printable(reason).c_str());
    // Nothing has run: the image (when loaded) is left as it is, and the
    // exit handler has nothing to write back or report.
    ram_image_unlock();
    host.image_held = false;
    std::fflush(stdout);
    std::exit(status);
}

// The fallback is returned as it is, without a check against `max`; only text from the environment
// is parsed and can refuse the start.
uint64_t env_number(const char* name, uint64_t fallback, uint64_t max) {
    std::string text = env_text(name);
    if (text.empty()) return fallback;
    uint64_t value = 0;
    if (!setting_number_parse(text, max, &value)) {
        refuse(std::string(name) + ": bad number '" + text + "'");
    }
    return value;
}

// Null starts at the head of the table; otherwise the search resumes behind `after`, so a caller
// can try the default choices one by one. Null comes back when none is left, or when `after` is
// not in the table.
const FrontEnd* next_default_front_end(const FrontEnd* after) {
    int i = 0;
    if (after != nullptr) {
        while (i < front_end_table.count && front_end_table.front_ends[i] != after) ++i;
        ++i;
    }
    for (; i < front_end_table.count; ++i) {
        const FrontEnd* front = front_end_table.front_ends[i];
        if (front->default_choice != nullptr && front->default_choice()) return front;
    }
    return nullptr;
}

// A null result means no front end; `explicit_choice` tells a named "none" (true) from an unset
// variable with no default choice (false).
const FrontEnd* choose_front_end(bool* explicit_choice) {
    std::string display = env_text("VUK_DISPLAY");
    *explicit_choice = !display.empty();
    if (display.empty()) return next_default_front_end(nullptr);
    if (display == "none") return nullptr;
    std::string names;
    for (int i = 0; i < front_end_table.count; ++i) {
        const FrontEnd* front = front_end_table.front_ends[i];
        if (display == front->name) return front;
        // Builds the list for the refusal: two entries a and b read "a, b or none".
        names += std::string(front->name) + (i + 1 < front_end_table.count ? ", " : " or none");
    }
    refuse("VUK_DISPLAY: unknown front end '" + display + "'" + front_end_table.where + " (" +
           names + ")");
}

// VUK_SOURCE reads ZONE:LINES:FILE. Any part that does not fit returns early, leaving the source
// fields of `settings` untouched.
void read_run_settings(const char* zone, RunSettings* settings) {
    settings->error_status_strict = env_text("VUK_ERROR_STATUS") == "1";
    const char* source = std::getenv("VUK_SOURCE");
    if (source == nullptr) return;
    // Copied first, because unsetenv may invalidate the pointer that getenv returned.
    std::string value = source;
    unsetenv("VUK_SOURCE");
    size_t zone_end = value.find(':');
    size_t lines_end = zone_end == std::string::npos ? zone_end : value.find(':', zone_end + 1);
    if (lines_end == std::string::npos) return;
    std::string named = value.substr(0, zone_end);
    // The comparison stops after 8 characters, so `zone` needs no terminator when it fills all 8.
    if (named.empty() || named.size() > 8 || std::strncmp(named.c_str(), zone, 8) != 0) return;
    // The lines put in front: digits only, at most a zone's lines (a value
    // that is not one leaves the diagnostics as without the setting).
    std::string count = value.substr(zone_end + 1, lines_end - zone_end - 1);
    if (count.empty()) return;
    int lines = 0;
    for (char c : count) {
        if (c < '0' || c > '9') return;
        lines = lines * 10 + (c - '0');
        // Checked after each digit, so `lines` cannot overflow however long the text: "70000"
        // passes 7000 and stops at 70000.
        if (lines > 65535) return;
    }
    // Only the first two colons separate, so a file name may hold more: "Z:3:a:b" names "a:b".
    host.run_source_file = value.substr(lines_end + 1);
    // This points into the host's string, which must stay unchanged while the settings are in use.
    settings->source_file = host.run_source_file.c_str();
    settings->source_lines_added = lines;
}

bool read_byte_loop_choice() {
    std::string choice = env_text("VUK_INTERP");
    if (choice.empty() || choice == "decoded") return false;
    if (choice == "bytes") return true;
    refuse("VUK_INTERP: unknown interpreter '" + choice + "' (decoded or bytes)");
}

void read_palette() {
    std::string name = env_text("VUK_PALETTE");
    // Without a name the current palette stays.
    if (name.empty()) return;
    ShadePalette palette = SHADE_GREY;
    if (!shade_palette_parse(name.c_str(), &palette)) {
        refuse("VUK_PALETTE: unknown palette '" + name + "' (grey or lcd)");
    }
    shade_palette_set(palette);
}

void read_term_picture() {
    std::string name = env_text("VUK_TERM_PICTURE");
    TermPicture picture = PICTURE_BEST;
    // Only the check matters here: the parsed picture is dropped.
    if (!term_picture_parse(name.c_str(), &picture)) {
        refuse("VUK_TERM_PICTURE: unknown picture '" + name +
               "' (kitty, sixel, half, quadrant or sextant)");
    }
}

}  // namespace host_state
