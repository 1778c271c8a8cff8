/*
 * Gives the commands one way to report, parse arguments, reach the RAM image and move data in and
 * out. Failures print one line through tool_fail and come back as false or an exit status. A
 * command that changes the image calls tool_image_open or tool_image_lock, then ends with
 * tool_image_save or tool_image_close, both of which release the lock. Waiting for the lock runs
 * under temporary signal handlers. tool_finish comes last, when the command has printed its
 * output.
 */
#include "tools/tool.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "host/image/ram_image.h"
#include "host/text/printable.h"
#include "tools/output_file.h"

int tool_fail(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first pass only measures and uses up `args`, so the second needs this copy. A negative
    // length, a format failure, leaves an empty message.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is the terminator, which lands on the string's own closing null.
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    // Names, paths and arguments in the message may hold any byte.
    std::fprintf(stderr, "vuk: %s\n", text_printable(message).c_str());
    return status;
}

namespace {

const char* (*usages)(const char* name) = nullptr;

}  // namespace

std::string tool_vukrun_path() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "vukrun";
    return (self.parent_path() / "vukrun").string();
}

void tool_usages_set(const char* (*usage_of)(const char* name)) {
    usages = usage_of;
}

void tool_command_usage_error(const char* name) {
    const char* usage = usages != nullptr ? usages(name) : nullptr;
    std::string call = name;
    if (usage != nullptr && usage[0] != '\0') call += std::string(" ") + usage;
    tool_fail(TOOL_REFUSED, "usage: vuk %s", call.c_str());
}

bool tool_args_parse(int argc, char** argv, std::initializer_list<const char*> accepted,
                     ToolArgs* args) {
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // An empty argument counts as a word. With --raw accepted, `--raw -- -x` gives the option
        // --raw and the word -x.
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            args->words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        bool known = false;
        for (const char* option : accepted) known = known || arg == option;
        if (!known) {
            tool_fail(TOOL_REFUSED, "unknown option '%s'", arg.c_str());
            return false;
        }
        args->options.insert(arg);
    }
    return true;
}

namespace {

// The handler only stores the number here, in a type that may be written from a signal handler;
// zero means none came.
volatile sig_atomic_t wait_signal = 0;

void on_wait_signal(int number) {
    wait_signal = number;
}

bool wait_goes_on() {
    return wait_signal == 0;
}

constexpr int wait_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Ctrl+C, SIGTERM or SIGHUP while the image is waited for gives the wait up
// (the call fails with "gave up waiting for ...", which the caller says
// once); outside the wait the signals end the command as they always did,
// and one that came during it does so as soon as the call is back.
bool waiting_ends_on_signal(bool (*call)(std::string*), std::string* error) {
    // With sa_flags zero there is no SA_RESTART, so an interruptible blocking call fails with
    // EINTR rather than starting over.
    struct sigaction action = {};
    action.sa_handler = on_wait_signal;
    sigemptyset(&action.sa_mask);
    struct sigaction saved[std::size(wait_signals)];
    for (size_t i = 0; i < std::size(wait_signals); ++i) {
        // An ignored signal (a command started in the background) stays so.
        sigaction(wait_signals[i], nullptr, &saved[i]);
        if (saved[i].sa_handler != SIG_IGN) sigaction(wait_signals[i], &action, nullptr);
    }
    ram_image_set_wait_check(wait_goes_on);
    bool done = call(error);
    ram_image_set_wait_check(nullptr);
    for (size_t i = 0; i < std::size(wait_signals); ++i) {
        sigaction(wait_signals[i], &saved[i], nullptr);
    }
    return done;
}

// A signal that gave up the wait ends the command as that signal does.
void end_on_wait_signal() {
    // Raised after waiting_ends_on_signal has put the saved actions back, so the default action
    // ends the process as killed by that signal. The callers print their message first, since
    // nothing after this line may run.
    if (wait_signal != 0) raise(wait_signal);
}

}  // namespace

bool tool_image_open() {
    std::string error;
    bool loaded = waiting_ends_on_signal(ram_image_load, &error);
    if (!loaded) tool_fail(tool_image_status(), "%s", error.c_str());
    end_on_wait_signal();
    return loaded;
}

bool tool_image_lock() {
    std::string error;
    bool locked = waiting_ends_on_signal(ram_image_lock, &error);
    if (!locked) tool_fail(tool_image_status(), "%s", error.c_str());
    end_on_wait_signal();
    return locked;
}

int tool_image_status() {
    switch (ram_image_failure()) {
        case RAM_IMAGE_BUSY:
            return TOOL_BUSY;
        case RAM_IMAGE_NO_LOCK:
            return TOOL_NO_LOCK;
        case RAM_IMAGE_NOT_VALID:
            break;
    }
    return TOOL_BAD_IMAGE;
}

bool tool_image_read(bool say_who) {
    std::string error;
    if (!ram_image_read(&error)) {
        tool_fail(TOOL_BAD_IMAGE, "%s", error.c_str());
        return false;
    }
    std::string users = say_who ? ram_image_users() : std::string();
    if (!users.empty()) {
        // TOOL_DONE is passed only to print a notice; the result is dropped. A comma in `users`
        // means several names and picks "have".
        tool_fail(TOOL_DONE, "%s %s the image open; this is the image as last written",
                  users.c_str(), users.find(',') == std::string::npos ? "has" : "have");
    }
    return true;
}

int tool_image_save() {
    std::string error;
    bool saved = ram_image_save(&error);
    // The lock goes whether or not the write worked, so callers need not close the image again.
    ram_image_unlock();
    if (saved) return TOOL_DONE;
    return tool_fail(TOOL_REFUSED, "%s", error.c_str());
}

void tool_image_close() {
    ram_image_unlock();
}

bool tool_read_input(const std::string& path, size_t limit, std::string* data, bool* over) {
    bool from_stdin = path == "-";
    FILE* in = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        // The calls below may change errno, so it is kept first.
        int saved_errno = errno;
        // The zone's name typed for its file: "vuk run game" for game.vuk.
        std::string vuk_file = path + ".vuk";
        if (saved_errno == ENOENT && access(vuk_file.c_str(), F_OK) == 0) {
            tool_fail(TOOL_REFUSED, "cannot read %s: %s (did you mean %s?)", path.c_str(),
                      std::strerror(saved_errno), vuk_file.c_str());
        } else {
            tool_fail(TOOL_REFUSED, "cannot read %s: %s", path.c_str(), std::strerror(saved_errno));
        }
        return false;
    }
    data->clear();
    char buffer[16384];
    size_t n;
    // The loop stops once the data passes the limit, which proves there is more without reading it
    // all. With limit 100, a 200-byte input arrives in the first read, sets *over and is cut to
    // 100; exactly 100 bytes leave it false.
    while (data->size() <= limit && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        data->append(buffer, n);
    }
    bool failed = std::ferror(in) != 0;
    int saved_errno = errno;
    if (!from_stdin) std::fclose(in);
    if (failed) {
        tool_fail(TOOL_REFUSED, "cannot read %s: %s", tool_file_label(path).c_str(),
                  std::strerror(saved_errno));
        return false;
    }
    *over = data->size() > limit;
    if (*over) data->resize(limit);
    return true;
}

std::string tool_file_label(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

bool tool_write_output(const std::string& path, const std::string& data) {
    if (path != "-") {
        std::string error;
        if (output_file_write(path, data, &error)) return true;
        tool_fail(TOOL_REFUSED, "cannot write %s: %s", path.c_str(), error.c_str());
        return false;
    }
    bool done = std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
    // The flush runs even after a short fwrite because it stands left of the &&; `done` then keeps
    // the earlier failure.
    done = std::fflush(stdout) == 0 && done;
    if (!done) {
        tool_fail(TOOL_REFUSED, "cannot write standard output: %s", std::strerror(errno));
        return false;
    }
    return true;
}

void tool_ignore_file_size_signal() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // An ignored signal stays ignored across execv, so a program started in place of this one
    // inherits the setting.
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int tool_finish(int status) {
    bool flushed = std::fflush(stdout) == 0;
    int saved_errno = errno;
    // The stream's error flag outlasts a later flush that succeeds, so an earlier failed write is
    // still caught here.
    if (flushed && std::ferror(stdout) == 0) return status;
    // A command that failed has said why already.
    if (status != TOOL_DONE) return status;
    // A write that failed before the last one leaves no reason behind.
    if (flushed) return tool_fail(TOOL_REFUSED, "cannot write standard output");
    return tool_fail(TOOL_REFUSED, "cannot write standard output: %s", std::strerror(saved_errno));
}
