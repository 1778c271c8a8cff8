/*
 * Sets up and runs the language front end inside a test process. front_end_load builds the store,
 * creates the source and image zones and points the global working values into them;
 * front_end_tokenize then works on that state and turns success or ProgramExit into a FrontEndRun.
 * After a successful run the globals and the store stay in place, so a test can inspect them until
 * the next load.
 */
#include "tests/lang/lang_fixture.h"

#include <cstring>

#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/zone_fixture.h"

namespace {
constexpr uint32_t area_start = 0x10000;

std::string* diagnostic_sink = nullptr;
}  // namespace

void test_store_format(uint32_t area_bytes) {
    zone_fixture_format(area_start, area_start + area_bytes);
}

bool test_zone_create(const char* name, const std::string& data) {
    uint32_t size = static_cast<uint32_t>(data.size()) + zone_overhead_type1;
    // The limit is tested before the cast, since 65536 would wrap to 0 in 16 bits.
    if (size > 65535 || zone_change(1, name, static_cast<uint16_t>(size), ZONE_CREATE) != 0) {
        return false;
    }
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return false;
    std::memcpy(zone_data(desc), data.data(), data.size());
    return true;
}

bool test_zone_exists(const char* name) {
    ZoneDesc desc;
    return zone_find(1, name, &desc) >= 0;
}

std::string test_zone_data(const char* name) {
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return "";
    return std::string(reinterpret_cast<const char*>(zone_data(desc)), desc.data_length);
}

void front_end_load(const std::string& source, uint32_t spare) {
    heap_reset();
    uint32_t zone_bytes = static_cast<uint32_t>(source.size()) + zone_overhead_type1;
    // Room for two equal zones plus the spare: a 27-byte source with 24 bytes of overhead needs 2
    // * 51 = 102 bytes.
    test_store_format(2 * zone_bytes + spare);
    test_zone_create(test_source_zone, source);
    test_zone_create(temporary_zone_name, std::string(source.size(), '\0'));
    std::strncpy(source_name, test_source_zone, sizeof source_name - 1);
    ZoneDesc desc;
    zone_find(1, temporary_zone_name, &desc);
    token_image = zone_data(desc);
    zone_find(1, test_source_zone, &desc);
    source_text = zone_data(desc);
    source_length = desc.data_length;
    token_length = 0;
}

FrontEndRun front_end_tokenize(MachineStub& stub) {
    FrontEndRun run;
    std::string diagnostic;
    diagnostic_sink = &diagnostic;
    // The first line of the diagnostic, the one in the compiler form.
    machine.diagnostic = [](const char* line) {
        if (diagnostic_sink->empty()) *diagnostic_sink = line;
    };
    try {
        tokenize(source_length, &token_length);
        index_functions(token_length);
        // Copied because the image lies in the temporary zone, which the next load replaces.
        run.image.assign(token_image, token_image + token_length);
    } catch (const ProgramExit& exit) {
        run.ended = true;
        run.status = exit.status;
    }
    run.console = stub.console;
    run.diagnostic = diagnostic;
    size_t at = run.console.find("ERROR");
    if (at != std::string::npos) {
        // Without a newline, npos - at is a huge count, which substr cuts at the end of the text.
        run.error = run.console.substr(at, run.console.find('\n', at) - at);
    }
    return run;
}

FrontEndRun tokenize_source(const std::string& source) {
    MachineStub stub;
    stub.held = {{10, 1}};  // F6: no tag
    front_end_load(source);
    return front_end_tokenize(stub);
}

std::string bytes_text(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += std::to_string(b) + " ";
    return text;
}
