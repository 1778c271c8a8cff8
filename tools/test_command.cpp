/*
 * Runs key scripts and recordings as test cases and compares what each run leaves behind with
 * expectation files beside the case. For every case a temporary folder takes the image, captures
 * and output; these are read into an Outcome, and the folder goes away before anything is
 * compared. The Outcome is then either checked against the expectations or, with --update, written
 * over them. Key scripts run in a forked child, recordings through replay_run. The caller's run
 * settings are cleared once before the first case, and the stop signals are ignored while cases
 * run so that the test outlives the case they end.
 */
#include "tools/test_command.h"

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
#include <map>
#include <string>
#include <vector>

#include "host/image/ram_image.h"
#include "host/record/recording_file.h"
#include "interp/save_slots.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tools/replay_command.h"
#include "tools/tool.h"

namespace fs = std::filesystem;

namespace {

// The virtual time a key script case may take (a case that needs longer
// sets VUK_TIMEOUT_MS).
constexpr const char* default_timeout_ms = "120000";
// The largest expectation or output read back.
constexpr size_t output_limit = 16u << 20;

// What a run left behind.
struct Outcome {
    std::string failure;  // why it could not be run (empty: it ran)
    int status = 0;
    std::string out;
    std::string err;
    bool have_screen = false;
    std::string screen;        // VUK_SCREEN_TEXT
    std::string png;           // VUK_SCREEN_PNG
    std::string slots;         // the save slots of the image it ended with
    int recorded_status = -1;  // a recording's: the status its run ended with
};

// False when the file cannot be opened, a read fails or it holds more than output_limit (16 MiB).
// The loop stops soon after the limit is passed, and data keeps what was read until then.
bool read_file(const std::string& path, std::string* data) {
    data->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && data->size() <= output_limit) {
        data->append(buffer, got);
    }
    bool ok = std::ferror(file) == 0 && data->size() <= output_limit;
    std::fclose(file);
    return ok;
}

// A missing file reads as empty text. The comparisons build on this: no console file means that no
// output is expected.
std::string file_text(const std::string& path) {
    std::string data;
    read_file(path, &data);
    return data;
}

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool ends_with(const std::string& text, const std::string& end) {
    // The size test comes first because the subtraction after it would wrap around for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string self_path() {
    std::error_code error;
    // The link leads to the running executable, so the cases are run by the same program that
    // tests them.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("vuk") : self.string();
}

// A folder of its own for a case's image and captures.
struct CaseFolder {
    std::string path;
    CaseFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/vuk-test-XXXXXX";
        // mkdtemp replaces the X characters in pattern itself. On failure path stays empty, which
        // run_case tests for and the destructor skips.
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    // Deletes the image and all captures, so whatever a case needs from them has to be in its
    // Outcome before the folder goes out of scope.
    ~CaseFolder() {
        std::error_code error;
        if (!path.empty()) fs::remove_all(path, error);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    std::string file(const char* name) const { return path + "/" + name; }
};

// The save slots of every save zone of the image file that are not 0, one
// line "~NAME K VALUE" each (vukrun makes a zone of zeros for every program
// it runs: those say nothing).
std::string image_slots(const std::string& image_path) {
    std::string bytes;
    // The size is checked before the bytes are handed on as a bare pointer and copied into RAM. A
    // missing or invalid image gives no slot lines rather than an error.
    if (!read_file(image_path, &bytes) || bytes.size() != ram_image_bytes) return "";
    std::string error;
    if (!ram_image_valid(reinterpret_cast<const unsigned char*>(bytes.data()), &error)) return "";
    // The image is loaded into this process's own machine RAM, over that of the case before, so
    // the zone store has to be reset before its zones are walked.
    std::memcpy(machine_ram, bytes.data(), ram_bytes);
    zone_store_reset();
    std::vector<std::string> lines;
    ZoneDesc desc;
    for (int16_t found = zone_first(&desc, zone_type_text); found == 1; found = zone_next(&desc)) {
        if (desc.name[0] != '~') continue;
        uint8_t area[save_area_bytes] = {};
        zone_read(&desc, area, 0, save_area_bytes);
        for (int k = 0; k < save_slot_count; ++k) {
            int value = save_slot_read(area, k);
            if (value == 0) continue;
            lines.push_back(std::string(desc.name) + " " + std::to_string(k) + " " +
                            std::to_string(value) + "\n");
        }
    }
    // Sorting makes the text independent of the order of zones in the store. It goes by
    // characters, not numbers: slot 10 of a zone comes before its slot 2.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// The settings a case runs with; what the caller's environment would add to
// a run (its own captures, a recording, a watch) is taken away.
void clear_run_settings() {
    // Changes this process's environment, which the runs of all cases inherit. VUK_TIMEOUT_MS is
    // not in the list, so a caller's value reaches the cases.
    for (const char* name :
         {"VUK_KEYS", "VUK_RECORD", "VUK_RECORD_IMAGE", "VUK_REPLAY", "VUK_REPLAY_FORCE",
          "VUK_WATCH", "VUK_RESUME", "VUK_SOURCE", "VUK_ERROR_STATUS", "VUK_SEED", "VUK_FRAMES",
          "VUK_GIF", "VUK_SCREEN_TEXT", "VUK_SCREEN_PNG", "VUK_NO_WAIT"}) {
        unsetenv(name);
    }
}

bool redirect(const std::string& path, int fd) {
    // The file's own descriptor closes on exec, but the copy made by dup2 does not carry that
    // flag, so the started program keeps its output.
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return false;
    bool ok = dup2(file, fd) >= 0;
    close(file);
    return ok;
}

// Runs `vuk run PROGRAM` headless with the key script on a fresh image in
// `folder`; its status, or -1 when it could not be started.
int run_key_script(const std::string& keys, const std::string& program, const CaseFolder& folder) {
    std::string self = self_path();
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Ignored signals stay ignored across exec, and tool_test ignores these three. Without the
        // reset Ctrl+C could not end the running case.
        for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
        // Set after the fork, these reach this one run and leave the environment of the test and
        // of later cases alone.
        setenv("VUK_RAM", folder.file("ram.img").c_str(), 1);
        setenv("VUK_KEYS", keys.c_str(), 1);
        setenv("VUK_DISPLAY", "none", 1);
        setenv("VUK_SCREEN_TEXT", folder.file("screen.txt").c_str(), 1);
        setenv("VUK_SCREEN_PNG", folder.file("screen.png").c_str(), 1);
        // The last argument 0 keeps a value that is already set, so a caller's longer time wins
        // over the default.
        setenv("VUK_TIMEOUT_MS", default_timeout_ms, 0);
        // With /dev/null as its standard input the run cannot wait for, or take, what is typed at
        // the terminal.
        int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (input < 0 || dup2(input, STDIN_FILENO) < 0 ||
            !redirect(folder.file("out.txt"), STDOUT_FILENO) ||
            !redirect(folder.file("err.txt"), STDERR_FILENO)) {
            // _exit skips the exit handlers and stdio buffers copied from the parent. run_case
            // takes 126 and 127 to mean that the run could not be started.
            _exit(126);
        }
        execl(self.c_str(), "vuk", "run", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return -1;
    int raw = 0;
    // A signal that interrupts the wait does not end it; the child still has to be collected.
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    // A run ended by a signal gives 128 plus its number, so SIGINT (2) becomes 130, the form
    // tool_test looks for.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// The program a key script STEM.keys plays: PROGRAM.vuk beside it, PROGRAM
// the stem up to its first dot (game.keys and game.hard.keys play game.vuk).
std::string key_script_program(const std::string& keys) {
    // For t/game.hard.keys the stem is game.hard, cut at its first dot to game, which gives
    // t/game.vuk.
    fs::path path(keys);
    std::string stem = path.stem().string();
    size_t dot = stem.find('.');
    if (dot != std::string::npos) stem = stem.substr(0, dot);
    return (path.parent_path() / (stem + ".vuk")).string();
}

Outcome run_case(const std::string& case_path) {
    Outcome outcome;
    CaseFolder folder;
    if (folder.path.empty()) {
        outcome.failure = std::string("cannot make a folder for the run: ") + std::strerror(errno);
        return outcome;
    }
    // Both kinds of case leave their final image here: a key script runs directly on it, a replay
    // writes it as image_out. The slots are read from it at the end.
    std::string end_image = folder.file("ram.img");
    if (ends_with(case_path, ".keys")) {
        std::string program = key_script_program(case_path);
        if (!exists(program)) {
            outcome.failure = "no program " + program + " beside it";
            return outcome;
        }
        outcome.status = run_key_script(case_path, program, folder);
        if (outcome.status < 0) {
            outcome.failure = std::string("cannot start vuk run: ") + std::strerror(errno);
            return outcome;
        }
        // The child's exit codes for a failed setup or exec are reported as a failure to start,
        // not compared as the program's status.
        if (outcome.status == 127 || outcome.status == 126) {
            outcome.failure = "cannot start vuk run";
            return outcome;
        }
    } else {
        Recording recording;
        std::string error;
        if (!recording_read(case_path, &recording, &error)) {
            outcome.failure = error;
            return outcome;
        }
        outcome.recorded_status = static_cast<int>(recording.events.back().value);
        ReplayRun replay;
        replay.path = case_path;
        replay.image_out = end_image;
        replay.settings = {{"VUK_SCREEN_TEXT", folder.file("screen.txt")},
                           {"VUK_SCREEN_PNG", folder.file("screen.png")}};
        replay.out_path = folder.file("out.txt");
        replay.err_path = folder.file("err.txt");
        outcome.status = replay_run(replay, recording);
        if (outcome.status < 0) {
            outcome.failure = "the replay could not start";
            return outcome;
        }
        // Refused before it ran (another program text or image): its line
        // is the reason.
        if (outcome.status == 2 && !exists(folder.file("screen.txt"))) {
            std::string err = file_text(folder.file("err.txt"));
            if (!err.empty() && err.back() == '\n') err.pop_back();
            // The report line already names the case, so the program's own prefix is dropped:
            // "vuk: no image" would be shown as "no image".
            if (err.rfind("vuk: ", 0) == 0) err.erase(0, 5);
            outcome.failure = err.empty() ? std::string("the replay was refused") : err;
            return outcome;
        }
    }
    outcome.out = file_text(folder.file("out.txt"));
    outcome.err = file_text(folder.file("err.txt"));
    // Remembers whether the capture could be read, so that differences can tell a run without a
    // screen from one with another screen.
    outcome.have_screen = read_file(folder.file("screen.txt"), &outcome.screen);
    outcome.png = file_text(folder.file("screen.png"));
    outcome.slots = image_slots(end_image);
    return outcome;
}

// Where two screens first differ, and in how many pixels.
std::string screen_difference(const std::string& want, const std::string& got) {
    // Expects two texts that differ: with equal ones first would stay npos and the row count would
    // run past the end. Equal sizes let one index serve both texts.
    if (want.size() != got.size()) return "the screen differs (another size)";
    int pixels = 0;
    size_t first = std::string::npos;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        ++pixels;
        if (first == std::string::npos) first = i;
    }
    // Counts the line ends before the first difference, so rows start at 0. For rows ".." and ".#"
    // against ".." and "##" it reports 1 pixel, the first in row 1.
    size_t row = std::count(want.begin(), want.begin() + static_cast<long>(first), '\n');
    return "the screen differs in " + std::to_string(pixels) + " pixels, the first in row " +
           std::to_string(row);
}

// The first line where two texts differ, for the report.
std::string first_line_difference(const std::string& want, const std::string& got) {
    size_t at = 0;
    int line = 1;
    while (at < want.size() && at < got.size() && want[at] == got[at]) {
        if (want[at] == '\n') ++line;
        ++at;
    }
    return "line " + std::to_string(line);
}

// What differs from the expectations; empty when nothing does.
std::vector<std::string> differences(const std::string& case_path, const Outcome& outcome) {
    // Status and console are compared in any case, a missing file standing for status 0 or no
    // output. Screen, PNG and slots are compared where their file exists, so a case can leave them
    // out.
    std::vector<std::string> found;
    std::string status_text = file_text(test_expectation_path(case_path, "status"));
    int want_status = status_text.empty() ? 0 : std::atoi(status_text.c_str());
    if (outcome.status != want_status) {
        std::string line = "exit status " + std::to_string(outcome.status) + ", expected " +
                           std::to_string(want_status);
        // The first line of standard error goes into the report as a hint; standard error has no
        // expectation of its own. Without a line end, find gives npos and substr takes the whole
        // text.
        std::string err = outcome.err.substr(0, outcome.err.find('\n'));
        if (!err.empty()) line += " (" + err + ")";
        found.push_back(line);
    }
    std::string console = file_text(test_expectation_path(case_path, "console"));
    if (outcome.out != console) {
        found.push_back("the console text differs at " +
                        first_line_difference(console, outcome.out));
    }
    std::string screen_path = test_expectation_path(case_path, "screen");
    if (exists(screen_path)) {
        std::string want = file_text(screen_path);
        if (!outcome.have_screen) {
            found.push_back("no screen was shown");
        } else if (outcome.screen != want) {
            found.push_back(screen_difference(want, outcome.screen));
        }
    }
    std::string png_path = test_expectation_path(case_path, "png");
    // The PNG files are compared byte for byte, so the same picture encoded differently counts as
    // a difference.
    if (exists(png_path) && file_text(png_path) != outcome.png) {
        found.push_back("the screen's PNG differs");
    }
    std::string slots_path = test_expectation_path(case_path, "slots");
    if (exists(slots_path)) {
        std::string want = file_text(slots_path);
        if (outcome.slots != want) {
            found.push_back("the save slots differ at " +
                            first_line_difference(want, outcome.slots));
        }
    }
    return found;
}

// tool_test asks this before comparing. Otherwise a case with no files beside it would pass
// whenever it ended with status 0 and printed nothing.
bool has_expectations(const std::string& case_path) {
    for (const char* what : {"status", "console", "screen", "png", "slots"}) {
        if (exists(test_expectation_path(case_path, what))) return true;
    }
    return false;
}

// Writes `data` to `path`, or removes the file when `keep` is false.
bool update_file(const std::string& path, bool keep, const std::string& data) {
    if (!keep) {
        // Removing a file that is not there sets no error, so an expectation that never existed
        // counts as updated.
        std::error_code error;
        fs::remove(path, error);
        return !error;
    }
    return tool_write_output(path, data);
}

bool update(const std::string& case_path, const Outcome& outcome) {
    // Status 0 removes the file instead of writing it, and so does empty output below, which
    // matches how differences reads a missing one.
    bool ok = update_file(test_expectation_path(case_path, "status"), outcome.status != 0,
                          std::to_string(outcome.status) + "\n");
    // The call stands before "&& ok" so that it is made even after an earlier write failed; the
    // other way round the remaining expectations would keep their old content.
    ok = update_file(test_expectation_path(case_path, "console"), !outcome.out.empty(),
                     outcome.out) &&
         ok;
    ok = update_file(test_expectation_path(case_path, "screen"), outcome.have_screen,
                     outcome.screen) &&
         ok;
    // A PNG is kept only where one was asked for.
    std::string png_path = test_expectation_path(case_path, "png");
    if (exists(png_path)) ok = update_file(png_path, !outcome.png.empty(), outcome.png) && ok;
    ok = update_file(test_expectation_path(case_path, "slots"), !outcome.slots.empty(),
                     outcome.slots) &&
         ok;
    return ok;
}

bool is_case(const fs::path& path) {
    std::string extension = path.extension().string();
    return extension == ".keys" || extension == ".vukrec";
}

// The cases named: files as they are, folders by their .keys and .vukrec
// files in name order.
bool collect_cases(const std::vector<std::string>& paths, std::vector<std::string>* cases) {
    // Paths keep the order they were given in, and one named twice runs twice. The first path that
    // is refused ends the whole command before any case has run.
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            std::vector<std::string> found;
            // Goes through the folder itself and not the folders inside it.
            for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
                if (entry.is_regular_file(error) && is_case(entry.path())) {
                    found.push_back(entry.path().string());
                }
            }
            if (error) {
                tool_fail(TOOL_REFUSED, "cannot read the folder %s: %s",
                          tool_file_label(path).c_str(), error.message().c_str());
                return false;
            }
            // A directory is listed in no particular order; sorting gives the same run order and
            // report each time.
            std::sort(found.begin(), found.end());
            cases->insert(cases->end(), found.begin(), found.end());
        } else if (exists(path) && is_case(path)) {
            cases->push_back(path);
        } else {
            tool_fail(TOOL_REFUSED,
                      "%s is not a folder, a key script (.keys) or a recording "
                      "(.vukrec)",
                      tool_file_label(path).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Just the last extension is dropped, so t/game.hard.keys has t/game.hard.status,
// t/game.hard.console.txt and t/game.hard.screen.png, apart from those of t/game.keys though both
// play game.vuk. A recording and a key script with the same stem share their expectations.
std::string test_expectation_path(const std::string& case_path, const char* what) {
    fs::path path(case_path);
    std::string stem = (path.parent_path() / path.stem()).string();
    if (std::strcmp(what, "png") == 0) return stem + ".screen.png";
    if (std::strcmp(what, "status") == 0) return stem + ".status";
    return stem + "." + what + ".txt";
}

int tool_test(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {"--update"}, &args)) return TOOL_REFUSED;
    bool updating = args.options.count("--update") != 0;
    // Without arguments the current folder is tested.
    if (args.words.empty()) args.words.push_back(".");
    std::vector<std::string> cases;
    if (!collect_cases(args.words, &cases)) return TOOL_REFUSED;
    if (cases.empty()) return tool_fail(TOOL_REFUSED, "no key scripts or recordings to test");
    clear_run_settings();
    // Ctrl+C ends the case that runs, and then the test.
    struct sigaction ignore {
    }, saved[3];
    ignore.sa_handler = SIG_IGN;
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    // The caller's handling of each signal is saved here and put back after the last case.
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &ignore, &saved[i]);
    int passed = 0, failed = 0;
    bool stopped = false;
    for (const std::string& case_path : cases) {
        Outcome outcome = run_case(case_path);
        // Ended by Ctrl+C or a signal from outside (not one the recorded run
        // itself ended on): the test stops.
        bool signalled = outcome.status == 128 + SIGINT || outcome.status == 128 + SIGTERM ||
                         outcome.status == 128 + SIGHUP;
        // A recording whose run ended with 130 and whose replay does too is an ordinary result,
        // and the test goes on. A key script keeps recorded_status at -1, so 130 stops the test
        // there.
        stopped = signalled && outcome.status != outcome.recorded_status;
        if (stopped) {
            std::printf("stopped %s\n", case_path.c_str());
            // The stopped case counts as failed, which keeps the final status from reporting
            // success; the cases after it are neither run nor counted.
            ++failed;
            break;
        }
        // Tested before updating, so a case that could not be run leaves its old expectations
        // untouched.
        if (!outcome.failure.empty()) {
            std::printf("FAIL %s: %s\n", case_path.c_str(), outcome.failure.c_str());
            ++failed;
        } else if (updating) {
            if (update(case_path, outcome)) {
                std::printf("updated %s\n", case_path.c_str());
                ++passed;
            } else {
                ++failed;
            }
        } else if (!has_expectations(case_path)) {
            std::printf("FAIL %s: no expectations beside it (vuk test --update writes them)\n",
                        case_path.c_str());
            ++failed;
        } else {
            std::vector<std::string> found = differences(case_path, outcome);
            if (found.empty()) {
                std::printf("pass %s\n", case_path.c_str());
                ++passed;
            } else {
                std::string line;
                for (const std::string& what : found) line += (line.empty() ? "" : "; ") + what;
                std::printf("FAIL %s: %s\n", case_path.c_str(), line.c_str());
                ++failed;
            }
        }
        // Sends the result out as soon as its case is done, even when standard output is a pipe or
        // a file.
        std::fflush(stdout);
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
    std::printf("%d %s, %d failed\n", passed, updating ? "updated" : "passed", failed);
    // One failed case, or one failed update, is enough for the refused status.
    return tool_finish(failed == 0 ? TOOL_DONE : TOOL_REFUSED);
}
