// Starting another program: the host's state is written back first and the
// clock and key script position handed on, in VUK_RESUME to a program
// started by exec, or to one of the system's programs started in place.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/drive.h"
#include "host/core/private/host_state.h"
#include "host/core/private/record_run.h"
#include "host/core/settings_parse.h"
#include "host/image/ram_image.h"
#include "host/text/printable.h"

extern char** environ;

namespace host_state {

namespace {

std::string resume_text() {
    std::string text = std::to_string(host.clock_us);
    if (!host.script.steps.empty()) text += " " + key_player_save(host.player);
    return text;
}

}  // namespace

bool resume_from(const std::string& text, std::string* error) {
    if (text.empty()) return true;
    ResumeState state;
    if (!resume_parse(text, &host.script, &state, error)) return false;
    if (host.front == nullptr) host.clock_us = state.clock_us;
    if (state.has_player) host.player = state.player;
    return true;
}

namespace {

// Whether the program had shared the image when it tried to start another.
bool shared_before_exec = false;

// False when the image could not be written back: the other program would
// start on the older file, so it is not started, and this one goes on with
// the image it holds.
bool before_exec() {
    record_exec_away();
    shared_before_exec = host.image_shared;
    finish(false);
    // Told to end while it waited for the image: no other program starts.
    if (pending_signal != 0) leave_on_signal();
    return !host.image_held;
}

void reopen_after_failed_exec() {
    std::string error;
    if (!host.image_held && !ram_image_load(&error)) refuse(error);
    host.image_held = true;
    host.finished = false;
    // A program that shared the image while it waited shares it again.
    if (shared_before_exec) {
        if (ram_image_release(&error)) {
            host.image_shared = true;
            host.write_failure.clear();
        } else {
            report_write_failure(error);
        }
    }
    if (host.front != nullptr && host.front->open(host.program.c_str(), &error)) {
        host.front_open = true;
    }
    start_gif(true);
}

}  // namespace

namespace {

bool same_file(const std::string& first, const std::string& second) {
    struct stat a, b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Whether the file at `path` holds the running build's identity text.
bool holds_identity(const std::string& path, const char* identity) {
    size_t length = std::strlen(identity);
    if (length == 0) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Read in blocks that overlap by the identity's length, so that it is
    // found wherever it lies.
    std::string window;
    char block[1 << 16];
    bool found = false;
    for (size_t got; !found && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        window.append(block, got);
        found = window.find(identity) != std::string::npos;
        if (window.size() > length) window.erase(0, window.size() - length);
    }
    std::fclose(file);
    return found;
}

// The program of the table that `path` is: the file of its name beside the
// running executable (through links too), when that file is this build's
// program: the running executable itself, or one that holds its build
// identity. Another file (a stand-in, another build, another program of
// that name) is not, and is executed.
const SystemProgram* system_program_at(const std::string& path) {
    if (host.programs == nullptr || path.empty()) return nullptr;
    std::string folder = drive_program_folder();
    if (folder.empty()) return nullptr;
    for (int i = 0; i < host.programs->count; ++i) {
        const SystemProgram& program = host.programs->programs[i];
        if (!same_file(path, folder + "/" + program.name)) continue;
        if (same_file(path, "/proc/self/exe")) return &program;
        const char* identity = host.programs->build_identity;
        return identity != nullptr && holds_identity(path, identity) ? &program : nullptr;
    }
    return nullptr;
}

[[noreturn]] void start_in_place(const SystemProgram* program, const std::string& path,
                                 const char* const* argv) {
    ProgramSwitch next;
    next.program = program;
    next.words.push_back(path);
    for (int i = 1; argv[i] != nullptr; ++i) next.words.push_back(argv[i]);
    next.resume = resume_text();
    finish_keeping_front_end(true);
    // Told to end while it waited for the image: no other program starts.
    if (pending_signal != 0) {
        host.finished = false;
        leave_on_signal();
    }
    throw next;
}

}  // namespace

void host_exec(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return;
    std::string path = drive_resolve(argv[0]);
    const SystemProgram* program = system_program_at(path);
    if (program != nullptr) start_in_place(program, path, argv);
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "VUK_RESUME=", 11) != 0) words.push_back(*entry);
    }
    words.push_back(std::string(resume_variable) + "=" + resume_text());
    std::vector<char*> envp;
    for (std::string& word : words) envp.push_back(word.data());
    envp.push_back(nullptr);
    int started = drive_exec(argv, envp.data(), before_exec);
    if (started == -1) return;
    if (started == -2) {
        std::fprintf(stderr, "vuk: %s: cannot start: %s\n", text_printable(argv[0]).c_str(),
                     std::strerror(errno));
    } else {
        say(text_printable(argv[0]) + ": not started: the RAM image could not be written back");
    }
    reopen_after_failed_exec();
}

}  // namespace host_state
