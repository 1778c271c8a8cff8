/*
 * Tokenizes a program in a forked child and brings the outcome back through a pipe and the exit
 * status. The child formats a RAM image, stores the source in a zone, tokenizes it and may run a
 * listing; an error leaves through the machine.exit hook, which sends the diagnostic first. The
 * parent reads the pipe to its end, then collects the status: 0 is clean, 1 is a reported error, 2
 * is a text that does not fit and 3 is a listing that could not be written.
 */
#include "tools/front_end_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/image/ram_image.h"
#include "lang/error_report.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tools/tool.h"

namespace {

constexpr const char* check_zone = "CHECK";
// The child's status when the listing could not be written.
constexpr int listing_failed_status = 3;

// Set only in the child, after the fork, so the parent's copies stay untouched from one check to
// the next.
int result_fd = -1;
std::string diagnostic_lines;

// A pipe may take only part of the data, so the rest is sent in further rounds. Failure is silent
// here; the parent notices it when the reply is shorter than a DiagnosticRecord.
void write_all(const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(result_fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
        size -= static_cast<size_t>(n);
    }
}

// The report's prompt is answered with F6 (no tag), its console text is
// left out, and its exit hands the error to the parent. A listing that
// standard output could not take is said here, once.
[[noreturn]] void child_exit(int status) {
    if (status == 0 && tool_finish(TOOL_DONE) != TOOL_DONE) {
        std::fflush(nullptr);
        _exit(listing_failed_status);
    }
    std::fflush(nullptr);
    if (status != 0) {
        // The fixed-size record goes first so that the parent can split the reply at
        // sizeof(DiagnosticRecord). Raw bytes will do, as both processes run the same program.
        write_all(&diagnostic_last, sizeof diagnostic_last);
        write_all(diagnostic_lines.data(), diagnostic_lines.size());
    }
    _exit(status);
}

void child_hooks() {
    machine = {};
    machine.key_held = [](int row, int column) {
        return row == KEY_F6.row && column == KEY_F6.column;
    };
    machine.diagnostic = [](const char* line) { diagnostic_lines += std::string(line) + "\n"; };
    machine.exit = child_exit;
}

bool zone_make(const char* name, const std::string& data) {
    uint32_t size = static_cast<uint32_t>(data.size()) + zone_overhead_type1;
    // Tested before the cast to 16 bits, where a total of 65546 would wrap to 10 and make a zone
    // far too small for the copy below.
    if (size > 65535 ||
        zone_change(zone_type_text, name, static_cast<uint16_t>(size), ZONE_CREATE) != 0) {
        return false;
    }
    ZoneDesc desc;
    if (zone_find(zone_type_text, name, &desc) < 0) return false;
    std::memcpy(zone_data(desc), data.data(), data.size());
    return true;
}

[[noreturn]] void child_main(const std::string& source, const std::string& file, int lines_added,
                             void (*listing)(int)) {
    child_hooks();
    // Must stay the status that front_end_check takes for a reported error.
    error_exit_status = 1;
    ram_image_format();
    if (!zone_make(check_zone, source) ||
        !zone_make(temporary_zone_name, std::string(source.size(), '\0'))) {
        std::fprintf(stderr, "vuk: %s does not fit into a zone\n", file.c_str());
        std::fflush(nullptr);
        _exit(2);
    }
    std::snprintf(source_name, sizeof source_name, "%s", check_zone);
    // Both zones are made before either address is taken, so no zone change comes between taking a
    // pointer and using it.
    ZoneDesc desc;
    zone_find(zone_type_text, temporary_zone_name, &desc);
    token_image = zone_data(desc);
    zone_find(zone_type_text, check_zone, &desc);
    source_text = zone_data(desc);
    source_length = desc.data_length;
    diagnostic_source_set(file.c_str(), lines_added);
    tokenize(source_length, &token_length);
    index_functions(token_length);
    // As the run would find it when it starts (a MAIN named only inside a
    // string literal has no body).
    if (functions[main_function].body_start == 0) {
        report_error_at(0, "", "There is no MAIN function!");
    }
    if (listing != nullptr) listing(lines_added);
    child_exit(0);
}

}  // namespace

FrontEndCheck front_end_check(const std::string& source, const std::string& file, int lines_added,
                              void (*listing)(int)) {
    FrontEndCheck check;
    int fds[2];
    if (pipe(fds) != 0) return check;
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        result_fd = fds[1];
        child_main(source, file, lines_added, listing);
    }
    // While the parent held this end open, its read loop would never see the end of the pipe.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return check;
    }
    std::string reply;
    char buffer[4096];
    // Emptying the pipe comes before waitpid: a child blocked on a full pipe would never exit, and
    // both would wait for ever.
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0 || !WIFEXITED(status)) return check;
    int code = WEXITSTATUS(status);
    if (code == listing_failed_status) {
        check.done = true;
        check.output_failed = true;
        return check;
    }
    bool reported = reply.size() >= sizeof(DiagnosticRecord);
    // Status 1 without a complete record does not count as done, nor does status 2.
    check.done = code == 0 || (code == 1 && reported);
    check.clean = code == 0;
    if (code == 1 && reported) {
        std::memcpy(&check.error, reply.data(), sizeof(DiagnosticRecord));
        check.diagnostic = reply.substr(sizeof(DiagnosticRecord));
    }
    return check;
}
