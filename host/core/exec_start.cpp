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

void resume_from(const std::string& text) {
    if (text.empty()) return;
    size_t space = text.find(' ');
    std::string clock = text.substr(0, space);
    char* end = nullptr;
    unsigned long long value = std::strtoull(clock.c_str(), &end, 10);
    if (end == clock.c_str() || *end != 0) return;
    if (host.front == nullptr) host.clock_us = value;
    if (space != std::string::npos && !host.script.steps.empty()) {
        key_player_restore(&host.player, &host.script, text.substr(space + 1));
    }
}

namespace {

// Whether the program had shared the image when it tried to start another.
bool shared_before_exec = false;

// False when the image could not be written back: the other program would
// start on the older file, so it is not started, and this one goes on with
// the image it holds.
bool before_exec() {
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

// The program of the table that `path` is: the file of its name beside the
// running executable (built with it), through links too. Another file of the
// same name (a stand-in, another build) is not.
const SystemProgram* system_program_at(const std::string& path) {
    if (host.programs == nullptr || path.empty()) return nullptr;
    std::string folder = drive_program_folder();
    if (folder.empty()) return nullptr;
    for (int i = 0; i < host.programs->count; ++i) {
        const SystemProgram& program = host.programs->programs[i];
        if (same_file(path, folder + "/" + program.name)) return &program;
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
