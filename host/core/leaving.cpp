// Leaving: captures, RAM image and front end written back and closed, held
// errors shown, then the exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "host/core/private/host_state.h"
#include "host/core/private/record_run.h"
#include "host/image/ram_image.h"
#include "host/text/printable.h"
#include "platform/machine.h"

namespace host_state {

bool terminal_shown() {
    return host.front_open && host.front->owns_terminal;
}

void report(const std::string& line) {
    host.held_errors += "vuk: " + text_printable(line) + "\n";
}

namespace {

bool same_terminal(int a, int b) {
    struct stat one, two;
    return isatty(a) && isatty(b) && fstat(a, &one) == 0 && fstat(b, &two) == 0 &&
           one.st_rdev == two.st_rdev;
}

// A line for standard error starts on a line of its own where the console
// text on the same terminal stopped inside one ("error? Y(F1)/N(F6)").
void end_console_line() {
    std::fflush(stdout);
    if (!host.console_mid_line || !same_terminal(STDOUT_FILENO, STDERR_FILENO)) return;
    std::fputc('\n', stderr);
    host.console_mid_line = false;
}

void show_held_errors() {
    std::fflush(stdout);
    if (host.held_errors.empty()) return;
    end_console_line();
    std::fputs(host.held_errors.c_str(), stderr);
    host.held_errors.clear();
    std::fflush(stderr);
}

// The image written back and unlocked, then the captures: a capture that
// is slow to take its bytes (a FIFO) must not keep the image unwritten or
// locked. Before another program starts (`next`), an image that cannot be
// written stays held and in memory: the next program goes on with it
// rather than with the older file, and it is written when that one gives
// it back or ends. At the end it is lost, and the status says so.
void write_back(bool next) {
    if (host.image_held) {
        std::string error;
        if (ram_image_save(&error)) {
            host.write_failure.clear();
        } else if (next && ram_image_holding()) {
            if (error != host.claim_failure && error != host.write_failure) {
                report(error);
                report("not written back: the image stays in memory and is tried again later");
            }
            host.write_failure = error;
            host.claim_failure.clear();
            host.image_shared = false;
            write_captures();
            return;
        } else {
            // A take back that failed the same way was said already.
            if (error != host.claim_failure) report(error);
            host.finish_ok = false;
        }
        host.claim_failure.clear();
        ram_image_unlock();
        host.image_held = false;
        host.image_shared = false;
    }
    write_captures();
}

}  // namespace

void report_write_failure(const std::string& error) {
    if (error != host.write_failure) report(error);
    host.write_failure = error;
}

// Captures, image, front end; false when something could not be written.
bool finish(bool final_exit) {
    if (!host.started || host.finished) return host.finish_ok;
    host.finished = true;
    write_back(!final_exit);
    if (host.front != nullptr && host.front_open) {
        host.front->close(final_exit);
        host.front_open = false;
    }
    show_held_errors();
    return host.finish_ok;
}

void finish_keeping_front_end(bool next) {
    if (!host.started || host.finished) return;
    host.finished = true;
    write_back(next);
    // The terminal shows the screen still: its lines wait for the end.
    if (!terminal_shown()) show_held_errors();
}

[[noreturn]] void leave(int status) {
    bool finished = finish(true);
    // A signal that came while the captures were written ends the program
    // as a signal does (but a watch, which a signal ends with status 0).
    if (pending_signal != 0 && status < 128 && !watch_active()) status = 128 + pending_signal;
    if (!finished && status == 0) status = 1;
    std::exit(record_leaving(status));
}

[[noreturn]] void leave_unstarted(const std::string& line, int status) {
    host.finished = true;
    if (host.image_held) ram_image_unlock();
    host.image_held = false;
    if (host.front != nullptr && host.front_open) host.front->close(true);
    host.front_open = false;
    show_held_errors();
    std::fprintf(stderr, "vuk: %s\n", text_printable(line).c_str());
    std::exit(record_leaving(status));
}

[[noreturn]] void leave_on_signal() {
    record_signal(pending_signal);
    machine_forced_exit_work();
    // Ctrl+C is how a watch is ended.
    leave(watch_active() ? 0 : 128 + pending_signal);
}

[[noreturn]] void leave_on_time_limit() {
    record_time_limit();
    report("time limit reached");
    machine_forced_exit_work();
    if (watch_active()) watch_run_ended();
    leave(3);
}

[[noreturn]] void leave_out_of_memory() {
    try {
        if (!host.started || host.finished) leave_unstarted("out of memory", 1);
        report("out of memory");
        machine_forced_exit_work();
        leave(1);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Nothing more that could need memory: the old image stays.
    host.finished = true;
    if (host.image_held) ram_image_unlock();
    if (host.front != nullptr && host.front_open && host.front->emergency_restore != nullptr) {
        host.front->emergency_restore();
    }
    std::fputs("vuk: out of memory\n", stderr);
    _exit(1);
}

// Headless by default with no key left to play, a wait for a key would
// only run out the time limit: it ends the run now, as the limit would.
[[noreturn]] void leave_waiting_for_no_key() {
    report(
        "the program waits for a key, and none can come: headless, with no key script "
        "(VUK_KEYS) left to play");
    machine_forced_exit_work();
    leave(3);
}

void say(const std::string& text) {
    // File names come from outside.
    std::string line = text_printable(text);
    if (terminal_shown()) {
        host.held_errors += "vuk: " + line + "\n";
        return;
    }
    end_console_line();
    std::fprintf(stderr, "vuk: %s\n", line.c_str());
    std::fflush(stderr);
}

[[noreturn]] void leave_written(int status) {
    if (host.front != nullptr && host.front_open) host.front->close(true);
    host.front_open = false;
    show_held_errors();
    std::exit(status);
}

}  // namespace host_state
