// VUK_WATCH=FILE (set by `vuk run --watch`): the program runs again in this
// process on every save of FILE, so the window (or the terminal picture)
// stays open from one run to the next.
//
// A save is looked for where the front end is pumped (headless: at the
// tick), one read of an inotify descriptor each time. It ends the run as
// the break key does; a program that does not hear the break key (the
// error report waits for its own keys) or has not ended a second later is
// ended from the safe point, its forced-exit work done (vukrun: "~VUKTMP~"
// deleted), the way a program start leaves it (a C++ exception caught in
// host_main, see program_chain.cpp), with everything written back. Then the new text is stored in
// the zone as `vuk run` stores it, the state is reset and the program starts again.
//
// A save counts once the file has been closed after writing (or another
// renamed over it), is not empty, and has had no event for a moment; the
// window shows meanwhile that the next save is waited for.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/clock/clock.h"
#include "host/core/private/host_state.h"
#include "host/source/source_file.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace host_state {

namespace {

// Saves come as a burst of events (a temporary file written, renamed,
// attributes set): the burst is over after this much quiet.
constexpr int settle_ms = 100;
// A run that has not ended this long after the break key is ended here.
constexpr uint64_t break_grace_us = 1000000;
// How often the wait between two runs looks at the front end.
constexpr int wait_step_ms = 4;

struct Watch {
    bool on = false;
    std::string file;
    std::string base;  // the file's name in its folder
    std::string zone;
    int events = -1;  // inotify on the file's folder
    bool running = false;
    bool ended = false;  // a run ended and that was not said yet
    bool saved = false;  // a save seen and not yet run
    uint64_t saved_at_us = 0;
    bool text_read = false;  // the text for the next run
    std::string text;
    int lines_added = 0;
    uint64_t quiet_since_us = 0;  // the file's last event
    bool writing = false;         // written to since it was last closed
};

Watch watch;

bool file_empty() {
    std::error_code error;
    return std::filesystem::file_size(watch.file, error) == 0 && !error;
}

// What the screen says between two runs.
std::string waiting_text() {
    return "Waiting for the next\nsave of " + watch.base;
}

void show_waiting(bool on) {
    if (host.front_open && host.front->waiting != nullptr) {
        host.front->waiting(on ? waiting_text().c_str() : nullptr);
    }
}

// Reads the pending events of the watched file; never waits. True when it
// was closed after writing (or a file renamed over it) and is not empty:
// editors that save by emptying the file and then writing it again close
// it empty first, and an empty file is never a program to run.
bool file_saved() {
    alignas(inotify_event) char buffer[8192];
    bool closed = false;
    for (;;) {
        ssize_t n = read(watch.events, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && watch.base == event->name) {
                watch.quiet_since_us = clock_real_us();
                // Written to and not yet closed: a save going on.
                watch.writing = (event->mask & IN_MODIFY) != 0;
                if ((event->mask & IN_MODIFY) == 0) closed = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return closed && !file_empty();
}

// The break key has a tick hook that hears it: the run is going.
bool break_key_heard() {
    return interrupt_vector_get(interrupt_timer_tick) != nullptr;
}

// Reads FILE for the next run; false after a line. The file is read before
// the image is taken, as `vuk run` reads it before vukrun starts.
bool read_text() {
    std::string error;
    if (!source_file_read(watch.file, &watch.text, &watch.lines_added, &error)) {
        say(error + "; the next save of " + watch.file + " runs " + watch.zone + " again");
        return false;
    }
    return true;
}

// Stores the text read in the zone of the image just loaded; false after a
// line.
bool store_text() {
    std::string error;
    if (source_zone_store(watch.zone, watch.text, &error) != 0) {
        say(error + "; the next save of " + watch.file + " runs " + watch.zone + " again");
        return false;
    }
    // The run's diagnostics name the file and count its own lines.
    std::string setting = source_setting(watch.zone, watch.lines_added, watch.file);
    setenv("VUK_SOURCE", setting.c_str(), 1);
    return true;
}

// Between two runs the front end goes on: pumped, its window closed or the
// break key pressed (a fresh press: Ctrl+C) ends the watch, as a signal does.
void keep_front_end(bool* break_released) {
    if (pending_signal != 0) leave_written(0);
    if (!host.front_open) return;
    uint64_t now = clock_real_us();
    host.front->pump(now);
    if (host.front->quit_requested()) leave_written(0);
    bool held = host.front->key_held(KEY_BREAK.row, KEY_BREAK.column, now);
    if (!held) {
        *break_released = true;
    } else if (*break_released) {
        leave_written(0);
    }
}

// Waits until the file has had no event for a moment and is closed (front
// end kept meanwhile): a save in several writes is read whole.
void wait_quiet(bool* break_released) {
    for (;;) {
        keep_front_end(break_released);
        pollfd fd = {watch.events, POLLIN, 0};
        if (poll(&fd, 1, wait_step_ms) > 0) file_saved();
        if (!watch.writing &&
            clock_real_us() - watch.quiet_since_us >= static_cast<uint64_t>(settle_ms) * 1000) {
            return;
        }
    }
}

void wait_for_save() {
    bool break_released = false;
    int step = host.front_open ? wait_step_ms : 50;
    for (;;) {
        while (!watch.saved) {
            keep_front_end(&break_released);
            pollfd fd = {watch.events, POLLIN, 0};
            if (poll(&fd, 1, step) > 0 && file_saved()) watch.saved = true;
        }
        wait_quiet(&break_released);
        // Emptied again within the moment: that save is not over.
        if (!file_empty()) return;
        watch.saved = false;
    }
}

}  // namespace

bool watch_prepare(const SystemProgram& program, int argc, char** argv) {
    std::string file = env_text("VUK_WATCH");
    if (file.empty()) return false;
    // Taken out of the environment: a program started by exec does not
    // watch it too.
    unsetenv("VUK_WATCH");
    if (!program.runs_zone || argc < 2 || argv[1][0] == 0) return false;
    std::filesystem::path path(file);
    std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    watch.file = file;
    watch.base = path.filename().string();
    watch.zone = std::string(argv[1], strnlen(argv[1], 8));
    // The folder is watched, not the file: editors save by writing a new
    // file and renaming it over the old one.
    watch.events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.events < 0 || inotify_add_watch(watch.events, folder.c_str(),
                                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY) < 0) {
        refuse_with(1, "cannot watch " + folder + ": " + std::strerror(errno));
    }
    watch.on = true;
    watch.text_read = read_text();
    return true;
}

void watch_start() {
    if (!watch.on) return;
    // The first run stores the file as every later one does.
    watch.running = watch.text_read && store_text();
    if (!watch.running) {
        finish_keeping_front_end(false);
        while (!watch_next_run(host.program)) {
        }
    }
}

bool watch_active() {
    return watch.on;
}

void watch_safe_point() {
    if (!watch.on || !watch.running || machine_in_tick()) return;
    // Ctrl+C in the window or the terminal where the program does not hear
    // the break key (the error report waits for F1 or F6): the run is ended
    // from here, so that the first press always ends the run and the next
    // the watch.
    if (!watch.saved && !break_key_heard() && host.front_open &&
        host.front->key_held(KEY_BREAK.row, KEY_BREAK.column, clock_real_us())) {
        if (machine_store_claim()) machine_forced_exit_work();
        watch_run_ended();
    }
    if (!watch.saved) {
        if (!file_saved()) return;
        watch.saved = true;
        watch.saved_at_us = clock_real_us();
    }
    if (break_key_heard() && clock_real_us() - watch.saved_at_us < break_grace_us) {
        // The break key reads as held until the run has ended.
        break_requested = 1;
        return;
    }
    // What the program leaves behind when it is ended from outside goes
    // (vukrun: "~VUKTMP~").
    if (machine_store_claim()) machine_forced_exit_work();
    watch_run_ended();
}

void watch_run_ended() {
    watch.running = false;
    watch.ended = true;
    break_requested = 0;
    finish_keeping_front_end(false);
    throw WatchRunEnded{};
}

bool watch_next_run(const std::string& title) {
    if (watch.ended && !watch.saved) {
        say(watch.zone + " ended; the next save of " + watch.file + " runs it again");
    }
    watch.ended = false;
    show_waiting(true);
    wait_for_save();
    watch.saved = false;
    say(watch.file + " saved: running " + watch.zone + " again");
    if (!read_text()) return false;
    if (host.programs != nullptr && host.programs->reset_state != nullptr) {
        host.programs->reset_state();
    }
    show_waiting(false);
    // A fresh process's empty console: an error report of the last run
    // would be seen again when this one ends.
    if (host.front_open) host.front->console_clear();
    // A fresh process's clock and key script.
    restart_program(title, "0");
    if (!store_text()) {
        finish_keeping_front_end(false);
        return false;
    }
    watch.running = true;
    return true;
}

}  // namespace host_state
