/*
 * Starts programs in child processes for tests and collects what they write, with small file and
 * text helpers beside it. A launch is first prepared as argument and environment vectors, since
 * the child should do little more than rewire its descriptors and call execve. It then runs on a
 * pseudo terminal, on two output pipes left to the caller, or inside run_program, which feeds the
 * input, drains both outputs and waits for the end.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string program_path(const std::string& name) {
    // A slash anywhere marks a path, used unchanged, so "/bin/gzip" stays as it is while "vuk" is
    // looked up in VUK_BIN_DIR.
    if (name.find('/') != std::string::npos) return name;
    return std::string(VUK_BIN_DIR) + "/" + name;
}

void program_launch_prepare(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env, ProgramLaunch* launch) {
    // Later assignments win: the default display, then the kept variables, then the caller's. The
    // map holds one entry per key, so an override never leaves a duplicate in the environment.
    std::map<std::string, std::string> all = {{"VUK_DISPLAY", "none"}};
    for (const char* keep : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(keep)) all[keep] = value;
    }
    for (const auto& [key, value] : env) all[key] = value;
    launch->env_text.clear();
    for (const auto& [key, value] : all) launch->env_text.push_back(key + "=" + value);
    launch->envp.clear();
    // Pointers are taken only after env_text is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling. For the same reason a copied
    // ProgramLaunch would still point into the original.
    for (auto& text : launch->env_text) launch->envp.push_back(text.data());
    launch->envp.push_back(nullptr);
    launch->args = argv;
    // argv must not be empty, as its first element is read and replaced here.
    launch->args[0] = program_path(argv[0]);
    launch->argp.clear();
    for (auto& arg : launch->args) launch->argp.push_back(arg.data());
    launch->argp.push_back(nullptr);
}

pid_t program_launch_on_terminal(const ProgramLaunch& launch, unsigned short rows,
                                 unsigned short columns, int* master) {
    winsize size = {rows, columns, 0, 0};
    pid_t pid = forkpty(master, nullptr, nullptr, &size);
    if (pid == 0) {
        execve(launch.argp[0], launch.argp.data(), launch.envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output the
        // child inherited from the test.
        _exit(127);
    }
    return pid;
}

pid_t program_launch_piped(const ProgramLaunch& launch, int* out_fd, int* err_fd) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0) return -1;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {null_fd, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        execve(launch.argp[0], launch.argp.data(), launch.envp.data());
        _exit(127);
    }
    // The parent gives up its write ends, otherwise reading the pipes would not reach end of file
    // after the child is gone.
    close(out_pipe[1]);
    close(err_pipe[1]);
    *out_fd = out_pipe[0];
    *err_fd = err_pipe[0];
    return pid;
}

RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env, const std::string& input) {
    // A program that ends without reading all of its input must fail the
    // write below, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    ProgramLaunch launch;
    program_launch_prepare(argv, env, &launch);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    // On failure the caller gets a default RunResult, whose status is -1.
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        execve(launch.argp[0], launch.argp.data(), launch.envp.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // A blocking write of a large input could wait for a child that is itself waiting for its
        // output to be read. Nonblocking, it takes what fits and the loop goes on reading.
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
        // A program may end without reading its input: the write then fails
        // (EPIPE) instead of killing the test.
        signal(SIGPIPE, SIG_IGN);
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while (out_fd >= 0 || err_fd >= 0) {
        // poll skips entries with a negative descriptor and gives them revents 0, so a closed
        // stream can stay in the array.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) break;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, including a hang-up without data: the read then returns 0
            // and the stream is closed.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                (i == 0 ? out_fd : err_fd) = -1;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
        if (in_fd >= 0 && fds[2].revents != 0) {
            ssize_t n = write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by signal 9 gives 137, as a shell would report it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/vuk-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a", because start then equals the
    // size. An empty text gives no lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
