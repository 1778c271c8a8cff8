#include "debug/debugger.h"

#include <cstring>

#include "debug/debug_value.h"
#include "host/core/host.h"
#include "interp/exec.h"
#include "lang/commands.h"
#include "lang/run_state.h"
#include "lang/symbols.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace {

constexpr int frames_max = function_capacity;

struct Debugger {
    const DebugUi* ui = nullptr;
    MachineHooks inner;
    int lines_added = 0;
    bool started = false;  // the first statement is due
    bool error = false;    // the error report is under way
    bool ended = false;
    // The token image by lines, made at the start.
    std::vector<uint16_t> line_of;     // zone line of each position
    std::vector<uint32_t> line_first;  // first position of each zone line
    std::vector<bool> statement_line;  // the zone line starts a statement
    std::vector<bool> break_line;      // a breakpoint is on the zone line
    // What stops the program.
    DebugGo mode = DEBUG_CONTINUE;
    int mode_depth = 0;
    int until_line = 0;  // zone line
    bool frame_seen = false;
    std::vector<DebugBreakpoint> breakpoints;
    std::vector<DebugWatch> watches;
    int next_number = 1;
    bool key_seen[key_rows][key_columns] = {};
};

Debugger debugger;
volatile sig_atomic_t pause_asked = 0;

int user_line(int zone_line) {
    int line = zone_line - debugger.lines_added;
    return line < 1 ? 1 : line;
}

int zone_line(int line) {
    return line + debugger.lines_added;
}

// The lines of the token image, walked element by element as the error
// report counts them.
void index_lines() {
    debugger.line_of.assign(static_cast<size_t>(token_length) + 1, 1);
    debugger.line_first.assign(2, 0);
    uint16_t line = 1;
    bool line_start = true;
    for (uint32_t pos = 0; pos < token_length;) {
        uint32_t bytes = token_element_bytes(token_image, pos, token_length);
        for (uint32_t i = 0; i < bytes && pos + i < token_length; ++i) {
            debugger.line_of[pos + i] = line;
        }
        if (line_start) {
            if (debugger.line_first.size() <= line) debugger.line_first.resize(line + 1u, 0);
            debugger.line_first[line] = pos;
            line_start = false;
        }
        if (token_image[pos] == TOKEN_LINE_END) {
            ++line;
            line_start = true;
        }
        pos += bytes;
    }
    debugger.line_of[token_length] = line;
    if (line_start && debugger.line_first.size() <= line) {
        debugger.line_first.resize(line + 1u, token_length);
    }
    size_t lines = debugger.line_first.size();
    debugger.statement_line.assign(lines, false);
    debugger.break_line.assign(lines, false);
    for (size_t l = 1; l < lines; ++l) {
        uint32_t pos = debugger.line_first[l];
        if (pos >= token_length) continue;
        uint8_t lead = token_image[pos];
        if (lead == '#') {
            uint8_t command = pos + 1 < token_length ? token_image[pos + 1] : 0;
            debugger.statement_line[l] =
                command < keyword_commands && command_info[command].flow != FLOW_NEVER;
        } else {
            debugger.statement_line[l] = lead == '%' || lead == '@' || lead == '^' || lead == '$';
        }
    }
}

int line_at(uint32_t pos) {
    if (debugger.line_of.empty()) return 0;
    return debugger.line_of[pos < debugger.line_of.size() ? pos : debugger.line_of.size() - 1];
}

bool at_statement_start(uint32_t pos) {
    if (pos >= token_length || debugger.line_of.empty()) return false;
    int line = line_at(pos);
    return debugger.line_first[line] == pos && debugger.statement_line[line];
}

const char* function_name(int f) {
    const SymbolTable* names = tokenizer_tables().functions;
    return f >= 0 && f < names->count ? names->names[f] : "?";
}

// The FRUN chain: each function has one return record, so a function that
// shows up again (a recursive call) ends the chain.
std::vector<DebugFrame> chain() {
    std::vector<DebugFrame> frames;
    bool seen[function_capacity] = {};
    int f = current_function;
    uint32_t pos = exec_pos;
    while (f >= 0 && f < function_capacity && !seen[f] &&
           static_cast<int>(frames.size()) < frames_max) {
        seen[f] = true;
        frames.push_back({function_name(f), user_line(line_at(pos))});
        if (functions[f].return_pos == NO_CALLER) break;
        pos = functions[f].return_pos;
        f = functions[f].caller;
    }
    return frames;
}

int depth() {
    return static_cast<int>(chain().size());
}

bool armed() {
    return debugger.mode != DEBUG_CONTINUE || !debugger.breakpoints.empty() ||
           !debugger.watches.empty() || pause_asked != 0;
}

// Whether hit `count` of a breakpoint stops (its hit condition).
bool hits_stop(const std::string& hits, int count) {
    if (hits.empty()) return true;
    const char* text = hits.c_str();
    std::string op;
    while (*text == '>' || *text == '=' || *text == '%' || *text == '<') op += *text++;
    int n = std::atoi(text);
    if (op.empty() || op == ">=") return count >= n;
    if (op == ">") return count > n;
    if (op == "=" || op == "==") return count == n;
    if (op == "%") return n > 0 && count % n == 0;
    return false;
}

bool hits_valid(const std::string& hits) {
    if (hits.empty()) return true;
    size_t at = 0;
    while (at < hits.size() && std::strchr("><=%", hits[at]) != nullptr) ++at;
    std::string op = hits.substr(0, at);
    if (!(op.empty() || op == ">=" || op == ">" || op == "=" || op == "==" || op == "%")) {
        return false;
    }
    if (at == hits.size() || hits.size() - at > 6) return false;
    for (size_t i = at; i < hits.size(); ++i) {
        if (hits[i] < '0' || hits[i] > '9') return false;
    }
    return true;
}

void stop(DebugStopKind kind, int breakpoint, const std::string& text) {
    DebugStop s;
    s.kind = kind;
    s.line = kind == DEBUG_STOP_START || kind == DEBUG_STOP_ERROR || debugger.started
                 ? user_line(line_at(exec_pos))
                 : 0;
    s.breakpoint = breakpoint;
    s.text = text;
    debugger.mode = DEBUG_CONTINUE;
    pause_asked = 0;
    machine_attention = 0;
    if (debugger.ui != nullptr && debugger.ui->stopped != nullptr) debugger.ui->stopped(s);
    debugger.frame_seen = false;
}

// The breakpoints of the statement at exec_pos, in order: the first that
// stops, or 0.
int breakpoint_here(int line, std::string* condition_error) {
    if (line <= 0 || static_cast<size_t>(line) >= debugger.break_line.size() ||
        !debugger.break_line[line]) {
        return 0;
    }
    int stopping = 0;
    for (DebugBreakpoint& b : debugger.breakpoints) {
        if (zone_line(b.line) != line) continue;
        bool holds = true;
        std::string error;
        if (!b.condition.empty() && !debug_value_condition(b.condition, &holds, &error)) {
            // A condition that cannot be worked out here stops, saying why.
            if (stopping == 0) {
                stopping = b.number;
                *condition_error = "the condition " + b.condition + " cannot be tested: " + error;
            }
            continue;
        }
        if (!holds) continue;
        ++b.hit_count;
        if (stopping == 0 && hits_stop(b.hits, b.hit_count)) stopping = b.number;
    }
    return stopping;
}

void check_statement() {
    if (stop_flag != 0 || machine_in_tick() || debugger.error) return;
    if (!at_statement_start(exec_pos)) return;
    int line = line_at(exec_pos);
    if (pause_asked != 0) {
        stop(DEBUG_STOP_PAUSE, 0, "");
        return;
    }
    for (DebugWatch& w : debugger.watches) {
        std::string now;
        std::string error;
        if (!debug_value_show(w.what, &now, &error)) now = "(" + error + ")";
        if (now != w.last) {
            std::string text = w.what + ": " + w.last + " -> " + now;
            w.last = now;
            stop(DEBUG_STOP_WATCH, w.number, text);
            return;
        }
    }
    std::string condition_error;
    int b = breakpoint_here(line, &condition_error);
    if (b != 0) {
        stop(DEBUG_STOP_BREAKPOINT, b, condition_error);
        return;
    }
    bool done = false;
    switch (debugger.mode) {
        case DEBUG_STEP:
            done = true;
            break;
        case DEBUG_NEXT:
            done = depth() <= debugger.mode_depth;
            break;
        case DEBUG_FINISH: {
            int now = depth();
            bool fend = token_image[exec_pos] == '#' && exec_pos + 1 < token_length &&
                        token_image[exec_pos + 1] == CMD_FEND;
            done = now < debugger.mode_depth || (now == debugger.mode_depth && fend);
            break;
        }
        case DEBUG_UNTIL:
            done = line == debugger.until_line || depth() < debugger.mode_depth;
            break;
        case DEBUG_FRAME:
            if (debugger.frame_seen) {
                stop(DEBUG_STOP_FRAME, 0, "");
                return;
            }
            break;
        default:
            break;
    }
    if (done) stop(DEBUG_STOP_STEP, 0, "");
}

// ---- the hooks -------------------------------------------------------------

void debug_safe_point(SafePoint kind) {
    if (debugger.inner.safe_point != nullptr) debugger.inner.safe_point(kind);
    if (!debugger.started || !armed()) return;
    if (kind == SAFE_POINT_STATEMENT) {
        check_statement();
    } else if (pause_asked != 0 && !machine_in_tick() && !debugger.error) {
        // A program waiting for a key stops inside its statement.
        stop(DEBUG_STOP_PAUSE, 0, "");
    }
}

uint32_t debug_statement_budget() {
    if (armed()) return 0;
    return debugger.inner.statement_budget();
}

void debug_statements_passed(uint32_t count) {
    debugger.inner.statements_passed(count);
    if (pause_asked != 0) check_statement();
}

uint32_t debug_time_of_day() {
    uint32_t value = debugger.inner.time_of_day != nullptr ? debugger.inner.time_of_day() : 0;
    // The run's seed is read once, just before its first statement: the
    // program is tokenized and its variables are fresh.
    if (!debugger.started && token_image != nullptr) {
        index_lines();
        debugger.started = true;
        stop(DEBUG_STOP_START, 0, "");
        // A breakpoint on the first statement holds before it runs.
        if (armed()) check_statement();
    }
    return value;
}

void debug_frame_shown() {
    if (debugger.inner.frame_shown != nullptr) debugger.inner.frame_shown();
    debugger.frame_seen = true;
}

bool debug_key_held(int row, int column) {
    // After the error stop the report's question is answered No: the
    // debugger leaves the program's text as it is.
    if (debugger.error)
        return KEY_F6 == KeyPosition{static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
    bool held = debugger.inner.key_held != nullptr && debugger.inner.key_held(row, column);
    if (key_position_inside(row, column)) debugger.key_seen[row][column] = held;
    return held;
}

// "NAME:LINE:COL: error: TEXT" (or "NAME: error: TEXT"): the line and the
// text.
void diagnostic_parts(const char* line, int* number, std::string* text) {
    std::string d = line;
    size_t first_line_end = d.find('\n');
    if (first_line_end != std::string::npos) d.resize(first_line_end);
    size_t marker = d.find(": error: ");
    *text = marker == std::string::npos ? d : d.substr(marker + 9);
    *number = 0;
    if (marker == std::string::npos) return;
    std::string place = d.substr(0, marker);
    size_t column_colon = place.rfind(':');
    if (column_colon == std::string::npos) return;
    size_t line_colon = place.rfind(':', column_colon - 1);
    if (line_colon == std::string::npos || column_colon == 0) return;
    *number = std::atoi(place.c_str() + line_colon + 1);
}

void debug_diagnostic(const char* line) {
    if (debugger.inner.diagnostic != nullptr) debugger.inner.diagnostic(line);
    if (debugger.error) return;
    DebugStop s;
    s.kind = DEBUG_STOP_ERROR;
    diagnostic_parts(line, &s.line, &s.text);
    debugger.mode = DEBUG_CONTINUE;
    debugger.error = true;
    if (debugger.ui != nullptr && debugger.ui->stopped != nullptr) debugger.ui->stopped(s);
}

void debug_console_write(const char* text) {
    if (debugger.inner.console_write != nullptr) debugger.inner.console_write(text);
    if (debugger.ui != nullptr && debugger.ui->console != nullptr) debugger.ui->console(text);
}

void debug_exit(int status) {
    if (!debugger.ended && debugger.ui != nullptr && debugger.ui->ended != nullptr) {
        debugger.ended = true;
        debugger.ui->ended(status);
    }
    if (debugger.inner.exit != nullptr) debugger.inner.exit(status);
}

void mark_break_lines() {
    std::fill(debugger.break_line.begin(), debugger.break_line.end(), false);
    for (const DebugBreakpoint& b : debugger.breakpoints) {
        size_t l = static_cast<size_t>(zone_line(b.line));
        if (l < debugger.break_line.size()) debugger.break_line[l] = true;
    }
}

bool well_formed(const std::string& condition, std::string* error) {
    if (condition.empty()) return true;
    bool holds = false;
    std::string why;
    if (debug_value_condition(condition, &holds, &why)) return true;
    // What depends on the values (a division by zero, a subscript outside
    // its array) is tested when the line is reached.
    if (why.find("division by zero") != std::string::npos ||
        why.find("subscript") != std::string::npos || why.find("not made") != std::string::npos) {
        return true;
    }
    *error = "the condition " + condition + ": " + why;
    return false;
}

int add_breakpoint(int line, const std::string& function, const std::string& condition,
                   const std::string& hits, std::string* error) {
    if (!well_formed(condition, error)) return 0;
    if (!hits_valid(hits)) {
        *error = "a hit count is N, >=N, >N, =N or %N (N a number), not " + hits;
        return 0;
    }
    DebugBreakpoint b;
    b.number = debugger.next_number++;
    b.line = line;
    b.function = function;
    b.condition = condition;
    b.hits = hits;
    debugger.breakpoints.push_back(b);
    mark_break_lines();
    return b.number;
}

}  // namespace

void debug_attach(const DebugUi* ui, int lines_added) {
    debugger.ui = ui;
    debugger.lines_added = lines_added;
    debugger.inner = machine;
    machine.safe_point = debug_safe_point;
    // The byte loop has no budget, and gets none here either.
    if (machine.statement_budget != nullptr) {
        machine.statement_budget = debug_statement_budget;
        machine.statements_passed = debug_statements_passed;
    }
    machine.time_of_day = debug_time_of_day;
    machine.frame_shown = debug_frame_shown;
    machine.key_held = debug_key_held;
    machine.diagnostic = debug_diagnostic;
    machine.console_write = debug_console_write;
    machine.exit = debug_exit;
}

bool debug_go(DebugGo how, int line, std::string* error) {
    if (debugger.error && how != DEBUG_CONTINUE && how != DEBUG_QUIT) {
        *error = "the program has stopped at its error report; continue ends it";
        return false;
    }
    if (how == DEBUG_UNTIL && !debug_line_has_statement(line)) {
        *error = "line " + std::to_string(line) + " has no statement";
        return false;
    }
    debugger.mode = how;
    debugger.mode_depth = debugger.started ? depth() : 0;
    debugger.until_line = zone_line(line);
    debugger.frame_seen = false;
    if (how == DEBUG_QUIT) {
        debugger.mode = DEBUG_CONTINUE;
        debugger.breakpoints.clear();
        debugger.watches.clear();
        mark_break_lines();
        set_stop_flag();
    }
    return true;
}

int debug_break_line(int line, const std::string& condition, const std::string& hits,
                     std::string* error) {
    if (!debug_line_has_statement(line)) {
        *error = line < 1 || line > debug_source_line_count()
                     ? "there is no line " + std::to_string(line)
                     : "line " + std::to_string(line) + " has no statement";
        return 0;
    }
    return add_breakpoint(line, "", condition, hits, error);
}

int debug_break_function(const std::string& name, const std::string& condition,
                         const std::string& hits, std::string* error) {
    std::string upper;
    for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const SymbolTable* names = tokenizer_tables().functions;
    int f = upper.size() <= static_cast<size_t>(name_chars_max) ? symbol_find(names, upper.c_str())
                                                                : -1;
    if (f < 0 || functions[f].body_start == 0 || debugger.line_of.empty()) {
        *error = "the program has no function " + name;
        return 0;
    }
    // Its first statement: the FEND at the latest.
    size_t l = static_cast<size_t>(line_at(functions[f].body_start));
    while (l < debugger.statement_line.size() && !debugger.statement_line[l]) ++l;
    if (l >= debugger.statement_line.size()) {
        *error = "the function " + name + " has no statement";
        return 0;
    }
    return add_breakpoint(user_line(static_cast<int>(l)), names->names[f], condition, hits, error);
}

bool debug_delete(int number) {
    for (size_t i = 0; i < debugger.breakpoints.size(); ++i) {
        if (debugger.breakpoints[i].number == number) {
            debugger.breakpoints.erase(debugger.breakpoints.begin() + static_cast<long>(i));
            mark_break_lines();
            return true;
        }
    }
    for (size_t i = 0; i < debugger.watches.size(); ++i) {
        if (debugger.watches[i].number == number) {
            debugger.watches.erase(debugger.watches.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

void debug_delete_all() {
    debugger.breakpoints.clear();
    debugger.watches.clear();
    mark_break_lines();
}

const std::vector<DebugBreakpoint>& debug_breakpoints() {
    return debugger.breakpoints;
}

int debug_watch(const std::string& what, std::string* error) {
    std::string shown;
    if (!debug_value_show(what, &shown, error)) return 0;
    DebugWatch w;
    w.number = debugger.next_number++;
    w.what = what;
    w.last = shown;
    debugger.watches.push_back(w);
    return w.number;
}

const std::vector<DebugWatch>& debug_watches() {
    return debugger.watches;
}

void debug_watches_refresh() {
    for (DebugWatch& w : debugger.watches) {
        std::string error;
        if (!debug_value_show(w.what, &w.last, &error)) w.last = "(" + error + ")";
    }
}

std::vector<DebugFrame> debug_backtrace() {
    if (!debugger.started) return {};
    return chain();
}

int debug_line() {
    return debugger.started ? user_line(line_at(exec_pos)) : 0;
}

bool debug_started() {
    return debugger.started;
}

bool debug_line_has_statement(int line) {
    size_t l = static_cast<size_t>(zone_line(line));
    return line >= 1 && l < debugger.statement_line.size() && debugger.statement_line[l];
}

namespace {

// Zone line `line` of the source: its offset and length.
bool source_line_span(int line, uint32_t* start, uint32_t* length) {
    if (source_text == nullptr || line < 1) return false;
    uint32_t pos = 0;
    int at = 1;
    while (at < line && pos < source_length) {
        if (source_text[pos] == '\r' || source_text[pos] == '\n') ++at;
        ++pos;
    }
    if (at < line) return false;
    uint32_t end = pos;
    while (end < source_length && source_text[end] != '\r' && source_text[end] != '\n') ++end;
    *start = pos;
    *length = end - pos;
    return true;
}

}  // namespace

int debug_source_line_count() {
    if (source_text == nullptr) return 0;
    int lines = 1;
    for (uint32_t pos = 0; pos < source_length; ++pos) {
        if (source_text[pos] == '\r' || source_text[pos] == '\n') ++lines;
    }
    // A last line end ends the last line.
    if (source_length > 0 &&
        (source_text[source_length - 1] == '\r' || source_text[source_length - 1] == '\n')) {
        --lines;
    }
    return lines - debugger.lines_added;
}

std::string debug_source_line(int line) {
    uint32_t start = 0;
    uint32_t length = 0;
    if (line < 1 || !source_line_span(zone_line(line), &start, &length)) return "";
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(source_text[start + i]);
        text += byte < 32 || byte == 127 ? '?' : static_cast<char>(byte);
    }
    return text;
}

std::string debug_screen_text() {
    static const char shades[] = ".123#";
    std::string text;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) text += shades[visible_level(x, y) % 5];
        text += '\n';
    }
    return text;
}

std::string debug_screen_cells() {
    // Level 0 white to 4 black, as 256-colour greys; a colour is sent only
    // where it changes.
    static const int greys[5] = {255, 249, 243, 238, 232};
    std::string text;
    for (int y = 0; y < screen_height; y += 2) {
        int upper = -1;
        int lower = -1;
        for (int x = 0; x < screen_width; ++x) {
            int u = greys[visible_level(x, y) % 5];
            int l = greys[visible_level(x, y + 1) % 5];
            if (u != upper || l != lower) {
                text += "\x1b[38;5;" + std::to_string(u) + ";48;5;" + std::to_string(l) + "m";
                upper = u;
                lower = l;
            }
            text += "\xe2\x96\x80";
        }
        text += "\x1b[0m\n";
    }
    return text;
}

std::string debug_keys_text() {
    std::string text = "       ";
    for (int column = 0; column < key_columns; ++column) {
        text += "  col" + std::to_string(column);
    }
    text += '\n';
    for (int row = 0; row < key_rows; ++row) {
        std::string line = "row " + std::to_string(row) + (row < 10 ? " " : "") + " ";
        for (int column = 0; column < key_columns; ++column) {
            uint8_t code = key_code_at(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
            std::string cell = code == 0 ? "--" : std::to_string(code);
            cell += debugger.key_seen[row][column] ? "*" : " ";
            while (cell.size() < 7) cell = " " + cell;
            line += cell;
        }
        text += line + '\n';
    }
    return text + "(key codes; * held at the program's last test of it)\n";
}

void debug_stand_still(bool (*waiting)(void* context, int timeout_ms), void* context) {
    host_stand_still(waiting, context);
}

void debug_pause() {
    pause_asked = 1;
    machine_attention = 1;
}
