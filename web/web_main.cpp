// The browser edition's module: one entry for every program it holds, the
// system's programs (programs/system_programs.h) and the zone commands of
// `vuk` that the page uses. The page starts each program as a fresh
// instance of the module, named by argv[0] (thisProgram), as the desktop
// starts an executable.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/source/line_ends.h"
#include "programs/system_programs.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"

namespace {

int page_import(int argc, char** argv);

struct PageCommand {
    const char* name = "";
    int (*run)(int argc, char** argv) = nullptr;
    const char* usage = "";
};

// The page imports and exports through these. The tool's other commands
// start programs, watch files or look for the executable's own folder,
// which a page has not.
constexpr PageCommand page_commands[] = {
    {"init", tool_init, "[--force]"},
    {"ls", tool_ls, ""},
    {"put", tool_put, "NAME FILE|- [--raw]"},
    {"get", tool_get, "NAME [FILE|-] [--raw]"},
    {"rm", tool_rm, "NAME"},
    {"import", page_import, "FOLDER"},
};

std::string read_whole(const std::string& path, bool* ok) {
    std::string data;
    bool over = false;
    *ok = tool_read_input(path, zone_data_max_bytes + 1, &data, &over);
    if (*ok && over) {
        tool_fail(TOOL_REFUSED, "%s is too large for a zone", path.c_str());
        *ok = false;
    }
    return data;
}

// import FOLDER: every FOLDER/*.vuk into the zone `vuk run` would run it
// from (its base name without the extension, upper case, at most 8
// characters), with a VUK: line in front when it has none and its line ends
// folded, as `vuk import-examples --force` stores a file. The status is 1
// when any file could not be stored; the others still are.
int page_import(int argc, char** argv) {
    if (argc != 1) return tool_fail(TOOL_REFUSED, "usage: vuk import FOLDER");
    std::string folder = argv[0];
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name[0] != '.' &&
                name.compare(name.size() - 4, 4, ".vuk") == 0) {
                files.push_back(name);
            }
        }
        closedir(dir);
    } else {
        return tool_fail(TOOL_REFUSED, "cannot read the folder %s", folder.c_str());
    }
    std::sort(files.begin(), files.end());
    int status = TOOL_DONE;
    for (const std::string& file : files) {
        std::string zone;
        for (char c : file.substr(0, file.size() - 4)) {
            if (zone.size() == 8) break;
            zone += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        bool ok = false;
        std::string text = read_whole(folder + "/" + file, &ok);
        if (!ok || !tool_name_ok(zone)) {
            status = TOOL_REFUSED;
            continue;
        }
        std::string source = line_ends_to_zone(text);
        if (source.compare(0, 4, "VUK:") != 0) source = "VUK:\n" + source;
        if (tool_store_zone(zone, source) != TOOL_DONE) {
            status = TOOL_REFUSED;
            continue;
        }
        std::printf("%-8s %s: imported\n", zone.c_str(), file.c_str());
    }
    return status;
}

// The usage a wrong use of a command shows (tool_command_usage_error).
const char* page_usage(const char* name) {
    for (const PageCommand& command : page_commands) {
        if (std::strcmp(command.name, name) == 0) return command.usage;
    }
    return nullptr;
}

int run_tool(int argc, char** argv) {
    tool_usages_set(page_usage);
    const char* name = argc >= 2 ? argv[1] : "";
    for (const PageCommand& command : page_commands) {
        if (std::strcmp(command.name, name) == 0) return command.run(argc - 2, argv + 2);
    }
    return tool_fail(TOOL_REFUSED, "'%s' is not available in the browser", name);
}

}  // namespace

int main(int argc, char** argv) {
    // Emscripten starts with the umask 0777, which would leave the image
    // written back unreadable; a desktop's usual mask instead.
    umask(022);
    const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    if (std::strcmp(name, "vuk") == 0) return run_tool(argc, argv);
    if (program_table_find(system_program_table, name) == nullptr) {
        std::fprintf(stderr, "vuk: no program '%s' in the browser edition\n", name);
        return 127;
    }
    return host_main(system_program_table, name, argc, argv);
}
