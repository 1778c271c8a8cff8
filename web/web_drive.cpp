// Program start in the browser, in place of host/core/drive.cpp: drive L
// holds the system's programs of the module (programs/system_programs.h),
// every other drive nothing. A start writes everything back (before_exec),
// hands the command and the environment to the page, and ends this
// instance; the page then starts a fresh instance of the module with them,
// in the same canvas.
#include "host/core/drive.h"

#include <cstdlib>
#include <string>

#include "programs/system_programs.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

namespace {

// Hands the words and the environment (both null-terminated lists) to the
// page, which starts them once this instance has ended.
// clang-format off
EM_JS(void, page_start, (const char* const* words, char* const* environment), {
    function list(at) {
        var out = [];
        for (;;) {
            var text = HEAPU32[at >> 2];
            if (text === 0) return out;
            out.push(UTF8ToString(text));
            at += 4;
        }
    }
    if (Module['vukStart']) Module['vukStart'](list(words), list(environment));
});
// clang-format on

}  // namespace

std::string drive_folder(char letter) {
    return letter == 'L' || letter == 'l' ? "/" : std::string();
}

// Empty: no program is started in place of another in this instance (the
// desktop's in-process start); the page starts each in a fresh instance, so
// every program begins with the module's state as it was built.
std::string drive_program_folder() {
    return std::string();
}

std::string drive_resolve(const char* word) {
    if (word == nullptr || word[0] == 0 || word[1] != ':') return std::string();
    if (drive_folder(word[0]).empty()) return std::string();
    std::string name = word + 2;
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos) {
        return std::string();
    }
    if (program_table_find(system_program_table, name.c_str()) != nullptr) return name;
    std::string lower = drive_file_name(name);
    if (program_table_find(system_program_table, lower.c_str()) != nullptr) return lower;
    return std::string();
}

int drive_exec(const char* const* argv, char* const* envp, bool (*before_exec)()) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    std::string name = drive_resolve(argv[0]);
    if (name.empty()) return -1;
    if (before_exec != nullptr && !before_exec()) return -3;
    int count = 0;
    while (argv[count] != nullptr) ++count;
    const char* words[66] = {};
    words[0] = name.c_str();
    for (int i = 1; i < count && i < 65; ++i) words[i] = argv[i];
    page_start(words, envp);
    std::exit(0);
}

#endif
