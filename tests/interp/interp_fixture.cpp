/*
 * Runs one program text per call in the test process and gathers what it left behind. Hooks feed
 * key presses, time and limits to the interpreter, a new zone store receives the source, and the
 * steps from tokenizing to running follow. A run ends by plain return, by ProgramExit or by the
 * private CutOff, and the result is copied from the stub and the zones. The hooks capture nothing,
 * so the current stub, options and counters are file-level variables, and one run must finish
 * before the next starts.
 */
#include "tests/interp/interp_fixture.h"

#include <algorithm>
#include <cstring>

#include "interp/exec.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/zone_fixture.h"

namespace {

constexpr uint32_t area_start = 0x10000;
constexpr uint32_t area_limit = 0x3FFFF;
constexpr const char* source_zone = "PROG";
constexpr const char* save_zone = "~PROG";
// Less the zone overhead this leaves 99 bytes, 33 slots of 3.
constexpr int save_zone_size = 123;

struct CutOff {};

MachineStub* active_stub = nullptr;
const InterpOptions* active_options = nullptr;
uint32_t safe_points = 0;
uint32_t statements_in_bulk = 0;

// The zone is looked up again after its creation to get the descriptor that leads to its data;
// false means that one of the two steps failed.
bool zone_create_with(const char* name, const std::string& data) {
    uint32_t size = static_cast<uint32_t>(data.size()) + zone_overhead_type1;
    if (zone_change(1, name, static_cast<uint16_t>(size), ZONE_CREATE) != 0) return false;
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return false;
    std::memcpy(zone_data(desc), data.data(), data.size());
    return true;
}

std::string zone_contents(const char* name) {
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return "";
    return std::string(reinterpret_cast<const char*>(zone_data(desc)), desc.data_length);
}

// Null when the zone does not exist, which run_vuk also uses to test for a zone left over.
uint8_t* zone_start(const char* name) {
    ZoneDesc desc;
    return zone_find(1, name, &desc) < 0 ? nullptr : zone_data(desc);
}

void install_hooks(MachineStub& stub, const InterpOptions& options) {
    active_stub = &stub;
    active_options = &options;
    safe_points = 0;
    machine.console_write = [](const char* text) {
        active_stub->console += text;
        // The report's prompt: decline the tag.
        if (std::strstr(text, "Y(F1)/N(F6)") != nullptr) active_stub->held.insert({10, 1});
        // A prompt is recognised only when one write holds its whole text; the key then stays
        // held.
        if (std::strstr(text, "[ESC]") != nullptr) active_stub->held.insert({7, 3});
    };
    machine.safe_point = [](SafePoint kind) {
        ++active_stub->safe_points[kind];
        // Exactly safe_point_limit points may pass; the next one throws through the running
        // program to run_vuk.
        if (++safe_points > active_options->safe_point_limit) throw CutOff{};
        if (active_options->ticks) machine_tick();
    };
    machine.time_of_day = [] { return static_cast<uint32_t>(active_options->seed); };
    statements_in_bulk = 0;
    // Cleared first, so that a run without a budget does not inherit the hooks of an earlier one.
    machine.statement_budget = nullptr;
    machine.statements_passed = nullptr;
    if (options.budget != 0) {
        // Every safe point of a run with ticks has work to do.
        machine.statement_budget = []() -> uint32_t {
            if (active_options->ticks) return 0;
            // While the counts passed back stay within the budget, safe_points cannot exceed the
            // limit and this unsigned difference cannot wrap.
            uint32_t room = active_options->safe_point_limit - safe_points;
            return std::min(room, active_options->budget);
        };
        machine.statements_passed = [](uint32_t count) {
            active_stub->safe_points[SAFE_POINT_STATEMENT] += static_cast<int>(count);
            safe_points += count;
            statements_in_bulk += count;
        };
    }
}

void load(const std::string& body, const InterpOptions& options) {
    std::string source = "VUK:\n" + body;
    heap_reset();
    display_reset();
    zone_fixture_format(area_start, area_limit);
    std::string save = options.save_data;
    // Shorter data is padded with zeros and longer data is cut.
    save.resize(save_zone_size - zone_overhead_type1, '\0');
    zone_create_with(save_zone, save);
    zone_create_with(source_zone, source);
    zone_create_with(temporary_zone_name, std::string(source.size(), '\0'));
    std::strncpy(source_name, source_zone, sizeof source_name - 1);
    // Addresses are taken after the last zone is created, so a creation that moves zones cannot
    // leave them stale.
    token_image = zone_start(temporary_zone_name);
    source_text = zone_start(source_zone);
    source_length = static_cast<uint16_t>(source.size());
    save_area = zone_start(save_zone);
    token_length = 0;
}

std::string line_after(const std::string& text, const std::string& start) {
    size_t at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

InterpResult run_vuk(MachineStub& stub, const std::string& body, const InterpOptions& options) {
    install_hooks(stub, options);
    load(body, options);
    InterpResult result;
    try {
        system_interrupts_enable(0);
        grey_mode(1);
        tick_hook_install();
        screen_clear();
        screen_show();
        tokenize(source_length, &token_length);
        index_functions(token_length);
        run_program();
    } catch (const ProgramExit&) {
        result.reported = true;
    } catch (const CutOff&) {
        // The throw skipped whatever the program does at its end, so the set-up above is undone
        // here.
        result.cut_off = true;
        grey_mode(0);
        system_interrupts_enable(1);
        tick_hook_remove();
    }
    result.console = stub.console;
    result.error = line_after(result.console, "ERROR");
    if (result.reported) result.source_line = result.console.substr(0, result.console.find('\n'));
    result.temporary_zone_left = zone_start(temporary_zone_name) != nullptr;
    result.save_data = zone_contents(save_zone);
    result.statements_in_bulk = statements_in_bulk;
    // The stub may be a local of the overload below, so the pointer must not outlast the call.
    active_stub = nullptr;
    return result;
}

InterpResult run_vuk(const std::string& body, const InterpOptions& options) {
    MachineStub stub;
    return run_vuk(stub, body, options);
}

int display_level(int x, int y) {
    int i = plane_index(x, y);
    uint8_t bit = plane_bit(x);
    auto on = [&](int plane) { return (display_planes[plane][i] & bit) != 0 ? 1 : 0; };
    // Planes 0 and 2 weigh 1 and plane 1 weighs 2, so three set bits give 4, and different planes
    // can give the same level.
    return on(0) + 2 * on(1) + on(2);
}

std::string display_text() {
    std::string text;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) text += static_cast<char>('0' + display_level(x, y));
        text += '\n';
    }
    return text;
}

int16_t slot_value(const std::string& save_data, int k) {
    auto byte = [&](int i) { return static_cast<uint8_t>(save_data.at(3 * k + i)); };
    // Bytes 1, 0, 5 give -5; at() throws if the data is too short for slot k.
    uint16_t magnitude = static_cast<uint16_t>(byte(1) << 8 | byte(2));
    return static_cast<int16_t>(byte(0) != 0 ? -magnitude : magnitude);
}
