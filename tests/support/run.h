// Running the real programs from tests: headless, with a key script and
// captures, in a temporary folder of their own.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// Path of a built program (build/bin/NAME).
std::string program_path(const std::string& name);

// The argument and environment vectors for execve: argv[0] resolved by
// program_path, the environment a clean one (PATH, HOME, the sanitizer
// options and VUK_DISPLAY=none) with `env` added. argp and envp point into
// args and env_text and end with null.
struct ProgramLaunch {
    std::vector<std::string> args;
    std::vector<std::string> env_text;
    std::vector<char*> argp;
    std::vector<char*> envp;
};
void program_launch_prepare(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env, ProgramLaunch* launch);

// Starts a prepared launch with standard input on /dev/null and standard
// output and error on pipes, whose reading ends it returns; the child's pid,
// or -1 when no pipe could be made.
pid_t program_launch_piped(const ProgramLaunch& launch, int* out_fd, int* err_fd);

// Starts a prepared launch on a new pseudo terminal of `rows` x `columns`
// (its standard input, output and error), whose master side it returns in
// *master; the child's pid, or -1.
pid_t program_launch_on_terminal(const ProgramLaunch& launch, unsigned short rows,
                                 unsigned short columns, int* master);

// Runs argv[0] (a program name from build/bin, or a path) with the given
// environment added to a clean one (PATH, HOME and VUK_DISPLAY=none, no
// other VUK_* variable), feeding `input` on standard input.
RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env = {},
                      const std::string& input = "");

// A temporary folder, removed with everything in it when it goes out of
// scope.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
// The lines of a text as an editor counts them: a last line end ends the
// last line and starts none.
std::vector<std::string> text_lines(const std::string& text);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
