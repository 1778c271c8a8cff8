// The browser edition's module: one entry for every program it holds. The
// page starts each program as a fresh instance of the module, named by
// argv[0] (thisProgram), as the desktop starts an executable.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/core/host.h"
#include "host/web/web_programs.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    // Emscripten starts with the umask 0777, which would leave the image
    // written back unreadable; a desktop's usual mask instead.
    umask(022);
    const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    const WebProgram* program = web_program_find(name);
    if (program == nullptr) {
        std::fprintf(stderr, "vuk: no program '%s' in the browser edition\n", name);
        return 127;
    }
    if (!program->uses_host) return program->run(argc, argv);
    host_start(name, argc, argv);
    int status = program->run(argc, argv);
    machine_exit(status);
}
