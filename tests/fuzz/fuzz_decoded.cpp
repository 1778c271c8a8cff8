// The decoded form against the byte loop: every program runs both ways in
// this one process, under a small headless host of its own (a virtual
// clock, ticks, a time limit, keys that come and go with time and with the
// number of key tests), and the two runs must end alike: how they ended,
// the console text and the diagnostics, every frame shown and the time it
// was shown at, the final machine RAM (zone store and system bytes), the
// display planes, the variables, the position and the virtual clock.
//
// An input is a program: raw source text, or, when its first byte is odd,
// the choices of a generator that writes programs of loops, conditions,
// calls and the commands around them. Each input runs once with a long time
// limit, then again cut by time limits taken between its start and its end,
// each with its own keys, so the cut falls on every kind of statement.
//
// The source text and the token image are heap buffers of exactly their
// size, so AddressSanitizer sees any read past them, and everything of
// machine_ram outside the zone store is checked against its guard pattern.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock/clock.h"
#include "interp/exec.h"
#include "interp/vars.h"
#include "lang/heap.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/fuzz/fuzz_runner.h"
#include "tests/fuzz/fuzz_store.h"

namespace {

constexpr uint64_t long_limit_us = 400000;  // 20,000 statements at most
constexpr int cut_runs = 3;
constexpr int key_window_count = 4;

enum Ending : int { ENDED = 0, EXITED = 1, TIME_LIMIT = 2 };

struct KeyWindow {
    uint64_t from_us = 0;
    uint64_t to_us = 0;
    uint32_t from_test = 0;  // and held for these key tests
    uint32_t to_test = 0;
    int row = 0;
    int column = 0;
};

struct Config {
    uint64_t limit_us = long_limit_us;
    uint32_t seed = 0;
    bool decline_with_f6 = true;  // F6 held throughout (answers the report)
    KeyWindow keys[key_window_count];
};

// What a run leaves behind; two runs of one program must leave the same.
struct Record {
    int ending = ENDED;
    int status = 0;
    std::string console;
    std::string diagnostics;
    uint64_t frames = 0;
    uint64_t frame_hash = 0;
    uint64_t clock_us = 0;
    uint64_t ram_hash = 0;
    uint64_t state_hash = 0;
    uint16_t pos = 0;
    uint16_t function = 0;
};

// The little host.
struct Host {
    const Config* config = nullptr;
    Record* record = nullptr;
    uint64_t clock_us = 0;
    uint64_t next_tick_us = 0;
    uint64_t next_event_us = 0;
    uint32_t key_tests = 0;
    bool limit_hit = false;
};

Host host;
std::jmp_buf program_end;

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xBF58476D1CE4E5B9ull;
}

uint64_t hash_bytes(uint64_t h, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

void schedule() {
    host.next_event_us = std::min(host.next_tick_us, host.config->limit_us + 1);
}

// As the headless host: the limit, then a due tick (never inside a tick).
// A limit reached inside a tick ends the run once the tick is over, so the
// tick's "in a tick" state is never left set.
void event() {
    if (host.clock_us > host.config->limit_us) {
        host.limit_hit = true;
        if (!machine_in_tick()) std::longjmp(program_end, 1 + TIME_LIMIT);
        return;
    }
    if (host.clock_us >= host.next_tick_us && !machine_in_tick()) {
        host.next_tick_us = tick_after_us(host.clock_us);
        schedule();
        machine_tick();
        if (host.limit_hit) std::longjmp(program_end, 1 + TIME_LIMIT);
    }
}

void safe_point(SafePoint kind) {
    static constexpr uint64_t cost_us[3] = {virtual_statement_us, virtual_key_test_us,
                                            virtual_delay_us};
    host.clock_us += cost_us[kind < 3 ? kind : 0];
    if (host.clock_us >= host.next_event_us) event();
}

uint32_t statement_budget() {
    return statements_before_us(host.clock_us, host.next_event_us);
}

void statements_passed(uint32_t count) {
    host.clock_us += virtual_statement_us * count;
    if (host.clock_us >= host.next_event_us) event();
}

bool key_window_held(const KeyWindow& w, int row, int column) {
    if (w.row != row || w.column != column) return false;
    bool by_time = host.clock_us >= w.from_us && host.clock_us < w.to_us;
    bool by_test = host.key_tests >= w.from_test && host.key_tests < w.to_test;
    return by_time || by_test;
}

bool key_held(int row, int column) {
    ++host.key_tests;
    if (host.config->decline_with_f6 && row == 10 && column == 1) return true;
    for (const KeyWindow& w : host.config->keys) {
        if (key_window_held(w, row, column)) return true;
    }
    return false;
}

bool key_any_held() {
    ++host.key_tests;
    if (host.config->decline_with_f6) return true;
    for (const KeyWindow& w : host.config->keys) {
        if (key_window_held(w, w.row, w.column)) return true;
    }
    return false;
}

void install_hooks(bool decoded) {
    machine = {};
    machine.key_held = key_held;
    machine.key_any_held = key_any_held;
    machine.safe_point = safe_point;
    if (decoded) {
        machine.statement_budget = statement_budget;
        machine.statements_passed = statements_passed;
    }
    machine.frame_shown = [] {
        Record& r = *host.record;
        ++r.frames;
        r.frame_hash =
            mix(hash_bytes(r.frame_hash, visible_planes, sizeof visible_planes), host.clock_us);
    };
    machine.console_write = [](const char* text) { host.record->console += text; };
    machine.diagnostic = [](const char* line) {
        host.record->diagnostics += line;
        host.record->diagnostics += '\n';
    };
    machine.time_of_day = [] { return host.config->seed; };
    machine.exit = [](int status) {
        host.record->status = status;
        std::longjmp(program_end, 1 + EXITED);
    };
}

Record run_once(const std::vector<uint8_t>& source, const Config& config, bool decoded) {
    Record record;
    host = {};
    host.config = &config;
    host.record = &record;
    host.next_tick_us = tick_after_us(0);
    schedule();
    install_hooks(decoded);
    machine_attention = 0;
    contrast_latch = 0;
    size_t size = source.size();
    uint32_t limit =
        fuzz_store::area_start + 2 * (static_cast<uint32_t>(size) + zone_overhead_type1) + 255;
    fuzz_store::format(limit);
    heap_reset();
    display_reset();
    if (!fuzz_store::zone_create("PROG", source.data(), size) ||
        !fuzz_store::zone_create(temporary_zone_name, nullptr, size)) {
        std::abort();
    }
    fuzz_runner::Buffers buffers;
    fuzz_runner::use(&buffers, source.data(), size);

    static volatile int stage;
    stage = 0;
    int jumped = setjmp(program_end);
    if (jumped == 0) {
        fuzz_runner::start_program();
        stage = 1;
    } else {
        record.ending = jumped - 1;
    }
    if (stage == 1) {
        fuzz_runner::cut_image(&buffers);
        stage = 2;
        jumped = setjmp(program_end);
        if (jumped == 0) {
            run_program();
            record.ending = ENDED;
        } else {
            record.ending = jumped - 1;
        }
    }
    grey_mode(0);
    system_interrupts_enable(1);
    tick_hook_remove();
    fuzz_store::check(limit);
    record.clock_us = host.clock_us;
    record.ram_hash = hash_bytes(0, machine_ram, fuzz_store::low_memory_end);
    record.ram_hash = hash_bytes(record.ram_hash, machine_ram + fuzz_store::area_start,
                                 limit + 1 - fuzz_store::area_start);
    record.ram_hash = hash_bytes(record.ram_hash, buffers.save.data(), buffers.save.size());
    uint64_t state = hash_bytes(0, display_planes, sizeof display_planes);
    state = hash_bytes(state, int_vars, sizeof int_vars);
    state = hash_bytes(state, string_vars, sizeof string_vars);
    state = hash_bytes(state, sprites, sizeof sprites);
    state = hash_bytes(state, functions, sizeof functions);
    state = mix(state, stop_flag);
    record.state_hash = mix(state, contrast_latch);
    record.pos = exec_pos;
    record.function = current_function;
    source_text = nullptr;
    token_image = nullptr;
    save_area = nullptr;
    return record;
}

[[noreturn]] void differ(const char* what, const Config& config, const Record& bytes,
                         const Record& decoded) {
    std::fprintf(stderr,
                 "decoded form differs from the byte loop: %s (limit %llu us)\n"
                 "  byte loop: ending %d clock %llu pos %u frames %llu\n"
                 "  decoded:   ending %d clock %llu pos %u frames %llu\n"
                 "  console (byte loop):\n%s\n  console (decoded):\n%s\n",
                 what, static_cast<unsigned long long>(config.limit_us), bytes.ending,
                 static_cast<unsigned long long>(bytes.clock_us), bytes.pos,
                 static_cast<unsigned long long>(bytes.frames), decoded.ending,
                 static_cast<unsigned long long>(decoded.clock_us), decoded.pos,
                 static_cast<unsigned long long>(decoded.frames), bytes.console.c_str(),
                 decoded.console.c_str());
    std::abort();
}

void compare(const Config& config, const Record& a, const Record& b) {
    if (a.ending != b.ending || a.status != b.status) differ("the ending", config, a, b);
    if (a.clock_us != b.clock_us) differ("the virtual clock", config, a, b);
    if (a.console != b.console) differ("the console text", config, a, b);
    if (a.diagnostics != b.diagnostics) differ("the diagnostics", config, a, b);
    if (a.frames != b.frames || a.frame_hash != b.frame_hash) differ("the frames", config, a, b);
    if (a.ram_hash != b.ram_hash) differ("the RAM image", config, a, b);
    if (a.state_hash != b.state_hash) differ("the variables or planes", config, a, b);
    if (a.pos != b.pos || a.function != b.function) differ("the position", config, a, b);
}

Record run_both(const std::vector<uint8_t>& source, const Config& config) {
    Record bytes = run_once(source, config, false);
    Record decoded = run_once(source, config, true);
    compare(config, bytes, decoded);
    return bytes;
}

// ---- the generator --------------------------------------------------------

struct Choices {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }
};

const char* const variables[] = {"%A", "%B", "%C", "%D", "%E"};
const char* const literals[] = {".0",    ".1",     ".2",      ".3",      ".7", ".10", ".-1", ".-7",
                                ".1000", ".32767", ".-32768", ".100000", ".5", ".16", ".64", ".-0"};
const char* const functions_named[] = {"MAIN", "FUNA", "FUNB", "FUNC"};

const char* const sprite_fields[] = {"^S.X", "^S.Y", "^S.DX", "^S.DY", "^S.VX", "^S.VY"};

std::string expression(Choices& c, int depth = 0);

// The subscripts decoded as single terms: %v, %v+.n, %v-.n and .n, with
// literals that put some of them outside @T.
std::string simple_subscript(Choices& c) {
    uint8_t k = c.next();
    std::string v = variables[(k >> 2) % 5];
    std::string n = literals[(k >> 4) % 16];
    switch (k % 4) {
        case 0:
            return v;
        case 1:
            return v + "+" + n;
        case 2:
            return v + "-" + n;
        default:
            return n;
    }
}

// Variables, literals, elements of @T (8 long; subscripts that may fall
// outside it, and nest), of @U (never made) and sprite fields.
std::string operand(Choices& c, int depth) {
    uint8_t k = c.next();
    switch (k % 16) {
        case 15:
            return "@T(" + std::string(variables[(k >> 4) % 5]) + "|.8)";
        case 14:
            return depth < 10 ? "@T(" + expression(c, depth + 1) + ")" : ".1";
        case 13:
            return k & 0x80 ? "@U(.0)" : sprite_fields[(k >> 4) % 6];
        case 12:
            return "@T(" + simple_subscript(c) + ")";
        default:
            break;
    }
    if (k & 1) return variables[(k >> 1) % 5];
    return literals[(k >> 1) % 16];
}

std::string expression(Choices& c, int depth) {
    std::string text = operand(c, depth);
    int terms = c.next() % 4;
    for (int i = 0; i < terms; ++i) {
        text += "+-*/|"[c.next() % 5];
        text += operand(c, depth);
    }
    return text;
}

std::string condition_list(Choices& c) {
    std::string text = c.next() % 8 == 0 ? "&" : "";
    int conditions = 1 + c.next() % 3;
    for (int i = 0; i < conditions; ++i) {
        if (i > 0) text += '&';
        text += expression(c);
        uint8_t k = c.next();
        text += k % 32 == 0 ? ' ' : "=!<>"[k % 4];
        text += expression(c);
    }
    return text;
}

// String assignments: joins of literals (up to and past the longest one
// read, with a 0 byte now and then), variables, strings (the destination
// among them) and the parts only the byte loop reads, up to past the
// longest string.
std::string text_part(Choices& c) {
    const uint8_t k = c.next();
    switch (k % 8) {
        case 0:
        case 1: {
            std::string text(static_cast<size_t>(c.next() % 52), 'a' + k % 26);
            if (!text.empty() && k >= 0xF0) text[c.next() % text.size()] = '\0';
            return "\"" + text + "\"";
        }
        case 2:
        case 3:
            return variables[(k >> 3) % 5];
        case 4:
        case 5:
            return (k >> 3) % 2 ? "$S" : "$Q";
        case 6:
            return "\"N\"";
        default:
            return (k >> 3) % 2 ? "@T(" + simple_subscript(c) + ")" : "^S.X";
    }
}

std::string string_assignment(Choices& c) {
    std::string text = c.next() % 2 ? "$S=" : "$Q=";
    const int parts = 1 + c.next() % 4;
    for (int i = 0; i < parts; ++i) text += (i > 0 ? "+" : "") + text_part(c);
    return text;
}

std::string line(Choices& c, int functions_count) {
    const char* v = variables[c.next() % 5];
    switch (c.next() % 20) {
        case 0:
        case 1:
        case 2:
            return std::string(v) + "=" + expression(c);
        case 3:
        case 4:
        case 5:
            return "#IIFF " + condition_list(c);
        case 6:
            return "#FGOB";
        case 7:
            return std::string("#FRUN ") + functions_named[c.next() % functions_count];
        case 8:
            return "#FEND";
        case 9:
            return c.next() % 4 == 0 ? "#HALT" : "";
        case 10:
            return "#WAIT " + expression(c);
        case 11:
            return "#GKEY " + std::string(literals[c.next() % 16]) + " " + v;
        case 12:
            return "#PIXL " + expression(c) + " " + expression(c) + " .3";
        case 13: {
            const uint8_t k = c.next();
            if (k % 4 == 0) return "#DRAW";
            if (k % 4 == 1) return "#CLRS";
            // Text anywhere (some of it off the planes) in every mode.
            return "#TEXT " + expression(c) + " " + expression(c) + " " + text_part(c) + " " +
                   (k & 0x80 ? expression(c) : std::string(literals[(k >> 2) % 16]));
        }
        case 14: {
            // Destinations: a subscript folded into @T, a lone variable,
            // an expression that may fall outside, an array never made.
            const uint8_t k = c.next();
            std::string to = "@T(" + expression(c) + "|.8)";
            if (k % 4 == 1) to = "@T(" + simple_subscript(c) + ")";
            if (k % 4 == 2) to = "@T(" + expression(c) + ")";
            if (k % 4 == 3) to = k & 0x80 ? "@U(.0)" : "@U(" + std::string(v) + ")";
            return to + "=" + expression(c);
        }
        case 15:
            return "#WRTE .0 " + expression(c);
        case 16:
            return std::string("#READ .0 ") + v;
        case 17:
            return string_assignment(c);
        case 18: {
            const uint8_t k = c.next();
            if (k % 4 == 0) return "#WKEY " + std::string(v);
            if (k % 4 == 1) return "#PAUS";
            // Now and then a field the decoded form must leave alone.
            static const char* const odd_fields[] = {"^S.DZ", "^S.V", "^S.Z", "^S.BMP"};
            if ((k >> 5) == 7) return std::string(odd_fields[(k >> 2) % 4]) + "=" + expression(c);
            return std::string(sprite_fields[(k >> 2) % 6]) + "=" + expression(c);
        }
        default: {
            // A line with one byte changed.
            std::string text = std::string(v) + "=" + expression(c);
            text[c.next() % text.size()] = static_cast<char>(c.next());
            return text;
        }
    }
}

std::vector<uint8_t> generate(Choices& c) {
    int functions_count = 1 + c.next() % 4;
    std::string text = "VUK:\n";
    for (int f = 0; f < functions_count; ++f) {
        text += std::string("#FNCT ") + functions_named[f] + "\n";
        if (f == 0) text += "#ARRY @T .8\n";
        int lines = 1 + c.next() % 10;
        for (int i = 0; i < lines && c.more(); ++i) text += line(c, functions_count) + "\n";
        if (c.next() % 8 != 0) text += "#FEND\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

Config config_for(uint64_t h, uint64_t limit_us) {
    static constexpr int key_rows[] = {0, 6, 5, 1, 10, 9, 4, 3};
    static constexpr int key_columns[] = {0, 1, 1, 2, 6, 5, 6, 3};
    Config config;
    config.limit_us = limit_us;
    config.seed = static_cast<uint32_t>(h >> 40);
    config.decline_with_f6 = (h & 0xF) != 0;
    for (KeyWindow& w : config.keys) {
        h = mix(h, 0x51);
        int key = static_cast<int>(h % 8);
        w.row = key_rows[key];
        w.column = key_columns[key];
        w.from_us = (h >> 8) % (limit_us + 1);
        w.to_us = w.from_us + (h >> 24) % 200000;
        w.from_test = static_cast<uint32_t>((h >> 32) % 400);
        w.to_test = w.from_test + static_cast<uint32_t>((h >> 48) % 4);
    }
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16384) return 0;
    std::vector<uint8_t> source;
    if (data[0] & 1) {
        Choices choices{data + 1, size - 1};
        source = generate(choices);
    } else {
        source.assign(data + 1, data + size);
    }
    if (source.empty() || source.size() > 65000) return 0;
    uint64_t h = hash_bytes(0xCBF29CE484222325ull, data, size);
    Record whole = run_both(source, config_for(h, long_limit_us));
    // Cut by time limits inside the run, each with its own keys.
    uint64_t end_us = whole.clock_us < long_limit_us ? whole.clock_us : long_limit_us;
    for (int k = 0; k < cut_runs && end_us > 0; ++k) {
        h = mix(h, static_cast<uint64_t>(k));
        run_both(source, config_for(h, h % (end_us + 1)));
    }
    return 0;
}
