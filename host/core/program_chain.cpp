// The programs of one executable: --help and --version, then the first
// program and the chain of the system's programs it starts in this process.
//
// A start in place leaves the running program by a C++ exception thrown from
// host_exec (ProgramSwitch) and caught here, at the bottom of the stack. That
// is safe because of how the system's code is written: plain structs and
// static tables, no resource held in a stack frame, no catch anywhere, and
// no start made from a tick or a signal handler; so the frames between just
// go, and what the program left in its statics is reset before the next one
// (SystemProgramTable::reset_state), while the host has written everything
// back as before an exec.
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"
#include "host/core/private/host_state.h"
#include "host/core/private/record_run.h"
#include "platform/machine.h"

using namespace host_state;

#ifndef VUK_VERSION
#define VUK_VERSION "0.1.0"
#endif

namespace {

constexpr const char* settings_help =
    "Settings come from the environment (all of them in the desktop guide):\n"
    "  VUK_RAM          the RAM image (else $XDG_DATA_HOME/vuk/ram.img)\n"
    "  VUK_DISPLAY      window, term or none (headless)\n"
    "  VUK_KEYS         a key script to play\n"
    "  VUK_PAD          the window's game pad mapping (else ~/.config/vuk/pad.conf)\n"
    "  VUK_PALETTE      grey or lcd\n"
    "  VUK_SCREEN_TEXT, VUK_SCREEN_PNG, VUK_FRAMES, VUK_GIF   captures\n"
    "  VUK_TIMEOUT_MS, VUK_SEED   the time limit and the random seed headless\n"
    "  VUK_DRIVE_L .. VUK_DRIVE_Q the folders the programs start each other from\n"
    "  VUK_ERROR_STATUS 1: an error report ends vukrun with status 4\n"
    "  VUK_NO_WAIT 1: give up at the start when another program holds the image\n"
    "  VUK_INTERP       decoded (default) or bytes: the reference byte loop alone\n"
    "\n"
    "In the window and the terminal F10 shows the keys.\n"
    "Exit status: 0 the program ended (an error report too, unless\n"
    "VUK_ERROR_STATUS=1), 2 a bad setting, key script or RAM image, 3 the time\n"
    "limit of a headless run, 5 the RAM image cannot be locked to be written\n"
    "back, 6 another program holds the image and VUK_NO_WAIT=1 was set.\n";

bool asks(int argc, char** argv, const char* option) {
    return argc == 2 && std::strcmp(argv[1], option) == 0;
}

// What the window title names: the program's title, else (vukrun) the zone
// it runs, as the runner takes it (8 characters), control bytes as '?'.
std::string program_title(const SystemProgram& program, int argc, char** argv) {
    if (program.title != nullptr) return program.title;
    if (argc < 2 || argv[1][0] == 0) return program.name;
    std::string title(argv[1], strnlen(argv[1], 8));
    for (char& c : title) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || (byte >= 128 && byte < 160)) c = '?';
    }
    return title;
}

// The words of a program started in place, as argc and argv.
struct Arguments {
    std::vector<std::string> words;
    std::vector<char*> pointers;

    void take(std::vector<std::string> from) {
        words = std::move(from);
        pointers.clear();
        for (std::string& word : words) pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }
    int count() const { return static_cast<int>(words.size()); }
};

}  // namespace

void host_print_help(const SystemProgram& program, FILE* out) {
    std::fprintf(out, "usage: %s%s%s\n\n%s\n%s", program.name, program.usage[0] != 0 ? " " : "",
                 program.usage, program.help, settings_help);
}

namespace {

int run_programs(const SystemProgramTable& table, const char* name, int argc, char** argv);

}  // namespace

int host_main(const SystemProgramTable& table, const char* name, int argc, char** argv) {
    // Memory that runs out (a small address-space limit) ends the program
    // with one line, as a signal would at a safe point.
    try {
        return run_programs(table, name, argc, argv);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    leave_out_of_memory();
}

namespace {

int run_programs(const SystemProgramTable& table, const char* name, int argc, char** argv) {
    const SystemProgram* program = program_table_find(table, name);
    if (program == nullptr) return 1;
    if (asks(argc, argv, "--help")) {
        host_print_help(*program, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (asks(argc, argv, "--version")) {
        std::printf("%s %s\n", program->name, VUK_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    host.programs = &table;
    watch_prepare(*program, argc, argv);
    host_start(program_title(*program, argc, argv).c_str(), argc, argv);
    // Without its argument the program could only show a report that nobody
    // sees and wait for a key that no one presses.
    if (program->needs_argument && argc < 2 && host.front == nullptr && host.script.steps.empty()) {
        leave_unstarted(std::string("usage: ") + program->name + " " + program->usage + " (" +
                            program->name + " --help tells more)",
                        2);
    }
    // A watched program runs again from its first command line.
    const SystemProgram* first = program;
    Arguments first_words;
    first_words.take(std::vector<std::string>(argv, argv + argc));
    std::string first_title = host.program;
    watch_start();
    Arguments next;
    for (;;) {
        try {
            machine_exit(program->entry(argc, argv));
        } catch (WatchRunEnded&) {
            program = first;
            argc = first_words.count();
            argv = first_words.pointers.data();
            while (!watch_next_run(first_title)) {
            }
        } catch (RecordRestart&) {
            if (table.reset_state != nullptr) table.reset_state();
            if (host.front_open) host.front->console_clear();
            restart_program(program_title(*program, argc, argv), "0");
            record_restarted(argc, argv);
        } catch (ProgramSwitch& started) {
            program = started.program;
            record_program_switch(started.words);
            next.take(std::move(started.words));
            argc = next.count();
            argv = next.pointers.data();
            if (table.reset_state != nullptr) table.reset_state();
            restart_program(program_title(*program, argc, argv), started.resume);
        }
    }
}

}  // namespace
