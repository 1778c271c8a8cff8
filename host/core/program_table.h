// The programs of this system, for a host that starts them in its own
// process: a running program that starts another of these (through the drive
// lookup) hands over to its entry function instead of replacing the process.
//
// The host core knows only this shape; the table itself (programs/) names
// the entry functions of runner/, shell/ and spredit/, so that the host does
// not depend on them. Every executable registers the same table.
#pragma once

#include <cstring>

struct SystemProgram {
    const char* name = "";  // its file on the drives: "vukrun", "vukmenu", ...
    // The program itself, once the host has started: returns the exit status
    // of an ordinary end. Starting another program never returns.
    int (*entry)(int argc, char** argv) = nullptr;
    // What the window title names after "VUK - "; null: the first argument
    // (the zone vukrun runs), else the name.
    const char* title = nullptr;
    // The command line, after the name ("ZONE [RETURN-PROGRAM]" or "").
    const char* usage = "";
    // The --help text after the usage line: what it is, then its settings.
    const char* help = "";
    // Without its first argument the program can only report that it has
    // none (vukrun): with nobody to read the report, the host says how it
    // is used instead.
    bool needs_argument = false;
    // Its first argument names the zone it runs (vukrun): VUK_WATCH=FILE
    // stores FILE in that zone and runs the program again on every save.
    bool runs_zone = false;
};

struct SystemProgramTable {
    const SystemProgram* programs = nullptr;
    int count = 0;
    // Puts every static of the programs and their libraries back as a fresh
    // process has it, but the machine RAM (read from the image again) and
    // the machine hooks (the host's).
    void (*reset_state)() = nullptr;
    // A text that every program executable of one build holds, and only
    // they: a file on a drive that holds it is this build's program and
    // may start in place. Empty: only the very file beside the running
    // executable may.
    const char* build_identity = "";
};

inline const SystemProgram* program_table_find(const SystemProgramTable& table, const char* name) {
    for (int i = 0; i < table.count; ++i) {
        if (std::strcmp(table.programs[i].name, name) == 0) return &table.programs[i];
    }
    return nullptr;
}
