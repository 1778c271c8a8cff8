#include "tools/watch_command.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/run_command.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"

namespace {

// Saves come as a burst of events (a temporary file written, renamed,
// attributes set): the burst is over after this much quiet.
constexpr int settle_ms = 100;
// A run that has not ended this long after the break key is ended by SIGTERM.
constexpr int break_grace_ms = 1000;
constexpr int term_grace_ms = 5000;

struct Watch {
    std::string file;
    std::string folder;
    std::string base;  // the file's name in its folder
    std::string zone;
    int events = -1;   // inotify
    int signals = -1;  // signalfd: SIGINT, SIGTERM, SIGHUP, SIGCHLD
    pid_t child = -1;
    sigset_t blocked;
    bool stop = false;
};

// Reads FILE and stores it in its zone as `vuk run` does; false after a
// message.
bool store_file(const Watch& watch) {
    std::string text;
    bool over = false;
    if (!tool_read_input(watch.file, 2 * zone_data_max_bytes, &text, &over)) return false;
    std::string source = run_source_text(text);
    if (over || source.size() > zone_data_max_bytes) {
        tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes", watch.file.c_str(),
                  zone_data_max_bytes);
        return false;
    }
    if (tool_store_zone(watch.zone, source) != TOOL_DONE) return false;
    // The run's diagnostics name the file and count its own lines, as with
    // `vuk run`.
    std::string described = watch.zone + ":" + std::to_string(run_source_lines_added(text)) + ":" +
                            tool_file_label(watch.file);
    setenv("VUK_SOURCE", described.c_str(), 1);
    return true;
}

void start_run(Watch* watch) {
    std::string program = run_vukrun_path();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_UNBLOCK, &watch->blocked, nullptr);
        // Until the runner catches it, a break request must not kill it.
        signal(SIGUSR1, SIG_IGN);
        char* const argv[] = {program.data(), watch->zone.data(), nullptr};
        execv(program.c_str(), argv);
        std::fprintf(stderr, "vuk: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(127);
    }
    if (pid < 0) {
        tool_fail(TOOL_REFUSED, "cannot start %s: %s", program.c_str(), std::strerror(errno));
        return;
    }
    watch->child = pid;
}

// Collects the run when it has ended; true when there is none any more.
bool reap(Watch* watch) {
    if (watch->child < 0) return true;
    int status = 0;
    if (waitpid(watch->child, &status, WNOHANG) != watch->child) return false;
    watch->child = -1;
    return true;
}

// Reads the pending signals; sets stop on SIGINT, SIGTERM, SIGHUP.
void read_signals(Watch* watch) {
    signalfd_siginfo info;
    while (read(watch->signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo != SIGCHLD) watch->stop = true;
    }
}

// Waits up to `ms` for the run to end.
bool wait_end(Watch* watch, int ms) {
    for (int waited = 0; waited <= ms; waited += 10) {
        if (reap(watch)) return true;
        pollfd fd = {watch->signals, POLLIN, 0};
        if (poll(&fd, 1, 10) > 0) read_signals(watch);
    }
    return reap(watch);
}

// Ends the run the way the break key does, then by SIGTERM (both write the
// save slots and the image back), and as a last resort by SIGKILL.
void end_run(Watch* watch) {
    if (reap(watch)) return;
    kill(watch->child, SIGUSR1);
    if (wait_end(watch, break_grace_ms)) return;
    kill(watch->child, SIGTERM);
    if (wait_end(watch, term_grace_ms)) return;
    kill(watch->child, SIGKILL);
    int status = 0;
    waitpid(watch->child, &status, 0);
    watch->child = -1;
}

// Whether the pending inotify events name the watched file.
bool file_saved(const Watch& watch) {
    alignas(inotify_event) char buffer[8192];
    bool saved = false;
    for (;;) {
        ssize_t n = read(watch.events, buffer, sizeof buffer);
        if (n <= 0) return saved;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && watch.base == event->name) saved = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Waits for the next save of the file (true) or a signal that ends the
// watch (false); a run that ends meanwhile is collected.
bool wait_for_save(Watch* watch) {
    for (;;) {
        pollfd fds[2] = {{watch->events, POLLIN, 0}, {watch->signals, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if ((fds[1].revents & POLLIN) != 0) {
            read_signals(watch);
            bool was_running = watch->child >= 0;
            if (reap(watch) && was_running && !watch->stop) {
                tool_fail(TOOL_DONE, "%s ended; the next save of %s runs it again",
                          watch->zone.c_str(), watch->file.c_str());
            }
            if (watch->stop) return false;
        }
        if ((fds[0].revents & POLLIN) != 0 && file_saved(*watch)) {
            // Let the burst of the save pass.
            pollfd quiet = {watch->events, POLLIN, 0};
            while (poll(&quiet, 1, settle_ms) > 0) file_saved(*watch);
            return true;
        }
    }
}

bool set_up(Watch* watch) {
    sigemptyset(&watch->blocked);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&watch->blocked, number);
    if (sigprocmask(SIG_BLOCK, &watch->blocked, nullptr) != 0) return false;
    watch->signals = signalfd(-1, &watch->blocked, SFD_NONBLOCK | SFD_CLOEXEC);
    watch->events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->signals < 0 || watch->events < 0) return false;
    // The folder is watched, not the file: editors save by writing a new
    // file and renaming it over the old one.
    return inotify_add_watch(watch->events, watch->folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) >=
           0;
}

}  // namespace

bool tool_watch_asked(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--watch") == 0) return true;
    }
    return false;
}

int tool_run_watch(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {"--watch", "--strict"}, &args)) return TOOL_REFUSED;
    if (args.words.size() != 1 || args.words[0] == "-") {
        return tool_fail(TOOL_REFUSED, "usage: vuk run --watch FILE [--strict]");
    }
    if (args.options.count("--strict") != 0) setenv("VUK_ERROR_STATUS", "1", 1);
    Watch watch;
    watch.file = args.words[0];
    std::filesystem::path path(watch.file);
    watch.base = path.filename().string();
    watch.folder = path.has_parent_path() ? path.parent_path().string() : ".";
    watch.zone = run_zone_name(watch.file);
    if (watch.zone.empty()) {
        return tool_fail(TOOL_REFUSED, "%s gives no zone name", watch.file.c_str());
    }
    if (!tool_name_ok(watch.zone)) return TOOL_REFUSED;
    if (!set_up(&watch)) {
        return tool_fail(TOOL_REFUSED, "cannot watch %s: %s", watch.folder.c_str(),
                         std::strerror(errno));
    }
    tool_fail(TOOL_DONE, "watching %s: each save runs %s again (Ctrl+C ends the watch)",
              watch.file.c_str(), watch.zone.c_str());
    for (;;) {
        if (store_file(watch)) start_run(&watch);
        if (!wait_for_save(&watch)) break;
        end_run(&watch);
        if (watch.stop) break;
        tool_fail(TOOL_DONE, "%s saved: running %s again", watch.file.c_str(), watch.zone.c_str());
    }
    // Ctrl+C reaches the run too; one that is still going is ended here.
    end_run(&watch);
    return TOOL_DONE;
}
