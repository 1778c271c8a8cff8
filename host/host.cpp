/*
 * Connects the machine's hooks to the process around it: settings from the environment, time,
 * keys, captures, the RAM image and an optional front end. host_start reads the settings, loads
 * the image, opens the front end and fills the hook table last; after that the program drives this
 * code through the hooks. Safe points move time on, along a virtual clock when headless and the
 * real clock otherwise, and run ticks and act on signals. All paths share the global host. Orderly
 * endings and the start of another program meet in finish, which writes captures and image once.
 */
#include "host/host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/clock.h"
#include "host/drive.h"
#include "host/front_end.h"
#include "host/gif_record.h"
#include "host/key_script.h"
#include "host/ram_image.h"
#include "host/screen_image.h"
#include "host/shade.h"
#include "platform/display.h"
#include "platform/machine.h"

extern char** environ;

namespace {

// Statements between two looks at the real clock (window and terminal).
constexpr int real_check_every = 64;
// Input and drawing are pumped at most this often.
constexpr uint64_t pump_every_us = 4000;
// The state a program hands to the one it starts (virtual clock, key
// script position), so a chain of programs plays one script and one time
// limit.
constexpr const char* resume_variable = "VUK_RESUME";
// The scale of a VUK_GIF recording when no window shows the picture.
constexpr int gif_default_scale = 4;

// front decides which clock counts, front_open whether the front end may be called. front can be
// set while front_open is false, for instance after finish, so calls test front_open.
struct Host {
    bool started = false;
    bool finished = false;
    // Once false it stays false, and leave then turns an exit status of 0 into 1.
    bool finish_ok = true;
    bool image_held = false;
    std::string program;
    const FrontEnd* front = nullptr;  // null: headless
    bool front_open = false;
    // Key script.
    KeyScript script;
    KeyPlayer player;
    // Headless time.
    uint64_t clock_us = 0;
    uint64_t limit_us = default_timeout_ms * 1000;
    // Counted on the clock in use: virtual when headless, real otherwise.
    uint64_t next_tick_us = 0;
    // The earlier of the next tick and the first microsecond past the limit, so that a headless
    // safe point compares one number.
    uint64_t next_event_us = 0;
    uint32_t seed = 0;
    // Real time.
    int countdown = real_check_every;
    // Time charged by key tests and delays but not slept yet; it is collected because single
    // charges can be smaller than one sleep chunk.
    uint64_t owed_us = 0;
    uint64_t sleep_until_us = 0;
    uint64_t next_pump_us = 0;
    // Captures.
    std::string text_path;
    std::string png_path;
    FILE* frames = nullptr;
    std::string frames_path;
    uint32_t frame_number = 0;
    bool have_frame = false;
    std::string gif_path;
    GifRecorder* gif = nullptr;
    uint8_t last_frame[plane_count][plane_bytes] = {};
    // Lines for standard error held back while the terminal shows the screen.
    std::string held_errors;
};

Host host;
// Written by the handler and read at safe points, hence the volatile sig_atomic_t. Zero means that
// no signal waits.
volatile sig_atomic_t pending_signal = 0;

uint64_t now_us();
void start_gif(bool carry_on);

// ---- settings -------------------------------------------------------------

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

[[noreturn]] void refuse(const std::string& reason) {
    std::fprintf(stderr, "vuk: %s\n", reason.c_str());
    ram_image_unlock();
    std::fflush(stdout);
    std::exit(2);
}

uint64_t env_number(const char* name, uint64_t fallback, uint64_t max) {
    std::string text = env_text(name);
    if (text.empty()) return fallback;
    uint64_t value = 0;
    for (char c : text) {
        // The test comes before the multiplication so that value cannot wrap for the limits used
        // here. With max 4294967295, max / 10 is 429496729: 429496730 followed by another digit is
        // refused here, while 4294967299 gets through and is refused after the loop.
        if (c < '0' || c > '9' || value > max / 10)
            refuse(std::string(name) + ": bad number '" + text + "'");
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max) refuse(std::string(name) + ": bad number '" + text + "'");
    return value;
}

// explicit_choice tells open_front_end whether a failure is fatal or may fall back. An unset and
// an empty VUK_DISPLAY both count as no choice.
const FrontEnd* choose_front_end(bool* explicit_choice) {
    std::string display = env_text("VUK_DISPLAY");
    *explicit_choice = !display.empty();
    if (display == "none") return nullptr;
    if (display == "term") return &term_front_end;
    if (display == "window") return &window_front_end;
    if (!display.empty())
        refuse("VUK_DISPLAY: unknown front end '" + display + "' (window, term or none)");
#ifdef VUK_HAVE_SDL
    if (!env_text("DISPLAY").empty() || !env_text("WAYLAND_DISPLAY").empty())
        return &window_front_end;
#endif
    // Both ends must be terminals: with input or output redirected the default is headless.
    if (isatty(0) && isatty(1)) return &term_front_end;
    return nullptr;
}

// ---- leaving --------------------------------------------------------------

void report(const std::string& line) {
    // Lines wait in held_errors until finish has closed the front end, so they do not land in the
    // middle of a terminal picture.
    host.held_errors += "vuk: " + line + "\n";
}

void write_captures() {
    std::string error;
    // Flushed but not closed: after a failed exec the program goes on appending to the same
    // stream, which reopen_after_failed_exec does not open again.
    if (host.frames != nullptr && std::fflush(host.frames) != 0) {
        report(host.frames_path + ": " + std::strerror(errno));
        host.finish_ok = false;
    }
    if (host.gif != nullptr) {
        if (!gif_record_close(host.gif, now_us(), &error)) {
            report(error);
            host.finish_ok = false;
        }
        host.gif = nullptr;
    }
    // Without a frame shown in grey mode there is nothing to write, and the text and PNG files are
    // left untouched.
    if (!host.have_frame) return;
    ScreenFrame frame;
    frame_from_planes(host.last_frame, &frame);
    if (!host.text_path.empty() && !frame_write_text(host.text_path, frame, &error)) {
        report(error);
        host.finish_ok = false;
    }
    if (!host.png_path.empty() && !frame_write_png(host.png_path, frame, &error)) {
        report(error);
        host.finish_ok = false;
    }
}

// Captures, image, front end; false when something could not be written.
bool finish(bool final_exit) {
    // leave calls finish and then exit, whose handler calls it again; the second call only repeats
    // the result. Before host_start has set started there is nothing to write back.
    if (!host.started || host.finished) return host.finish_ok;
    host.finished = true;
    write_captures();
    if (host.image_held) {
        std::string error;
        if (!ram_image_save(&error)) {
            report(error);
            host.finish_ok = false;
        }
        // Unlocked only after the save. Clearing image_held keeps a later finish from saving an
        // image that is no longer held.
        ram_image_unlock();
        host.image_held = false;
    }
    if (host.front != nullptr && host.front_open) {
        host.front->close(final_exit);
        host.front_open = false;
    }
    std::fflush(stdout);
    // Printed after the front end has closed and standard output is flushed, so the lines stay
    // readable and follow the program's own output.
    std::fputs(host.held_errors.c_str(), stderr);
    host.held_errors.clear();
    std::fflush(stderr);
    return host.finish_ok;
}

[[noreturn]] void leave(int status) {
    // A failed write shows in the status only if the program itself succeeded; a status such as 3
    // for the time limit is kept.
    if (!finish(true) && status == 0) status = 1;
    std::exit(status);
}

[[noreturn]] void leave_on_signal() {
    // The shell's convention: SIGINT, number 2, gives 130.
    leave(128 + pending_signal);
}

[[noreturn]] void leave_on_time_limit() {
    report("time limit reached");
    leave(3);
}

void on_signal(int number) {
    if (pending_signal != 0) {
        // A second signal before the first was acted on: go at once.
        if (host.front != nullptr && host.front->emergency_restore != nullptr) {
            host.front->emergency_restore();
        }
        // _exit runs no exit handlers, so finish is skipped and neither captures nor image are
        // written.
        _exit(128 + number);
    }
    // The handler only leaves a note. Saving files is not allowed in a signal handler, so the next
    // safe point does the work.
    pending_signal = number;
}

void catch_signals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

// A closed pipe on standard output must not kill the program before it has
// written its image back: the write fails instead.
void ignore_broken_pipes() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

// ---- time -----------------------------------------------------------------

constexpr uint64_t virtual_cost_us[3] = {virtual_statement_us, virtual_key_test_us,
                                         virtual_delay_us};

void headless_event() {
    if (pending_signal != 0) leave_on_signal();
    // The limit is in virtual time, so a headless run stops at the same point however fast the
    // computer is.
    if (host.clock_us > host.limit_us) leave_on_time_limit();
    if (host.clock_us >= host.next_tick_us && !machine_in_tick()) {
        // Both times are set before machine_tick, because code run by the tick can reach safe
        // points itself. With the tick due at 8000 and a limit of 5000, the next event is at 5001,
        // the first time that exceeds the limit.
        host.next_tick_us = tick_after_us(host.clock_us);
        host.next_event_us = std::min(host.next_tick_us, host.limit_us + 1);
        machine_tick();
    }
}

void headless_safe_point(SafePoint kind) {
    // A kind outside the table costs as much as a statement.
    host.clock_us += virtual_cost_us[kind < 3 ? kind : 0];
    if (host.clock_us >= host.next_event_us || pending_signal != 0) headless_event();
}

void real_event(uint64_t now) {
    if (pending_signal != 0) leave_on_signal();
    if (now >= host.next_tick_us && !machine_in_tick()) {
        // Ticks keep their schedule after a small delay, but missed ones are dropped. With a
        // period of 100 and a tick due at 1000, a look at 1030 sets the next to 1100, while a look
        // at 1250 sets it to 1350.
        host.next_tick_us += tick_period_us;
        if (host.next_tick_us <= now) host.next_tick_us = now + tick_period_us;
        machine_tick();
    }
    // Pumping does not depend on machine_in_tick, so the window stays alive during a long tick.
    if (now >= host.next_pump_us && host.front_open) {
        host.next_pump_us = now + pump_every_us;
        host.front->pump(now);
        if (host.front->quit_requested()) {
            // Closing the window ends the program as SIGTERM would, with status 143.
            pending_signal = SIGTERM;
            leave_on_signal();
        }
    }
}

// Sleeps off the real time owed by key tests and delay iterations.
void real_sleep() {
    uint64_t now = clock_real_us();
    // A wait that follows other work starts from now; one that continues a
    // wait keeps its schedule, so long delays keep their length.
    if (host.sleep_until_us + 2 * real_sleep_chunk_us < now) host.sleep_until_us = now;
    // The debt is added to the schedule, not to the present time, so oversleeping in one chunk
    // shortens the next.
    host.sleep_until_us += host.owed_us;
    host.owed_us = 0;
    // Sleeps again if woken early, but a signal ends the wait at once and real_event then acts on
    // it.
    while (now < host.sleep_until_us && pending_signal == 0) {
        clock_sleep_until_us(host.sleep_until_us);
        now = clock_real_us();
    }
    real_event(now);
}

void real_safe_point(SafePoint kind) {
    if (kind == SAFE_POINT_STATEMENT) {
        // Reading the clock at each statement would be costly, so only every 64th looks at it; a
        // waiting signal cuts the count short.
        if (--host.countdown > 0 && pending_signal == 0) return;
        host.countdown = real_check_every;
        real_event(clock_real_us());
        return;
    }
    host.owed_us += kind == SAFE_POINT_DELAY ? real_delay_us : real_key_test_us;
    if (host.owed_us >= real_sleep_chunk_us || pending_signal != 0) real_sleep();
}

// The clock that key script, recording and key tests share. It follows front, not front_open, so
// it does not switch when the front end closes.
uint64_t now_us() {
    return host.front == nullptr ? host.clock_us : clock_real_us();
}

// ---- machine hooks --------------------------------------------------------

bool host_key_held(int row, int column) {
    if (row < 0 || row >= key_script_rows || column < 0 || column >= key_script_columns) {
        return false;
    }
    uint64_t now = now_us();
    // The script is asked on each test, also when the front end holds the key; either one is
    // enough.
    bool held = key_player_test(&host.player, row, column, now);
    if (host.front_open && host.front->key_held(row, column, now)) held = true;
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
        // A copy, because the program may draw on before it ends; the captures show the last frame
        // shown, not the planes at exit.
        std::memcpy(host.last_frame, visible_planes, sizeof host.last_frame);
        host.have_frame = true;
        if (host.frames != nullptr) {
            ScreenFrame frame;
            frame_from_planes(host.last_frame, &frame);
            if (!frame_append(host.frames, host.frame_number, frame)) host.finish_ok = false;
        }
        if (host.gif != nullptr) {
            static ScreenImage image;
            static const ConsoleScreen no_console;
            screen_image_compose(&image, true, no_console);
            gif_record_frame(host.gif, image, now_us());
        }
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
    if (host.front_open) {
        std::fflush(stdout);
        host.front->console_text(text);
    }
}

void host_diagnostic(const char* line) {
    // Only the terminal front end shares the screen with standard error; other runs print at once.
    if (host.front == &term_front_end && host.front_open) {
        host.held_errors += std::string(line) + "\n";
        return;
    }
    std::fprintf(stderr, "%s\n", line);
}

uint32_t host_time_of_day() {
    // Headless runs get the fixed VUK_SEED value, so a program that seeds its random numbers from
    // the time repeats itself.
    return host.front == nullptr ? host.seed : clock_seconds_since_midnight();
}

[[noreturn]] void host_exit(int status) {
    leave(status);
}

// ---- starting another program ---------------------------------------------

std::string resume_text() {
    // The form is the clock, then a space and the player's state if a script is loaded;
    // resume_from splits at the first space.
    std::string text = std::to_string(host.clock_us);
    if (!host.script.steps.empty()) text += " " + key_player_save(host.player);
    return text;
}

void resume_from(const std::string& text) {
    if (text.empty()) return;
    size_t space = text.find(' ');
    std::string clock = text.substr(0, space);
    char* end = nullptr;
    unsigned long long value = std::strtoull(clock.c_str(), &end, 10);
    if (end == clock.c_str() || *end != 0) return;
    // With a front end real time counts and the virtual clock is ignored; the script position is
    // restored either way.
    if (host.front == nullptr) host.clock_us = value;
    if (space != std::string::npos && !host.script.steps.empty()) {
        key_player_restore(&host.player, &host.script, text.substr(space + 1));
    }
}

void before_exec() {
    finish(false);
}

void reopen_after_failed_exec() {
    std::string error;
    // finish saved the image and gave up its lock, so it must be loaded and locked afresh before
    // the program goes on.
    if (!ram_image_load(&error)) refuse(error);
    host.image_held = true;
    // Without this the next finish would return at once and later changes would be lost.
    host.finished = false;
    if (host.front != nullptr && host.front->open(host.program.c_str(), &error)) {
        host.front_open = true;
    }
    start_gif(true);
}

void host_exec(const char* const* argv) {
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // An inherited VUK_RESUME is left out, so the new program finds just the entry added
        // below.
        if (std::strncmp(*entry, "VUK_RESUME=", 11) != 0) words.push_back(*entry);
    }
    words.push_back(std::string(resume_variable) + "=" + resume_text());
    std::vector<char*> envp;
    // Pointers are taken only when words is complete: a later push_back could move the strings and
    // leave them dangling.
    for (std::string& word : words) envp.push_back(word.data());
    envp.push_back(nullptr);
    // On -1 the caller goes on with nothing reopened. Any other return is a failed start, reported
    // with errno before the session is opened again.
    if (drive_exec(argv, envp.data(), before_exec) == -1) return;
    std::fprintf(stderr, "vuk: %s: cannot start: %s\n", argv[0], std::strerror(errno));
    reopen_after_failed_exec();
}

void fill_hooks() {
    machine = {};
    machine.key_held = host_key_held;
    machine.key_any_held = host_key_any_held;
    // Chosen once, so fill_hooks must run after open_front_end, which may still fall back to
    // headless.
    machine.safe_point = host.front == nullptr ? headless_safe_point : real_safe_point;
    machine.frame_shown = host_frame_shown;
    machine.grey_mode_changed = host_grey_mode_changed;
    machine.contrast_step = host_contrast_step;
    machine.key_buffer_discard = host_key_buffer_discard;
    machine.console_clear = host_console_clear;
    machine.console_write = host_console_write;
    machine.diagnostic = host_diagnostic;
    machine.time_of_day = host_time_of_day;
    machine.exec = host_exec;
    machine.exit = host_exit;
}

void read_palette() {
    std::string name = env_text("VUK_PALETTE");
    if (name.empty()) return;
    ShadePalette palette = SHADE_GREY;
    if (!shade_palette_parse(name.c_str(), &palette)) {
        refuse("VUK_PALETTE: unknown palette '" + name + "' (grey or lcd)");
    }
    shade_palette_set(palette);
}

// VUK_GIF is checked before any front end opens, so that a refusal is seen.
void check_gif() {
    host.gif_path = env_text("VUK_GIF");
    if (host.gif_path.empty()) return;
    std::string error;
    if (!gif_record_available()) {
        // Called only for the error text it gives.
        gif_record_open(host.gif_path, 1, false, &error);
        refuse("VUK_GIF: " + error);
    }
    // Append mode tests that the file can be written without emptying a recording that is to be
    // carried on.
    FILE* probe = std::fopen(host.gif_path.c_str(), "ab");
    if (probe == nullptr) refuse(host.gif_path + ": " + std::strerror(errno));
    std::fclose(probe);
}

// A program started by another of the session carries on its recording.
void start_gif(bool carry_on) {
    if (host.gif_path.empty()) return;
    int scale = gif_default_scale;
    if (host.front_open && host.front->picture_scale != nullptr)
        scale = host.front->picture_scale();
    std::string error;
    host.gif = gif_record_open(host.gif_path, scale, carry_on, &error);
    if (host.gif == nullptr) {
        report(error);
        // The program still runs without its recording, but ends with status 1 instead of 0.
        host.finish_ok = false;
    }
}

void read_captures() {
    host.text_path = env_text("VUK_SCREEN_TEXT");
    host.png_path = env_text("VUK_SCREEN_PNG");
    host.frames_path = env_text("VUK_FRAMES");
    if (host.frames_path.empty()) return;
    // Appending lets a chain of programs share one file; the e closes it when another program is
    // started.
    host.frames = std::fopen(host.frames_path.c_str(), "ae");
    if (host.frames == nullptr) refuse(host.frames_path + ": " + std::strerror(errno));
}

void open_front_end(bool explicit_choice) {
    if (host.front == nullptr) return;
    std::string error;
    if (host.front->open(host.program.c_str(), &error)) {
        host.front_open = true;
        return;
    }
    if (explicit_choice) refuse(error);
    // The default choice falls back to what remains.
    host.front =
        host.front == &window_front_end && isatty(0) && isatty(1) ? &term_front_end : nullptr;
    if (host.front != nullptr && host.front->open(host.program.c_str(), &error)) {
        host.front_open = true;
        return;
    }
    // From here on the run is headless: virtual clock, scripted keys and a time limit.
    host.front = nullptr;
}

void host_atexit() {
    finish(true);
}

}  // namespace

void host_start(const char* program_name, int argc, char** argv) {
    (void)argc;
    (void)argv;
    if (host.started) return;
    ignore_broken_pipes();
    host.program = program_name != nullptr ? program_name : "vuk";
    bool explicit_choice = false;
    host.front = choose_front_end(&explicit_choice);
    host.limit_us = env_number("VUK_TIMEOUT_MS", default_timeout_ms, UINT64_MAX / 2000) * 1000;
    host.seed = static_cast<uint32_t>(env_number("VUK_SEED", 0, UINT32_MAX));
    std::string keys = env_text("VUK_KEYS");
    std::string error;
    if (!keys.empty() && !key_script_load(keys, &host.script, &error)) refuse(error);
    read_palette();
    read_captures();
    check_gif();
    // The settings above are checked first, so a bad one is refused before the image is touched.
    if (!ram_image_load(&error)) refuse(error);
    host.image_held = true;
    host.started = true;
    // Covers programs that return from main or call exit without host_finish.
    std::atexit(host_atexit);
    catch_signals();
    open_front_end(explicit_choice);
    // Needs the front end open, because the scale comes from its picture. A VUK_RESUME that is set
    // marks a program started by another one.
    start_gif(!env_text(resume_variable).empty());
    uint64_t start = host.front == nullptr ? 0 : clock_real_us();
    key_player_start(&host.player, &host.script, start);
    // Must follow key_player_start, which would reset the restored position, and precede the tick
    // times, which are worked out from the restored clock.
    resume_from(env_text(resume_variable));
    if (host.front == nullptr) {
        host.next_tick_us = tick_after_us(host.clock_us);
        host.next_event_us = std::min(host.next_tick_us, host.limit_us + 1);
    } else {
        host.next_tick_us = start + tick_period_us;
        host.sleep_until_us = start;
    }
    fill_hooks();
}

void host_finish() {
    finish(true);
}

const char* host_front_end_name() {
    // Names what is in use after a fallback, not what was asked for.
    return host.front == nullptr ? "none" : host.front->name;
}
