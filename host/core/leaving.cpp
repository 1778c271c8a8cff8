// Leaving: captures, RAM image and front end written back and closed, held
// errors shown, then the exit status.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/core/private/host_state.h"
#include "host/image/ram_image.h"

namespace host_state {

void report(const std::string& line) {
    host.held_errors += "vuk: " + line + "\n";
}

namespace {

void show_held_errors() {
    std::fflush(stdout);
    std::fputs(host.held_errors.c_str(), stderr);
    host.held_errors.clear();
    std::fflush(stderr);
}

// Captures written, the image written back and unlocked.
void write_back() {
    write_captures();
    if (host.image_held) {
        std::string error;
        if (!ram_image_save(&error)) {
            report(error);
            host.finish_ok = false;
        }
        ram_image_unlock();
        host.image_held = false;
        host.image_shared = false;
    }
}

}  // namespace

// Captures, image, front end; false when something could not be written.
bool finish(bool final_exit) {
    if (!host.started || host.finished) return host.finish_ok;
    host.finished = true;
    write_back();
    if (host.front != nullptr && host.front_open) {
        host.front->close(final_exit);
        host.front_open = false;
    }
    show_held_errors();
    return host.finish_ok;
}

void finish_keeping_front_end() {
    if (!host.started || host.finished) return;
    host.finished = true;
    write_back();
    // The terminal shows the screen still: its lines wait for the end.
    if (host.front != &term_front_end || !host.front_open) show_held_errors();
}

[[noreturn]] void leave(int status) {
    if (!finish(true) && status == 0) status = 1;
    std::exit(status);
}

[[noreturn]] void leave_unstarted(const std::string& line, int status) {
    host.finished = true;
    if (host.image_held) ram_image_unlock();
    host.image_held = false;
    if (host.front != nullptr && host.front_open) host.front->close(true);
    host.front_open = false;
    show_held_errors();
    std::fprintf(stderr, "vuk: %s\n", line.c_str());
    std::exit(status);
}

[[noreturn]] void leave_on_signal() {
    leave(128 + pending_signal);
}

[[noreturn]] void leave_on_time_limit() {
    report("time limit reached");
    leave(3);
}

}  // namespace host_state
