#include "tools/examples_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/image/ram_image.h"
#include "host/source/line_ends.h"
#include "host/text/printable.h"
#include "platform/zone.h"
#include "tools/run_command.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

#ifndef VUK_SOURCE_DIR
#define VUK_SOURCE_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

struct Example {
    std::string file;    // name inside the folder, for messages
    std::string zone;    // the zone it goes into
    std::string source;  // the zone's text
};

enum ZoneState { ZONE_NEW, ZONE_SAME, ZONE_OTHER };

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The installed examples, BIN/../share/vuk/examples, or empty.
std::string installed_folder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return "";
    fs::path folder = self.parent_path().parent_path() / "share" / "vuk" / "examples";
    return is_folder(folder) ? folder.string() : "";
}

std::string source_folder() {
    if (VUK_SOURCE_DIR[0] == '\0') return "";
    fs::path folder = fs::path(VUK_SOURCE_DIR) / "examples";
    return is_folder(folder) ? folder.string() : "";
}

// The names of the folder's *.vuk files, sorted; hidden files are left out
// as a shell's * leaves them out.
std::vector<std::string> vuk_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.' || entry.path().extension() != ".vuk") continue;
        std::error_code kind_error;
        if (!entry.is_regular_file(kind_error)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads one file into an example; false after a message when it cannot go
// into a zone of its own.
bool load_example(const fs::path& folder, const std::string& file,
                  const std::vector<Example>& taken, Example* example) {
    example->file = file;
    example->zone = run_zone_name(file);
    if (example->zone.empty()) {
        tool_fail(TOOL_REFUSED, "%s gives no zone name; skipped", file.c_str());
        return false;
    }
    std::string problem = zone_name_problem(example->zone);
    if (!problem.empty()) {
        tool_fail(TOOL_REFUSED, "%s: zone name '%s' %s; skipped", file.c_str(),
                  zone_text_printable(example->zone).c_str(), problem.c_str());
        return false;
    }
    for (const Example& other : taken) {
        if (other.zone != example->zone) continue;
        tool_fail(TOOL_REFUSED, "%s and %s would both be zone %s; %s skipped", other.file.c_str(),
                  file.c_str(), example->zone.c_str(), file.c_str());
        return false;
    }
    std::string text;
    bool over = false;
    if (!tool_read_input((folder / file).string(), 2 * zone_data_max_bytes, &text, &over)) {
        return false;
    }
    example->source = run_source_text(text);
    if (over || example->source.size() > zone_data_max_bytes) {
        tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes; skipped",
                  file.c_str(), zone_data_max_bytes);
        return false;
    }
    return true;
}

// What zone `name` holds now, compared with `source`. A run turns the line
// ends of a source zone into CR, so line ends do not count as a difference.
ZoneState zone_state(const std::string& name, const std::string& source) {
    ZoneDesc desc;
    if (zone_find(zone_type_text, name.c_str(), &desc) < 0) return ZONE_NEW;
    std::string data(desc.data_length, '\0');
    data.resize(zone_read(&desc, reinterpret_cast<uint8_t*>(data.data()), 0, desc.data_length));
    return line_ends_from_zone(data) == line_ends_from_zone(source) ? ZONE_SAME : ZONE_OTHER;
}

}  // namespace

std::string examples_default_folder() {
    std::string folder = installed_folder();
    return folder.empty() ? source_folder() : folder;
}

int tool_import_examples(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {"--force"}, &args)) return TOOL_REFUSED;
    if (args.words.size() > 1) {
        return tool_fail(TOOL_REFUSED, "usage: vuk import-examples [FOLDER] [--force]");
    }
    bool force = args.options.count("--force") != 0;
    std::string folder = args.words.empty() ? examples_default_folder() : args.words[0];
    if (folder.empty()) {
        return tool_fail(TOOL_REFUSED,
                         "no examples folder found (neither ../share/vuk/examples beside vuk "
                         "nor %s/examples); name one",
                         VUK_SOURCE_DIR[0] != '\0' ? VUK_SOURCE_DIR : "the source tree");
    }
    if (!is_folder(folder)) return tool_fail(TOOL_REFUSED, "%s is not a folder", folder.c_str());
    std::vector<std::string> files = vuk_files(folder);
    if (files.empty()) return tool_fail(TOOL_REFUSED, "no .vuk files in %s", folder.c_str());

    // Zones that hold other text are kept (and said so) without failing the
    // import: the user's own program of that name is no fault.
    int skipped = 0, kept = 0;
    std::vector<Example> examples;
    for (const std::string& file : files) {
        Example example;
        if (load_example(folder, file, examples, &example)) {
            examples.push_back(example);
        } else {
            ++skipped;
        }
    }

    // A first look, to tell what is up to date; each import then changes
    // the image under the lock.
    if (!tool_image_read(false)) return TOOL_BAD_IMAGE;
    std::vector<ZoneState> states;
    for (const Example& example : examples)
        states.push_back(zone_state(example.zone, example.source));
    std::string image = ram_image_path();
    tool_image_close();

    int imported = 0, current = 0;
    for (size_t i = 0; i < examples.size(); ++i) {
        const Example& example = examples[i];
        // What the first look saw may have changed since: a zone to be
        // written is looked at again under the lock.
        if (states[i] == ZONE_NEW || (states[i] == ZONE_OTHER && force)) {
            if (!tool_image_open()) return tool_image_status();
            states[i] = zone_state(example.zone, example.source);
            if (states[i] == ZONE_SAME || (states[i] == ZONE_OTHER && !force)) tool_image_close();
        }
        if (states[i] == ZONE_SAME) {
            std::printf("%-8s %s: up to date\n", example.zone.c_str(),
                        text_printable(example.file).c_str());
            ++current;
            continue;
        }
        if (states[i] == ZONE_OTHER && !force) {
            tool_fail(TOOL_DONE, "zone %s holds other text; %s skipped (--force replaces it)",
                      example.zone.c_str(), example.file.c_str());
            ++kept;
            continue;
        }
        int status = tool_store_zone_held(example.zone, example.source);
        if (status == TOOL_BAD_IMAGE || status == TOOL_BUSY || status == TOOL_NO_LOCK) {
            return status;
        }
        if (status != TOOL_DONE) {
            ++skipped;
            continue;
        }
        std::printf("%-8s %s: imported\n", example.zone.c_str(),
                    text_printable(example.file).c_str());
        ++imported;
    }
    std::printf("%s: %d imported, %d up to date, %d skipped\n", text_printable(image).c_str(),
                imported, current, skipped + kept);
    return skipped == 0 ? TOOL_DONE : TOOL_REFUSED;
}
