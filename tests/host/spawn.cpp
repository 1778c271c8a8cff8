/*
 * Starts a child with its standard output and error on pipes and gathers both into one Spawned.
 * wait_for_output and finish_program share read_some, so text read during a wait stays there for
 * the final result. finish_program comes last, as it reaps the child.
 */
#include "tests/host/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/background.h"

namespace {

// One poll over both outputs; false when both have ended.
bool read_some(Spawned& program, int timeout_ms) {
    pollfd fds[2] = {{program.out_fd, POLLIN, 0}, {program.err_fd, POLLIN, 0}};
    if (program.out_fd < 0 && program.err_fd < 0) return false;
    // A timeout or failed poll also gives true, which promises no new data, so callers keep their
    // own deadline.
    if (poll(fds, 2, timeout_ms) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        int& fd = i == 0 ? program.out_fd : program.err_fd;
        // End of file or a read error retires this descriptor; poll ignores the -1 from then on.
        if (n <= 0) {
            close(fd);
            fd = -1;
        } else {
            (i == 0 ? program.out : program.err).append(buffer, static_cast<size_t>(n));
        }
    }
    return true;
}

}  // namespace

Spawned spawn_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env) {
    ProgramLaunch launch;
    program_launch_prepare(argv, env, &launch);

    Spawned program;
    program.pid = program_launch_piped(launch, &program.out_fd, &program.err_fd);
    return program;
}

bool wait_for_output(Spawned& program, const std::string& text, int timeout_ms) {
    long end = monotonic_ms() + timeout_ms;
    while (program.out.find(text) == std::string::npos) {
        long left = end - monotonic_ms();
        if (left <= 0 || !read_some(program, static_cast<int>(left))) {
            return program.out.find(text) != std::string::npos;
        }
    }
    return true;
}

RunResult finish_program(Spawned& program, int timeout_ms) {
    long end = monotonic_ms() + timeout_ms;
    bool killed = false;
    // Slices of 100 ms let the deadline be noticed while the child is silent; after the kill,
    // reading goes on until both pipes end.
    while (read_some(program, 100)) {
        if (!killed && monotonic_ms() > end) {
            kill(program.pid, SIGKILL);
            killed = true;
        }
    }
    RunResult result;
    int status = 0;
    waitpid(program.pid, &status, 0);
    // Death by SIGTERM (15) gives 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = program.out;
    result.err = program.err;
    return result;
}
