// state_probe PROGRAM [ARG...]: whether a program start finds the system's
// state as a fresh process has it, whatever ran before in the process.
//
// Runs one of the system's programs in this process, as the host would
// headless (a virtual clock with its ticks, the key script of $VUK_KEYS, a
// time limit of $VUK_TIMEOUT_MS), on a fresh zone store that holds the
// examples, and follows every start of another of the system's programs
// from drive L in the same process, as the host does. Whenever a program
// has ended (it started the next, exited or ran out of time) the program
// table's reset runs, and then every byte of the executable's writable data
// (its .data and .bss: every static of every library linked in) is compared
// with a copy taken when the probe began, but machine RAM and the hooks,
// which the host keeps. So a static that a program changes and the reset
// forgets is found without anyone having listed it.
//
// Prints "fresh after N programs" and exits 0, or names what differs (by
// its symbol, through nm) and exits 1; 2 on wrong use, 77 in an unoptimised
// build, which cannot be compared (below). --skip LIBRARY
// leaves that library's reset out (platform, lang, interp or spredit), to
// show that the comparison finds what a forgotten reset leaves.
//
// The probe keeps its own state on the heap, so the comparison sees only
// the libraries'.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/clock/clock.h"
#include "host/input/key_script.h"
#include "interp/exec.h"
#include "lang/reset.h"
#include "platform/machine.h"
#include "platform/reset.h"
#include "platform/zone.h"
#include "programs/system_programs.h"
#include "spredit/editor.h"
#include "tests/support/zone_fixture.h"

// The bounds of the executable's writable data, from the linker and the C
// library's start files.
extern "C" char __data_start[];
extern "C" char _end[];

namespace {

struct ProgramStart {
    const SystemProgram* program = nullptr;
    std::vector<std::string> words;
};
struct ProgramEnd {};

struct Probe {
    KeyScript script;
    KeyPlayer player;
    uint64_t clock_us = 0;
    uint64_t next_tick_us = tick_period_us;
    uint64_t limit_us = 0;
    std::string skip;
    std::vector<char> fresh;  // the writable data as the probe began
    int programs = 0;
};

Probe* probe = nullptr;

uint64_t statements_before_tick() {
    if (probe->clock_us >= probe->next_tick_us) return 0;
    return (probe->next_tick_us - probe->clock_us - 1) / virtual_statement_us;
}

void pass_time(uint64_t us) {
    probe->clock_us += us;
    if (probe->clock_us > probe->limit_us) throw ProgramEnd{};
    if (probe->clock_us >= probe->next_tick_us && !machine_in_tick()) {
        probe->next_tick_us += tick_period_us;
        machine_tick();
    }
}

void fill_hooks() {
    machine = {};
    machine.key_held = [](int row, int column) {
        return key_player_test(&probe->player, row, column, probe->clock_us);
    };
    machine.key_any_held = [] { return key_player_any_held(&probe->player, probe->clock_us); };
    machine.safe_point = [](SafePoint kind) {
        pass_time(kind == SAFE_POINT_KEY_TEST ? virtual_key_test_us
                  : kind == SAFE_POINT_DELAY  ? virtual_delay_us
                                              : virtual_statement_us);
    };
    machine.statement_budget = [] { return static_cast<uint32_t>(statements_before_tick()); };
    machine.statements_passed = [](uint32_t count) { pass_time(count * virtual_statement_us); };
    // Drive L holds the system's programs, by the name the host finds them
    // by ("L:\VUKRUN.EXE": vukrun); no other drive holds anything.
    machine.exec = [](const char* const* argv) {
        std::string word = argv[0];
        if (word.rfind("L:\\", 0) != 0) return;
        std::string name = word.substr(3);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
            name.resize(name.size() - 4);
        const SystemProgram* program = program_table_find(system_program_table, name.c_str());
        if (program == nullptr) return;
        ProgramStart start{program, {}};
        for (const char* const* at = argv; *at != nullptr; ++at) start.words.push_back(*at);
        throw start;
    };
    machine.exit = [](int) { throw ProgramEnd{}; };
}

void reset_state() {
    if (probe->skip.empty()) {
        system_program_table.reset_state();
        return;
    }
    if (probe->skip != "platform") platform_state_reset();
    if (probe->skip != "lang") lang_state_reset();
    if (probe->skip != "interp") interp_state_reset();
    if (probe->skip != "spredit") spredit_state_reset();
}

// Byte `i` of the writable data. The data holds the padding between the
// statics too, which AddressSanitizer forbids to touch: this read is not
// watched.
__attribute__((no_sanitize_address)) char data_byte(size_t i) {
    return static_cast<const volatile char*>(__data_start)[i];
}

// A byte range that the host keeps as it is from one program to the next.
struct Kept {
    const char* start;
    size_t bytes;
};

struct Symbol {
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::string name;
    std::string file;  // where it is defined, from the debug information
};

// Statics that the next program may find as the last one left them: each is
// written before it is read in every run, or stands for what a fresh
// process makes of it at its first use. Any other static that differs is
// state that a reset forgets.
struct Scratch {
    const char* name;
    const char* file;
};
constexpr Scratch scratch_statics[] = {
    // The origin of each token, written by the tokenizer before it is read.
    {"token_origin", "lang/diagnostic.cpp"},
    // heap_reset prepares the arena at once, a fresh process at its first
    // use: the same blocks either way.
    {"(anonymous namespace)::arena", "lang/heap.cpp"},
    {"(anonymous namespace)::arena_ready", "lang/heap.cpp"},
    // The decoded form, made anew at the start of every run (decoded_reset).
    {"(anonymous namespace)::ops", "interp/decoded.cpp"},
    {"(anonymous namespace)::op_at", "interp/decoded.cpp"},
    {"(anonymous namespace)::op_count", "interp/decoded.cpp"},
    {"(anonymous namespace)::body_op", "interp/decoded.cpp"},
    {"(anonymous namespace)::call_op", "interp/decoded.cpp"},
    {"(anonymous namespace)::terms", "interp/decoded.cpp"},
    {"(anonymous namespace)::term_count", "interp/decoded.cpp"},
    {"(anonymous namespace)::scratch", "interp/decoded.cpp"},
    {"(anonymous namespace)::scratch_count", "interp/decoded.cpp"},
    // The zones a change moves, filled before they are read.
    {"(anonymous namespace)::work_list", "platform/zone_change.cpp"},
    // Read again from RAM while paragraph_known is false.
    {"(anonymous namespace)::paragraph", "platform/zone_directory.cpp"},
    // The program list, built anew at every start of the shell.
    {"shell_run(ShellBuild const&)::list", "shell/menu.cpp"},
};

bool is_scratch(const Symbol& symbol) {
    for (const Scratch& entry : scratch_statics) {
        // Where nm finds no file (clang's debug information), the name alone.
        std::string file = std::string("/") + entry.file + ":";
        bool in_file = symbol.file.empty() || symbol.file.find(file) != std::string::npos;
        if (symbol.name == entry.name && in_file) return true;
    }
    return false;
}

// The data symbols of the executable, by nm, moved to where they lie (nm
// gives addresses before relocation: machine_ram's gives the shift).
std::vector<Symbol> data_symbols() {
    std::string command = "nm -C -S -l --defined-only /proc/" + std::to_string(getpid()) + "/exe";
    FILE* nm = popen(command.c_str(), "r");
    std::vector<Symbol> symbols;
    if (nm == nullptr) return symbols;
    uintptr_t ram_at = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        if (!(fields >> address >> size >> type)) continue;
        std::getline(fields >> std::ws, name);
        if (name.empty() || std::strchr("bBdD", type[0]) == nullptr) continue;
        std::string file;
        size_t tab = name.find('\t');
        if (tab != std::string::npos) {
            file = name.substr(tab + 1);
            name.resize(tab);
        }
        if (!file.empty() && file.back() == '\n') file.pop_back();
        uintptr_t start = std::stoull(address, nullptr, 16);
        symbols.push_back({start, start + std::stoull(size, nullptr, 16), name, file});
        if (name == "machine_ram") ram_at = start;
    }
    pclose(nm);
    uintptr_t shift = reinterpret_cast<uintptr_t>(machine_ram) - ram_at;
    for (Symbol& symbol : symbols) {
        symbol.start += shift;
        symbol.end += shift;
    }
    return symbols;
}

// Compares the writable data with the fresh copy; false after naming each
// symbol that differs.
bool still_fresh(const char* after) {
    const Kept kept[] = {
        {reinterpret_cast<const char*>(machine_ram), sizeof machine_ram},
        {reinterpret_cast<const char*>(&machine), sizeof machine},
        {reinterpret_cast<const char*>(&probe), sizeof probe},
    };
    size_t bytes = static_cast<size_t>(_end - __data_start);
    std::vector<size_t> changed;
    for (size_t i = 0; i < bytes; ++i) {
        const char* at = __data_start + i;
        bool skipped = false;
        for (const Kept& range : kept)
            skipped |= at >= range.start && at < range.start + range.bytes;
        if (!skipped && data_byte(i) != probe->fresh[i]) changed.push_back(i);
    }
    if (changed.empty()) return true;
    std::vector<Symbol> symbols = data_symbols();
    std::string last;
    bool fresh = true;
    for (size_t i : changed) {
        auto at = reinterpret_cast<uintptr_t>(__data_start + i);
        const Symbol* found = nullptr;
        for (const Symbol& symbol : symbols) {
            if (at >= symbol.start && at < symbol.end) found = &symbol;
        }
        if (found != nullptr && is_scratch(*found)) continue;
        std::string name = found != nullptr ? found->name + " (" + found->file + ")"
                                            : "offset " + std::to_string(i);
        if (name != last) std::printf("not fresh after %s: %s\n", after, name.c_str());
        last = name;
        fresh = false;
    }
    return fresh;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example programs in zones named as `vuk import-examples` names them.
void store_examples() {
    zone_fixture_format(0x10000, 0xF0000);
    const char* names[] = {"BOUNCE", "COUNTER", "DICE",    "DRAW", "GAME",
                           "HELLO",  "KEYS",    "KEYTEST", "LIFE", "SCROLLER"};
    for (const char* name : names) {
        std::string base = name;
        for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string text = read_file(std::string(VUK_SOURCE_DIR) + "/examples/" + base + ".vuk");
        for (char& c : text) {
            if (c == '\n') c = '\r';
        }
        auto size = static_cast<uint16_t>(text.size() + zone_overhead_type1);
        ZoneDesc desc;
        if (zone_change(zone_type_text, name, size, ZONE_CREATE) != 0 ||
            zone_find(zone_type_text, name, &desc) < 0) {
            std::fprintf(stderr, "state_probe: cannot store %s\n", name);
            std::exit(2);
        }
        zone_write(&desc, reinterpret_cast<const uint8_t*>(text.data()), 0,
                   static_cast<uint16_t>(text.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifndef __OPTIMIZE__
    // Unoptimised, a reset that assigns a struct from a temporary copies the
    // temporary's padding, whatever it held: bytes no one reads, but the
    // comparison would take them for state.
    std::printf("an unoptimised build: its resets leave padding that cannot be compared\n");
    return 77;
#endif
    probe = new Probe;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--skip") == 0) {
        probe->skip = argv[2];
        first = 3;
    }
    const SystemProgram* program =
        argc > first ? program_table_find(system_program_table, argv[first]) : nullptr;
    if (program == nullptr) {
        std::fprintf(stderr, "usage: state_probe [--skip LIBRARY] PROGRAM [ARG...]\n");
        return 2;
    }
    const char* keys = std::getenv("VUK_KEYS");
    std::string error;
    if (keys != nullptr && !key_script_load(keys, &probe->script, &error)) {
        std::fprintf(stderr, "state_probe: %s\n", error.c_str());
        return 2;
    }
    const char* timeout = std::getenv("VUK_TIMEOUT_MS");
    probe->limit_us = (timeout != nullptr ? std::strtoull(timeout, nullptr, 10) : 20000) * 1000;
    // The key player's own first use is not the libraries' business.
    key_player_start(&probe->player, &probe->script, 0);
    probe->fresh.resize(static_cast<size_t>(_end - __data_start));
    for (size_t i = 0; i < probe->fresh.size(); ++i) probe->fresh[i] = data_byte(i);

    store_examples();
    std::vector<std::string> words(argv + first, argv + argc);
    bool fresh = true;
    for (bool more = true; more;) {
        std::vector<char*> args;
        for (std::string& word : words) args.push_back(word.data());
        args.push_back(nullptr);
        std::string name = program->name;
        fill_hooks();
        try {
            program->entry(static_cast<int>(words.size()), args.data());
            more = false;
        } catch (ProgramStart& start) {
            program = start.program;
            words = start.words;
        } catch (ProgramEnd&) {
            more = false;
        }
        reset_state();
        ++probe->programs;
        fresh &= still_fresh(name.c_str());
    }
    if (!fresh) return 1;
    std::printf("fresh after %d programs\n", probe->programs);
    return 0;
}
