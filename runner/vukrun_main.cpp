// vukrun ZONE [RETURN-PROGRAM]
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/host.h"
#include "lang/diagnostic.h"
#include "platform/machine.h"
#include "runner/vukrun.h"

namespace {

// The desktop's settings for an error report. VUK_ERROR_STATUS=1: the
// report ends the process with ERROR_EXIT_STATUS_STRICT instead of 0.
// VUK_SOURCE=ZONE:LINES:FILE (set by `vuk run`): the diagnostic of an error
// in ZONE names FILE and leaves out the LINES lines put in front of its
// text. It is taken out of the environment, so that no program started
// later takes it for its own zone.
void read_error_settings(const char* zone) {
    const char* strict = std::getenv("VUK_ERROR_STATUS");
    if (strict != nullptr && std::strcmp(strict, "1") == 0) {
        error_exit_status = ERROR_EXIT_STATUS_STRICT;
    }
    const char* source = std::getenv("VUK_SOURCE");
    if (source == nullptr) return;
    std::string value = source;
    unsetenv("VUK_SOURCE");
    size_t zone_end = value.find(':');
    size_t lines_end = zone_end == std::string::npos ? zone_end : value.find(':', zone_end + 1);
    if (lines_end == std::string::npos) return;
    std::string named = value.substr(0, zone_end);
    if (named.empty() || std::strncmp(named.c_str(), zone, 8) != 0 || named.size() > 8) return;
    int lines = std::atoi(value.substr(zone_end + 1, lines_end - zone_end - 1).c_str());
    diagnostic_source_set(value.c_str() + lines_end + 1, lines);
}

}  // namespace

int main(int argc, char** argv) {
    host_start("vukrun", argc, argv);
    read_error_settings(argc >= 2 ? argv[1] : "");
    vukrun(argc, argv);
    machine_exit(0);
}
