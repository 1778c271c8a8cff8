#include "host/core/host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/capture/capture.h"
#include "host/capture/gif_record.h"
#include "host/clock/clock.h"
#include "host/core/private/host_state.h"
#include "host/core/private/record_run.h"
#include "host/core/settings_parse.h"
#include "host/image/ram_image.h"
#include "host/input/key_script.h"
#include "host/screen/help_text.h"
#include "host/screen/screen_image.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"

namespace host_state {

Host host;

}  // namespace host_state

using namespace host_state;

namespace {

// ---- machine hooks --------------------------------------------------------

bool host_key_held(int row, int column) {
    if (!key_position_inside(row, column)) return false;
    uint64_t now = now_us();
    bool held = key_player_test(&host.player, row, column, now);
    if (host.front_open && host.front->key_held(row, column, now)) held = true;
    if (break_requested != 0 && row == KEY_BREAK.row && column == KEY_BREAK.column) {
        break_requested = 0;
        held = true;
    }
    return held;
}

bool host_key_any_held() {
    uint64_t now = now_us();
    bool held = key_player_any_held(&host.player, now);
    if (host.front_open && host.front->any_held(now)) held = true;
    return held;
}

void host_frame_shown() {
    if (grey_mode_on()) {
        ++host.frame_number;
        std::memcpy(host.last_frame, visible_planes, sizeof host.last_frame);
        host.have_frame = true;
        if (host.frames >= 0) {
            ScreenFrame frame;
            frame_from_planes(host.last_frame, &frame);
            std::string error;
            capture_watch_signals();
            if (!frame_append(host.frames, host.frames_path, host.frame_number, frame, &error,
                              capture_signal_arrived)) {
                // Said once; the log stops at the first frame it lost.
                report(error);
                host.finish_ok = false;
                close(host.frames);
                host.frames = -1;
            }
        }
        if (host.gif != nullptr) {
            static ScreenImage image;
            static const ConsoleScreen no_console;
            screen_image_compose(&image, true, no_console);
            gif_record_frame(host.gif, image, now_us());
        }
        record_frame_shown();
    }
    if (host.front_open) host.front->frame_shown();
}

void host_grey_mode_changed(bool on) {
    if (host.front_open) host.front->grey_mode_changed(on);
}

void host_contrast_step(int) {
    if (host.front_open) host.front->contrast_changed();
}

void host_key_buffer_discard() {
    if (host.front_open) host.front->discard_input();
}

void host_console_clear() {
    if (host.front_open) host.front->console_clear();
}

void host_console_write(const char* text) {
    std::fputs(text, stdout);
    if (text[0] != '\0') host.console_mid_line = text[std::strlen(text) - 1] != '\n';
    // A question that ends inside its line ("Y(F1)/N(F6)") is seen at once,
    // not when a line end comes.
    if (host.front_open || host.console_mid_line) std::fflush(stdout);
    if (host.front_open) host.front->console_text(text);
}

// The diagnostic's text comes safe for the terminal (lang/diagnostic.cpp
// shows control characters as '?' and keeps UTF-8 file names for editors).
void host_diagnostic(const char* line) {
    if (terminal_shown()) {
        host.held_errors += std::string(line) + "\n";
        return;
    }
    std::fprintf(stderr, "%s\n", line);
}

void host_program_keys(const char* heading, const ProgramKey* keys, int count) {
    help_set_program_keys(heading, keys, count);
}

uint32_t host_time_of_day() {
    return host.front == nullptr ? host.seed : clock_seconds_since_midnight();
}

[[noreturn]] void host_exit(int status) {
    if (watch_active()) watch_run_ended();
    leave(status);
}

void host_store_release() {
    std::string error;
    if (!host.image_held || host.image_shared) return;
    // A failed write-back keeps the lock: the image is written at the end.
    if (ram_image_release(&error)) {
        host.image_shared = true;
        host.write_failure.clear();
    } else {
        report_write_failure(error);
    }
}

// While a program waits for the image: its front end is kept going (the
// window drawn, the keys read); a signal, the window closed or the break
// key (Ctrl+C, as the message says) gives the wait up, and the program then
// ends as on that signal.
bool host_keep_waiting() {
    if (pending_signal != 0) return false;
    if (!host.front_open) return true;
    uint64_t now = clock_real_us();
    host.front->pump(now);
    if (host.front->quit_requested()) {
        pending_signal = SIGTERM;
    } else if (host.front->key_held(KEY_BREAK.row, KEY_BREAK.column, now)) {
        pending_signal = SIGINT;
    }
    return pending_signal == 0;
}

// A failed take leaves the image shared: the program goes on without the
// store, and its next claim (or its write-back at the end) tries again. The
// reason is said now, once: the write-back at the end does not repeat it.
bool host_store_claim() {
    if (!host.image_shared) return true;
    std::string error;
    if (ram_image_take(&error)) {
        host.image_shared = false;
        host.claim_failure.clear();
        return true;
    }
    say(error);
    host.claim_failure = error;
    return false;
}

void fill_hooks() {
    machine = {};
    machine.key_held = host_key_held;
    machine.key_any_held = host_key_any_held;
    machine.safe_point = host.front == nullptr ? headless_safe_point : real_safe_point;
    if (!host.byte_loop) {
        machine.statement_budget =
            host.front == nullptr ? headless_statement_budget : real_statement_budget;
        machine.statements_passed =
            host.front == nullptr ? headless_statements_passed : real_statements_passed;
    }
    machine.frame_shown = host_frame_shown;
    machine.grey_mode_changed = host_grey_mode_changed;
    machine.contrast_step = host_contrast_step;
    machine.key_buffer_discard = host_key_buffer_discard;
    machine.console_clear = host_console_clear;
    machine.console_write = host_console_write;
    machine.diagnostic = host_diagnostic;
    machine.program_keys = host_program_keys;
    machine.time_of_day = host_time_of_day;
    machine.run_settings = read_run_settings;
    machine.exec = host_exec;
    machine.exit = host_exit;
    machine.store_release = host_store_release;
    machine.store_claim = host_store_claim;
    record_wrap_hooks();
}

// Headless by default (no VUK_DISPLAY, no window to be had and no
// terminal): the first program of a chain says so in one line, with the time
// limit, and a wait for a key that no key script can give ends the run.
void headless_by_default(const std::string& window_error) {
    if (isatty(0) && isatty(1)) return;  // a terminal that cannot be drawn on said so
    host.headless_by_default = true;
    if (!env_text(resume_variable).empty()) return;
    std::string limit = host.limit_us % 1000000 == 0
                            ? std::to_string(host.limit_us / 1000000) + " s"
                            : std::to_string(host.limit_us / 1000) + " ms";
    std::string why = "no display";
    if (window_error.empty() &&
        (!env_text("DISPLAY").empty() || !env_text("WAYLAND_DISPLAY").empty())) {
        why = "no window (this build has none: it was built without SDL2)";
    } else if (!window_error.empty()) {
        const std::string prefix = "cannot open a window: ";
        std::string reason =
            window_error.rfind(prefix, 0) == 0 ? window_error.substr(prefix.size()) : window_error;
        why = "no window (" + reason + ")";
    }
    say(why + " and no terminal: running headless, for at most " + limit +
        " of the program's time (VUK_TIMEOUT_MS; VUK_DISPLAY=none to choose headless)");
}

void open_front_end(bool explicit_choice) {
    if (host.front == nullptr) {
        if (!explicit_choice) headless_by_default("");
        return;
    }
    std::string error;
    if (host.front->open(host.program.c_str(), &error)) {
        host.front_open = true;
        return;
    }
    if (explicit_choice) refuse(error);
    // A terminal that is there but cannot be drawn on is said, once, before
    // the run goes on headless.
    if (host.front->owns_terminal && isatty(0) && isatty(1) && env_text(resume_variable).empty()) {
        say(error + "; running headless");
    }
    // The default choice falls back to the next one the table offers (the
    // terminal after the window), else headless. A front end that was
    // looked for and not had says so in one line before the next takes the
    // screen, in the first program of a chain only: the ones it starts find
    // the next set up and would write into its picture. Headless, nothing is
    // said.
    const FrontEnd* failed = host.front;
    host.front = next_default_front_end(failed);
    if (host.front != nullptr && failed->gave_way != nullptr && env_text(resume_variable).empty()) {
        say(failed->gave_way(error) + "; using " + host.front->description);
    }
    if (host.front != nullptr && host.front->open(host.program.c_str(), &error)) {
        host.front_open = true;
        return;
    }
    host.front = nullptr;
    headless_by_default(error);
}

void host_atexit() {
    finish(true);
}

// The key script from its start or from where the program before left it,
// and the clock: headless from the handed-on time, real from now. False
// with *error when the handed-on state does not fit.
bool start_time(const std::string& resume, std::string* error) {
    uint64_t start = host.front == nullptr ? 0 : clock_real_us();
    key_player_start(&host.player, &host.script, start);
    if (!resume_from(resume, error)) return false;
    if (host.front == nullptr) {
        host.next_tick_us = tick_after_us(host.clock_us);
        host.next_event_us = std::min(host.next_tick_us, host.limit_us + 1);
    } else {
        host.next_tick_us = start + tick_period_us;
        host.sleep_until_us = start;
    }
    return true;
}

}  // namespace

namespace host_state {

void restart_program(const std::string& title, const std::string& resume) {
    host.program = title;
    help_set_program_keys(nullptr, nullptr, 0);
    if (host.front_open && host.front->program_started != nullptr) {
        host.front->program_started(title.c_str());
    }
    // What a fresh process starts with; the settings, the key script, the
    // front end and the VUK_FRAMES file stay.
    host.finished = false;
    host.finish_ok = true;
    host.frame_number = 0;
    host.have_frame = false;
    host.countdown = real_check_every;
    host.owed_us = 0;
    host.next_pump_us = 0;
    std::string error;
    if (host.image_held) {
        // The program before could not write the image back: this one goes
        // on with it, still held, as it was in memory.
        zone_store_reset();
    } else if (!ram_image_load(&error)) {
        // Refused as a fresh process refuses it, the front end closed first
        // so that the line is seen.
        leave_unstarted(error, pending_signal != 0 ? 128 + pending_signal : 2);
    }
    host.image_held = true;
    start_gif(true);
    if (!start_time(resume, &error)) leave_unstarted(error, 2);
    fill_hooks();
}

}  // namespace host_state

void host_start(const char* program_name, int argc, char** argv) {
    if (host.started) return;
    ignore_write_signals();
    host.program = program_name != nullptr ? program_name : "vuk";
    bool explicit_choice = false;
    host.front = choose_front_end(&explicit_choice);
    host.limit_us = env_number("VUK_TIMEOUT_MS", default_timeout_ms, timeout_max_ms) * 1000;
    host.seed = static_cast<uint32_t>(env_number("VUK_SEED", 0, UINT32_MAX));
    std::string keys = env_text("VUK_KEYS");
    std::string error;
    if (!keys.empty() && !key_script_load(keys, &host.script, &error)) refuse(error);
    // What the program before handed on is checked before anything opens.
    std::string resume = env_text(resume_variable);
    ResumeState resumed;
    if (!resume.empty() && !resume_parse(resume, &host.script, &resumed, &error)) refuse(error);
    read_palette();
    read_term_picture();
    host.byte_loop = read_byte_loop_choice();
    read_captures();
    check_gif();
    // The lines of a wait for the image are held back while the terminal
    // shows the screen.
    ram_image_set_notice(say);
    // VUK_NO_WAIT=1 (`vuk run --no-wait`): an image held by another program
    // is not waited for at the start. Taken out of the environment: it is
    // this start's.
    bool no_wait = env_text("VUK_NO_WAIT") == "1";
    unsetenv("VUK_NO_WAIT");
    ram_image_set_wait(!no_wait);
    // A signal while the image is waited for gives the wait up with its one
    // line, and the program ends as on that signal.
    catch_signals();
    ram_image_set_wait_check(host_keep_waiting);
    if (!ram_image_load(&error)) {
        RamImageFailure failure = ram_image_failure();
        refuse_with(pending_signal != 0            ? 128 + pending_signal
                    : failure == RAM_IMAGE_NO_LOCK ? image_lock_status
                    : failure == RAM_IMAGE_BUSY    ? image_busy_status
                                                   : 2,
                    error);
    }
    ram_image_set_wait(true);
    host.image_held = true;
    host.started = true;
    std::atexit(host_atexit);
    open_front_end(explicit_choice);
    start_gif(!resume.empty());
    if (!start_time(resume, &error)) leave_unstarted(error, 2);
    record_open(argc, argv);
    fill_hooks();
}

void host_finish() {
    finish(true);
}

const char* host_front_end_name() {
    return host.front == nullptr ? "none" : host.front->name;
}
