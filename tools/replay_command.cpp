/*
 * Runs a recorded session again in a child process, or turns its events into a key script.
 * tool_replay parses the command line and reads the recording, then hands it to replay_key_script
 * or replay_run. replay_run puts a starting RAM image in a temporary folder, forks, and has the
 * child set VUK_ environment variables before it becomes the recorded program; the image is saved
 * on request before the folder goes. tool_record_options works the other way round, turning
 * recording options into environment variables. Errors are reported where they are found, and
 * callers pass on only a status.
 */
#include "tools/replay_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/image/ram_image.h"
#include "host/input/key_script.h"
#include "host/record/recording_file.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "tools/tool.h"

namespace fs = std::filesystem;

namespace {

// The programs a recording may name: the system's own, beside vuk.
constexpr const char* replay_programs[] = {"vukrun", "vukmenu", "vukmenu1", "vukspred"};

// Takes the folder from the link to the running executable, so the programs are found whatever the
// current directory is; when the link cannot be read, the current directory stands in.
std::string programs_folder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

bool known_program(const std::string& name) {
    for (const char* program : replay_programs) {
        if (name == program) return true;
    }
    return false;
}

// Appends to data, which must come in empty for the limit to apply to the file alone. A file of
// exactly limit bytes passes. A longer one is given up soon after the limit is crossed, so at most
// about one buffer too much is held in memory.
bool read_whole(const std::string& path, size_t limit, std::string* data) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && data->size() <= limit) {
        data->append(buffer, got);
    }
    bool ok = std::ferror(file) == 0 && data->size() <= limit;
    std::fclose(file);
    return ok;
}

bool write_whole(const std::string& path, const std::string& data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // The file is closed whether or not the write succeeded, and a failing close counts as a
    // failed write, since buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// A folder of its own for the copy of the image, removed at the end.
struct ReplayFolder {
    std::string path;
    ReplayFolder() {
        std::string base = std::getenv("TMPDIR") != nullptr && std::getenv("TMPDIR")[0] != 0
                               ? std::getenv("TMPDIR")
                               : "/tmp";
        std::string pattern = base + "/vuk-replay-XXXXXX";
        // mkdtemp replaces the X's inside pattern itself. On failure path stays empty, which
        // replay_run tests for and which keeps the destructor from removing anything.
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ReplayFolder() {
        std::error_code error;
        if (!path.empty()) fs::remove_all(path, error);
    }
    // Two copies would both remove the same folder, the first while the other still used it.
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;
};

// An empty path leaves fd where it already points. The descriptor made by dup2 does not inherit
// O_CLOEXEC, so it stays open in the program that is started.
bool redirect(const std::string& path, int fd) {
    if (path.empty()) return true;
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return false;
    bool ok = dup2(file, fd) >= 0;
    close(file);
    return ok;
}

// In the child: the settings of a replay, then the program.
[[noreturn]] void start_program(const ReplayRun& replay, const Recording& recording,
                                const std::string& image, const std::string& program) {
    // replay_run ignores these signals before it forks, and an ignored signal stays ignored across
    // exec, so without this the program could not be ended with Ctrl+C.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
    // Settings from the caller's own environment would change the replay, so they are cleared
    // first; the code below sets again only those that the recording or the options call for.
    for (const char* name :
         {"VUK_KEYS", "VUK_RECORD", "VUK_RECORD_IMAGE", "VUK_WATCH", "VUK_RESUME", "VUK_TIMEOUT_MS",
          "VUK_NO_WAIT", "VUK_SOURCE", "VUK_ERROR_STATUS", "VUK_REPLAY_FORCE", "VUK_REPLAY_TO",
          "VUK_REPLAY_FRAME"}) {
        unsetenv(name);
    }
    setenv("VUK_RAM", image.c_str(), 1);
    setenv("VUK_REPLAY", replay.path.c_str(), 1);
    setenv("VUK_DISPLAY", replay.display.c_str(), 1);
    if (replay.force) setenv("VUK_REPLAY_FORCE", "1", 1);
    if (replay.to_step != 0) setenv("VUK_REPLAY_TO", std::to_string(replay.to_step).c_str(), 1);
    if (replay.to_frame != 0) {
        setenv("VUK_REPLAY_FRAME", std::to_string(replay.to_frame).c_str(), 1);
    }
    const RecordingHeader& header = recording.header;
    if (!header.source.empty()) setenv("VUK_SOURCE", header.source.c_str(), 1);
    if (header.strict) setenv("VUK_ERROR_STATUS", "1", 1);
    // Every drive holds the system's programs, so a chain starts them
    // wherever the recorded run found them.
    std::string folder = programs_folder();
    for (char drive = 'L'; drive <= 'Q'; ++drive) {
        setenv((std::string("VUK_DRIVE_") + drive).c_str(), folder.c_str(), 1);
    }
    // Set last, so a setting given here wins over a value of the same name from above.
    for (const auto& [name, value] : replay.settings) setenv(name.c_str(), value.c_str(), 1);
    if (!redirect(replay.out_path, STDOUT_FILENO) || !redirect(replay.err_path, STDERR_FILENO)) {
        std::fprintf(stderr, "vuk: cannot write the output of the replay: %s\n",
                     std::strerror(errno));
        _exit(126);
    }
    std::vector<std::string> words = {program};
    for (const std::string& argument : header.arguments) words.push_back(argument);
    std::vector<char*> argv;
    // argv points into the strings of words, so this runs only once words is complete: a later
    // push_back could move the strings and leave the pointers dangling.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "vuk: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    // execv returns only when it fails. _exit ends the child without running exit handlers or
    // flushing stdio buffers that were copied from the parent.
    _exit(127);
}

// The image the replay starts from: the recording's own, else a copy of
// `image_in` or the usual RAM image (a missing one stays missing: the
// program starts on a fresh store, as the recorded run then did).
bool place_image(const ReplayRun& replay, const Recording& recording, const std::string& copy) {
    if (recording.header.image_stored) {
        std::string bytes(reinterpret_cast<const char*>(recording.image.data()),
                          recording.image.size());
        if (write_whole(copy, bytes)) return true;
        tool_fail(TOOL_REFUSED, "cannot write %s: %s", copy.c_str(), std::strerror(errno));
        return false;
    }
    std::string source = replay.image_in.empty() ? ram_image_path() : replay.image_in;
    std::error_code error;
    // A path that cannot be examined counts as missing too, because exists then returns false and
    // the error is not looked at.
    if (source.empty() || !fs::exists(source, error)) return true;
    std::string bytes;
    if (!read_whole(source, ram_image_bytes, &bytes)) {
        tool_fail(TOOL_BAD_IMAGE, "cannot read the RAM image %s", source.c_str());
        return false;
    }
    if (write_whole(copy, bytes)) return true;
    tool_fail(TOOL_REFUSED, "cannot write %s: %s", copy.c_str(), std::strerror(errno));
    return false;
}

// Must run while the replay folder still exists. Without an image_out there is nothing to do and
// that counts as success.
bool keep_image(const ReplayRun& replay, const std::string& copy) {
    if (replay.image_out.empty()) return true;
    std::string bytes;
    std::error_code error;
    if (fs::exists(copy, error)) {
        if (!read_whole(copy, ram_image_bytes, &bytes)) {
            tool_fail(TOOL_REFUSED, "cannot read %s", copy.c_str());
            return false;
        }
    } else {
        // Never written: the fresh store the run had.
        ram_image_format();
        bytes.assign(reinterpret_cast<const char*>(machine_ram), ram_bytes);
    }
    return tool_write_output(replay.image_out, bytes);
}

}  // namespace

// Returns -1, with the error already reported, when no child was started. Otherwise it returns the
// program's exit status, or 128 plus the signal number when a signal ended it: SIGTERM, 15, gives
// 143.
int replay_run(const ReplayRun& replay, const Recording& recording) {
    const std::string& name = recording.header.program;
    if (!known_program(name)) {
        tool_fail(TOOL_REFUSED, "%s: a run of %s, not of a program of the system",
                  tool_file_label(replay.path).c_str(), name.c_str());
        return -1;
    }
    std::string program = programs_folder() + "/" + name;
    // Its destructor removes the image copy on each return below, so whatever is to be kept must
    // be saved before then.
    ReplayFolder folder;
    if (folder.path.empty()) {
        tool_fail(TOOL_REFUSED, "cannot make a folder for the replay: %s", std::strerror(errno));
        return -1;
    }
    std::string copy = folder.path + "/ram.img";
    if (!place_image(replay, recording, copy)) return -1;
    // Output still buffered here would otherwise appear after what the child writes.
    std::fflush(nullptr);
    // Ctrl+C ends the program; this one stays to clean up.
    struct sigaction ignore {
    }, saved[3];
    ignore.sa_handler = SIG_IGN;
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    // Done before the fork, so there is no moment when the child runs and a Ctrl+C would end this
    // process with the folder left behind.
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &ignore, &saved[i]);
    pid_t child = fork();
    if (child == 0) start_program(replay, recording, copy, program);
    int status = -1;
    if (child > 0) {
        int raw = 0;
        // A signal handler can interrupt the wait; only that case is tried again.
        while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
    if (child < 0) {
        tool_fail(TOOL_REFUSED, "cannot start %s: %s", program.c_str(), std::strerror(errno));
        return -1;
    }
    // Status 2: the program refused to start (a replay that does not fit,
    // a bad image) and ran nothing.
    if (status != 2 && !keep_image(replay, copy) && status == 0) status = TOOL_REFUSED;
    return status;
}

// Takes the recording options out of argv and closes the gaps in place: "--record f a" becomes "a"
// with a count of 1. The write position never passes the read position, so no unread argument is
// overwritten. argc changes only on success, though argv may already be partly shifted on failure.
bool tool_record_options(int* argc, char** argv) {
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        // From "--" on, the arguments are copied unread, the "--" included, so a later --record
        // there stays an ordinary argument.
        if (std::strcmp(argv[i], "--") == 0) {
            while (i < *argc) argv[kept++] = argv[i++];
            break;
        }
        if (std::strcmp(argv[i], "--with-image") == 0) {
            setenv("VUK_RECORD_IMAGE", "1", 1);
            continue;
        }
        if (std::strcmp(argv[i], "--record") == 0) {
            if (i + 1 >= *argc || argv[i + 1][0] == 0) {
                tool_fail(TOOL_REFUSED, "--record needs the file to record into");
                return false;
            }
            setenv("VUK_RECORD", argv[++i], 1);
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    return true;
}

namespace {

// A whole number from 1 up; false otherwise.
bool parse_count(const char* text, uint64_t* value) {
    // strtoull itself would accept leading blanks and a sign, and would turn "-1" into a huge
    // number, so the first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    // Refuses overflow, which sets errno, trailing characters as in "12x", and 0, which in to_step
    // and to_frame means not given.
    if (errno != 0 || *end != 0 || parsed == 0) return false;
    *value = parsed;
    return true;
}

// The time of the run, in microseconds, at each step: the timer's nth tick
// comes n / 18.2 seconds after the start, and the steps between two ticks
// share the time between them evenly (after the last tick, at the pace of
// the one before).
struct TickTimes {
    // Must be ascending, since at() searches it by halving.
    std::vector<uint64_t> steps;  // the step of each tick delivered
    // Multiplies before dividing to keep the fraction of 18.2: tick 1 is at 54945, tick 182 at
    // exactly 10000000.
    static uint64_t tick_us(uint64_t n) { return n * 10000000 / 182; }
    // With ticks at steps 100 and 300, step 200 has one tick behind it and a share of 500, so its
    // time is 54945 + 27472 = 82417.
    uint64_t at(uint64_t step) const {
        auto after = std::upper_bound(steps.begin(), steps.end(), step);
        uint64_t index = static_cast<uint64_t>(after - steps.begin());  // ticks at or before
        uint64_t from = index == 0 ? 0 : steps[index - 1];
        uint64_t to = 0;
        if (index < steps.size()) {
            to = steps[index];
        } else if (index >= 2) {
            // With ticks at 100 and 300 the next is assumed at 500. Steps beyond that stay at the
            // assumed tick's time, because the share is capped at 1000.
            to = from + (steps[index - 1] - steps[index - 2]);
        }
        // Also keeps the division below from dividing by zero. With fewer than two ticks there is
        // no pace to go by, so the time after the last one stands still.
        if (to <= from || step <= from) return tick_us(index);
        uint64_t share = (step - from) * 1000 / (to - from);  // thousandths of a period
        return tick_us(index) +
               (tick_us(index + 1) - tick_us(index)) * std::min<uint64_t>(share, 1000) / 1000;
    }
};

std::string key_name(int row, int column) {
    const char* name = key_script_name(row, column);
    // A key without a name is written by its position, such as "3,5" for row 3, column 5.
    return name != nullptr ? name : std::to_string(row) + "," + std::to_string(column);
}

}  // namespace

// Walks the events once, writing a line for each change of a key and a wait for the time between
// lines. The recording must hold at least one event, as the last one gives the end time.
std::string replay_key_script(const Recording& recording, const std::string& name) {
    // A press shorter than this is a tap: the script gives it to the
    // program's next test of the key, however soon that comes.
    constexpr uint64_t short_press_ms = 30;
    TickTimes times;
    // The ticks are gathered before any event is timed, because the time of a step depends on the
    // tick that follows it.
    for (const RecordEvent& event : recording.events) {
        if (event.kind == RECORD_TICK) times.steps.push_back(event.step);
    }
    std::string script =
        "# Made by vuk replay --keys from " + name + " (" + recording.header.program;
    for (const std::string& argument : recording.header.arguments) script += " " + argument;
    script +=
        "): every press a key test saw, at the\n"
        "# time the recorded run saw it (a press under 30 ms as a tap).\n";
    const std::vector<RecordEvent>& events = recording.events;
    std::vector<bool> skip(events.size(), false);  // releases of taps
    // The state of each key as the script has it so far; what is still true after the loop needs a
    // release at the end.
    bool held[key_rows][key_columns] = {};
    uint64_t last_ms = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const RecordEvent& event = events[i];
        uint64_t ms = times.at(event.step) / 1000;
        std::string line;
        if (event.kind == RECORD_KEY && !skip[i]) {
            bool down = event.value != 0;
            // An event that repeats the state the key already has adds no line.
            if (held[event.row][event.column] == down) continue;
            held[event.row][event.column] = down;
            line = std::string(down ? "hold " : "release ") + key_name(event.row, event.column);
            // For a press, looks ahead to the key's next event or the end of the recording,
            // whichever comes first.
            for (size_t j = i + 1; down && j < events.size(); ++j) {
                const RecordEvent& up = events[j];
                // A key still held at the end counts as let go there.
                bool end = up.kind == RECORD_END || up.kind == RECORD_STOP;
                if (!end &&
                    (up.kind != RECORD_KEY || up.row != event.row || up.column != event.column)) {
                    continue;
                }
                // A press at 100 ms let go at 129 becomes a tap; let go at 130 it stays a hold,
                // with a wait of 30 and a release.
                if (times.at(up.step) / 1000 - ms < short_press_ms) {
                    // The tap covers the release as well, so that event is passed over and the key
                    // counts as up again.
                    skip[j] = !end;
                    held[event.row][event.column] = false;
                    line = "tap " + key_name(event.row, event.column);
                }
                break;
            }
        } else if (event.kind == RECORD_SIGNAL) {
            line = "# the recorded run ended here on signal " + std::to_string(event.value);
        } else if (event.kind == RECORD_START) {
            std::string words;
            for (const std::string& word : event.words) words += " " + word;
            line = "# started" + words;
        } else {
            // Ticks and end events write nothing and leave last_ms alone, so their time goes into
            // the next wait.
            continue;
        }
        // Waits are relative to the line before: lines at 100 and 250 ms get "wait 150" between
        // them, and lines in the same millisecond get none.
        if (ms > last_ms) script += "wait " + std::to_string(ms - last_ms) + "\n";
        last_ms = std::max(last_ms, ms);
        script += line + "\n";
    }
    // Keys held to the end are held until then (after a script's last step
    // no key is held).
    uint64_t end_ms = times.at(events.back().step) / 1000;
    bool waited = false;
    for (int row = 0; row < key_rows; ++row) {
        for (int column = 0; column < key_columns; ++column) {
            if (!held[row][column]) continue;
            if (!waited && end_ms > last_ms)
                script += "wait " + std::to_string(end_ms - last_ms) + "\n";
            // One wait serves all the keys released here; last_ms is not moved on, so without this
            // flag each release would add the same wait again.
            waited = true;
            script += "release " + key_name(row, column) + "\n";
        }
    }
    return script;
}

int tool_replay(int argc, char** argv) {
    ReplayRun replay;
    bool keys = false;
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--force") {
            replay.force = true;
        } else if (arg == "--keys") {
            keys = true;
        } else if (arg == "--window" || arg == "--term") {
            if (replay.display != "none") {
                // Giving the same option twice is refused too, as display is no longer "none" by
                // then.
                return tool_fail(TOOL_REFUSED, "--window and --term cannot be used together");
            }
            // Drops the two dashes, leaving "window" or "term" as the value for VUK_DISPLAY.
            replay.display = arg.substr(2);
        } else if (arg == "--image-out" && i + 1 < argc) {
            replay.image_out = argv[++i];
        } else if (arg == "--to" || arg == "--frame") {
            uint64_t* value = arg == "--to" ? &replay.to_step : &replay.to_frame;
            // A missing number is passed as null, which parse_count refuses like a bad one.
            if (!parse_count(i + 1 < argc ? argv[i + 1] : nullptr, value)) {
                return tool_fail(TOOL_REFUSED, "%s needs a number from 1 up", arg.c_str());
            }
            ++i;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return tool_fail(TOOL_REFUSED, "unknown option '%s'", arg.c_str());
        } else {
            // A lone "-" and an empty argument also count as file names.
            words.push_back(arg);
        }
    }
    if (words.size() != 1 || (replay.to_step != 0 && replay.to_frame != 0)) {
        return tool_fail(TOOL_REFUSED,
                         "usage: vuk replay FILE [--window | --term] [--force] [--image-out FILE] "
                         "[--to N | --frame N] [--keys]");
    }
    replay.path = words[0];
    Recording recording;
    std::string error;
    if (!recording_read(replay.path, &recording, &error)) {
        return tool_fail(TOOL_REFUSED, "%s", error.c_str());
    }
    if (keys) {
        // Only the script is printed and no program is started, so the options for a run have no
        // effect here.
        std::fputs(replay_key_script(recording, tool_file_label(replay.path)).c_str(), stdout);
        return tool_finish(TOOL_DONE);
    }
    int status = replay_run(replay, recording);
    // A negative status means that replay_run has already reported why.
    return status < 0 ? TOOL_REFUSED : status;
}
