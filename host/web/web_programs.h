// The programs the browser edition's module holds, started by name: the
// shells, the interpreter, the sprite editor, and the zone commands of the
// `vuk` tool (for the page's import and export).
#pragma once

struct WebProgram {
    const char* name = "";
    // Runs the program; it ends through machine_exit (or returns its status).
    int (*run)(int argc, char** argv) = nullptr;
    bool uses_host = true;  // host_start before it runs (the tool opens the image itself)
};

// The program of that name, or null.
const WebProgram* web_program_find(const char* name);
