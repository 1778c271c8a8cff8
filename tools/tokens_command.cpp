/*
 * Turns one SOURCE argument into program text, runs it through the front end and prints the token
 * listing. A file is tried first and a zone of the RAM image second, so a file hides a zone of the
 * same name. Both ways end in one text and one label, which front_end_check gets together with
 * print_listing as its callback. The listing goes to standard output and the diagnostic to
 * standard error, and the exit status tells whether the check was clean.
 */
#include "tools/tokens_command.h"

#include <sys/stat.h>

#include <cstdio>

#include "host/image/ram_image.h"
#include "lang/run_state.h"
#include "lang/token_listing.h"
#include "platform/zone.h"
#include "tools/front_end_check.h"
#include "tools/run_command.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

namespace {

void print_listing(int lines_added) {
    std::string text = token_listing(token_image, token_length, lines_added, tokenizer_tables());
    std::fwrite(text.data(), 1, text.size(), stdout);
}

bool is_file(const std::string& path) {
    struct stat info;
    return path == "-" || stat(path.c_str(), &info) == 0;
}

// The text of zone `name` in the image: TOOL_DONE, or the status after a
// message.
int zone_text(const std::string& name, std::string* text) {
    // The name is checked before the image is read, so a bad name is refused without touching the
    // image.
    if (!tool_name_ok(name)) return TOOL_REFUSED;
    if (!tool_image_read()) return TOOL_BAD_IMAGE;
    std::string zone = tool_zone_match(name);
    ZoneDesc desc;
    bool found = !zone.empty() && zone_find(zone_type_text, zone.c_str(), &desc) >= 0;
    if (found) {
        // The buffer takes the full data length first and then shrinks to the count zone_read
        // returns, so a short read leaves no trailing zero bytes.
        text->assign(desc.data_length, '\0');
        text->resize(
            zone_read(&desc, reinterpret_cast<uint8_t*>(text->data()), 0, desc.data_length));
    }
    tool_image_close();
    if (!found) {
        return tool_fail(TOOL_REFUSED, "no file or zone %s", zone_text_printable(name).c_str());
    }
    return TOOL_DONE;
}

}  // namespace

int tool_tokens(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (args.words.size() != 1) return tool_fail(TOOL_REFUSED, "usage: vuk tokens SOURCE");
    const std::string& source_arg = args.words[0];
    std::string source, label;
    int lines_added = 0;
    if (is_file(source_arg)) {
        std::string text;
        bool over = false;
        if (!tool_read_input(source_arg, 2 * zone_data_max_bytes, &text, &over)) {
            return TOOL_REFUSED;
        }
        source = run_source_text(text);
        // Counted from the text as read, not from `source`, which has already been through
        // run_source_text.
        lines_added = run_source_lines_added(text);
        label = tool_file_label(source_arg);
        if (over || source.size() > zone_data_max_bytes) {
            return tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes",
                             label.c_str(), zone_data_max_bytes);
        }
    } else {
        int status = zone_text(source_arg, &source);
        if (status != TOOL_DONE) return status;
        label = zone_text_printable(source_arg);
    }
    FrontEndCheck check = front_end_check(source, label, lines_added, print_listing);
    if (!check.done) return tool_fail(TOOL_REFUSED, "%s could not be tokenized", label.c_str());
    if (check.output_failed) return TOOL_REFUSED;
    std::fputs(check.diagnostic.c_str(), stderr);
    return check.clean ? TOOL_DONE : TOOL_REFUSED;
}
