/*
 * Resolves a drive-letter command word to a host path and replaces the process with that program.
 * drive_exec calls drive_resolve, which takes the folder from drive_folder and tests candidates
 * with is_program; an empty string means "nothing there" at each step. No state is kept between
 * calls.
 */
#include "host/core/drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::string own_folder() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    std::string exe(path, static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return std::string();
    // For "/vukrun" the slash is at 0, and substr would give "", which means unknown.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

bool is_program(const std::string& path) {
    struct stat info;
    // Directories can carry the execute bit too, hence the regular-file test.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string drive_program_folder() {
    return own_folder();
}

std::string drive_folder(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::string();
    std::string variable = std::string("VUK_DRIVE_") + letter;
    const char* folder = std::getenv(variable.c_str());
    // A variable set to "" counts as unset, so L still falls back.
    if (folder != nullptr && folder[0] != 0) return folder;
    return letter == 'L' ? own_folder() : std::string();
}

std::string drive_resolve(const char* word) {
    if (word == nullptr || word[0] == 0 || word[1] != ':') return std::string();
    std::string name = word + 2;
    // Only one backslash is dropped; a second one is refused below.
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (name.empty() || name == "." || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos) {
        return std::string();
    }
    std::string folder = drive_folder(word[0]);
    if (folder.empty()) return std::string();
    if (folder.back() != '/') folder += '/';
    if (is_program(folder + name)) return folder + name;
    std::string lower = drive_file_name(name);
    if (!lower.empty() && is_program(folder + lower)) return folder + lower;
    return std::string();
}

int drive_exec(const char* const* argv, char* const* envp, bool (*before_exec)()) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    std::string path = drive_resolve(argv[0]);
    if (path.empty()) return -1;
    std::vector<char*> args;
    // The pointers borrow from path and argv, which must stay alive until execve.
    args.push_back(path.data());
    for (int i = 1; argv[i] != nullptr; ++i) args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);
    if (before_exec != nullptr && !before_exec()) return -3;
    // Returns only on failure, with errno set for host_exec's message.
    execve(path.c_str(), args.data(), envp);
    return -2;
}
