/*
 * Stops, steps and inspects a running program by putting its own functions in front of the
 * machine's hooks. debug_attach keeps the earlier hooks in `inner`, and the safe point hooks count
 * steps, take checkpoints and test at statement starts whether to stop. A stop calls the user
 * interface's `stopped`; orders given there through debug_go take effect when that call returns.
 * Stepping back resumes an earlier checkpoint: scouts rerun the program to find the wanted step,
 * then one replay runs to it. All of this shares the one `debugger` object, whose line tables
 * exist only once the run has started.
 */
#include "debug/debugger.h"

#include <cstring>

#include "debug/debug_reverse.h"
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

// One frame for each function is enough, since chain() ends at a function it has already listed.
constexpr int frames_max = function_capacity;

// The whole state of the debugger. Lines come in two counts: user lines as the interface names
// them, and zone lines, which also count the `lines_added` lines in front; the tables here are
// indexed by zone line.
struct Debugger {
    const DebugUi* ui = nullptr;
    // The hooks as they stood before debug_attach; the functions here pass their calls on to
    // these.
    MachineHooks inner;
    int lines_added = 0;
    bool started = false;  // the first statement is due
    bool error = false;    // the error report is under way
    bool ended = false;
    // The token image by lines, made at the start.
    std::vector<uint16_t> line_of;     // zone line of each position
    // Entry 0 is unused, as lines count from 1.
    std::vector<uint32_t> line_first;  // first position of each zone line
    std::vector<bool> statement_line;  // the zone line starts a statement
    std::vector<bool> break_line;      // a breakpoint is on the zone line
    // What stops the program.
    DebugGo mode = DEBUG_CONTINUE;
    // The call depth when debug_go gave the order; next, finish and until compare the present
    // depth with it.
    int mode_depth = 0;
    int until_line = 0;  // zone line
    // A frame was shown since the last order or stop. A scout clears it at the boundary that uses
    // it, so that it marks one place.
    bool frame_seen = false;
    std::vector<DebugBreakpoint> breakpoints;
    std::vector<DebugWatch> watches;
    int next_number = 1;
    // The answer to the program's last test of each key, for debug_keys_text.
    bool key_seen[key_rows][key_columns] = {};
    // The run's steps, as the recordings count them (one a safe point).
    uint64_t steps = 0;
    // The changes made with `set`, at their steps.
    std::vector<std::pair<uint64_t, std::string>> sets;
    // A checkpoint taken up again: a scout looking for where to stop, or
    // the one that goes there.
    enum Replay { REPLAY_NONE, REPLAY_SCOUT, REPLAY_TO_STEP } replay = REPLAY_NONE;
    DebugBack back = DEBUG_BACK_STEP;
    uint64_t replay_from = 0;  // the checkpoint's step
    uint64_t until = 0;        // the scout's end; the step to stop at
    int back_depth = 0;
    // The step of the latest match in a scout; 0 means nothing was found yet.
    uint64_t found = 0;
    int found_breakpoint = 0;
    std::string found_text;
    std::vector<std::string> scout_values;  // the watches as the scout last saw them
    DebugStop back_stop;                    // what the stop says when the step is reached
    bool replay_frame = false;              // a frame was shown while replaying
};

Debugger debugger;
// Of a type that a signal handler may write, so a pause can be asked for while the program runs.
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
    // One entry more than there are tokens, so the position just past the end also has a line.
    debugger.line_of.assign(static_cast<size_t>(token_length) + 1, 1);
    debugger.line_first.assign(2, 0);
    uint16_t line = 1;
    bool line_start = true;
    for (uint32_t pos = 0; pos < token_length;) {
        uint32_t bytes = token_element_bytes(token_image, pos, token_length);
        // Each byte of a longer element gets the line too, so a position inside an element can be
        // looked up. The second test keeps an element that claims to run past the image inside the
        // table.
        for (uint32_t i = 0; i < bytes && pos + i < token_length; ++i) {
            debugger.line_of[pos + i] = line;
        }
        if (line_start) {
            if (debugger.line_first.size() <= line) debugger.line_first.resize(line + 1u, 0);
            debugger.line_first[line] = pos;
            line_start = false;
        }
        // Counted after the element is entered above, so a line end belongs to the line it closes.
        if (token_image[pos] == TOKEN_LINE_END) {
            ++line;
            line_start = true;
        }
        pos += bytes;
    }
    debugger.line_of[token_length] = line;
    // An image that ends with a line end has one empty line after it. Its first position is
    // token_length, which the loop below passes over, so it never counts as a statement.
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
        // After '#' comes the command's number. One outside the command table, or one whose flow
        // is FLOW_NEVER, starts no statement, so no breakpoint can be put there.
        if (lead == '#') {
            uint8_t command = pos + 1 < token_length ? token_image[pos + 1] : 0;
            debugger.statement_line[l] =
                command < keyword_commands && command_info[command].flow != FLOW_NEVER;
        } else {
            // These leads start an assignment to an integer, an array, a sprite or a string.
            debugger.statement_line[l] = lead == '%' || lead == '@' || lead == '^' || lead == '$';
        }
    }
}

// Gives 0 before the tables are made, and the last line for a position past the end.
int line_at(uint32_t pos) {
    if (debugger.line_of.empty()) return 0;
    return debugger.line_of[pos < debugger.line_of.size() ? pos : debugger.line_of.size() - 1];
}

// True only at the first element of a statement line; a position further along the same line is no
// place to stop.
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
    // Innermost first: the first frame is the current function at exec_pos, and each one after it
    // stands at the position its callee returns to.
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

// Counts the frames of chain(), so it is the number of different functions under way; a recursive
// call does not raise it.
int depth() {
    return static_cast<int>(chain().size());
}

// While this holds, debug_statement_budget gives 0 and each statement safe point is examined. When
// it does not, the program runs on with the budget of the inner hook.
bool armed() {
    return debugger.replay != Debugger::REPLAY_NONE || debugger.mode != DEBUG_CONTINUE ||
           !debugger.breakpoints.empty() || !debugger.watches.empty() || pause_asked != 0;
}

// Whether hit `count` of a breakpoint stops (its hit condition).
bool hits_stop(const std::string& hits, int count) {
    if (hits.empty()) return true;
    const char* text = hits.c_str();
    std::string op;
    while (*text == '>' || *text == '=' || *text == '%' || *text == '<') op += *text++;
    int n = std::atoi(text);
    // A plain number means "at least": "3" and ">=3" both stop at hits 3, 4, 5 and so on, while
    // "=3" stops once and "%3" at 3, 6, 9.
    if (op.empty() || op == ">=") return count >= n;
    if (op == ">") return count > n;
    if (op == "=" || op == "==") return count == n;
    // The test of n comes first, as a remainder by zero must not be computed.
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
    // An operator needs a number after it, and at most six digits keep the value well inside an
    // int when hits_stop reads it.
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
    // Cleared before the interface is called, because an order given through debug_go inside
    // `stopped` sets the mode anew, and a pause asked for meanwhile must stay pending. Clearing
    // them afterwards would lose both.
    debugger.mode = DEBUG_CONTINUE;
    pause_asked = 0;
    machine_attention = 0;
    if (debugger.ui != nullptr && debugger.ui->stopped != nullptr) debugger.ui->stopped(s);
    // Frames shown while the program stood still do not count for an order to run to the next
    // frame.
    debugger.frame_seen = false;
}

// The breakpoints of the statement at exec_pos, in order: the first that
// stops, or 0.
int breakpoint_here(int line, std::string* condition_error) {
    // break_line is a quick filter: a line without a breakpoint costs one look-up and no walk
    // through the list.
    if (line <= 0 || static_cast<size_t>(line) >= debugger.break_line.size() ||
        !debugger.break_line[line]) {
        return 0;
    }
    int stopping = 0;
    // Goes on after the first breakpoint that stops, so that the others on the same line still
    // count their hits.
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
        // Only arrivals where the condition holds are hits. With condition %A>5 and hits "=2", the
        // stop comes the second time the line is reached with %A above 5.
        ++b.hit_count;
        if (stopping == 0 && hits_stop(b.hits, b.hit_count)) stopping = b.number;
    }
    return stopping;
}

// The reasons to stop are tried in a fixed order: a pause, a changed watch, a breakpoint, then the
// order under way. The first that applies ends the check, so one boundary gives at most one stop.
void check_statement() {
    if (stop_flag != 0 || machine_in_tick() || debugger.error) return;
    if (!at_statement_start(exec_pos)) return;
    int line = line_at(exec_pos);
    if (pause_asked != 0) {
        stop(DEBUG_STOP_PAUSE, 0, "");
        return;
    }
    // Watches are compared by the text they show. An error in parentheses counts as a value too,
    // so a watch that becomes readable, or stops being so, is a change.
    for (DebugWatch& w : debugger.watches) {
        std::string now;
        std::string error;
        if (!debug_value_show(w.what, &now, &error)) now = "(" + error + ")";
        if (now != w.last) {
            std::string text = w.what + ": " + w.last + " -> " + now;
            // Stored before the stop, or the same change would be reported again at the next
            // statement. Other watches that changed keep their old text and are reported at the
            // next boundary.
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
            // Given at depth 2, this passes over the statements of a called function at depth 3
            // and stops on return to depth 2, or at depth 1 if the function itself ended.
            done = depth() <= debugger.mode_depth;
            break;
        case DEBUG_FINISH: {
            int now = depth();
            bool fend = token_image[exec_pos] == '#' && exec_pos + 1 < token_length &&
                        token_image[exec_pos + 1] == CMD_FEND;
            // Stops on the FEND of the function the order was given in, while its variables can
            // still be seen, or in the caller if the function was left some other way.
            done = now < debugger.mode_depth || (now == debugger.mode_depth && fend);
            break;
        }
        case DEBUG_UNTIL:
            // Also ends when the function is left, so the program does not run on if the line is
            // not reached.
            done = line == debugger.until_line || depth() < debugger.mode_depth;
            break;
        case DEBUG_FRAME:
            // A frame may be shown in the middle of a statement; the stop waits for the next
            // statement start.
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

void replay_statement();
void take_order(const ReverseOrder& order);
[[noreturn]] void scout_done();

// The user's side looks for requests now and then while the run goes on.
void poll_if_due(uint64_t before) {
    // The quotient changes when the steps pass a multiple of debug_poll_steps, even if a batch
    // jumps over it. If that were 1000, going from 998 to 1003 changes it from 0 to 1 and polls
    // once.
    if (debugger.replay != Debugger::REPLAY_NONE || debugger.ui == nullptr ||
        debugger.ui->poll == nullptr ||
        before / debug_poll_steps == debugger.steps / debug_poll_steps) {
        return;
    }
    debugger.ui->poll();
}

// Checkpoints while the run goes forward (never in a scout).
void checkpoint_if_due() {
    if (debugger.replay == Debugger::REPLAY_SCOUT || !reverse_checkpoint_due(debugger.steps)) {
        return;
    }
    // On the ordinary way through, the order is REVERSE_NONE and the run goes on. Any other kind
    // means that this checkpoint has been taken up again, and take_order sets up the replay.
    ReverseOrder order = reverse_checkpoint(debugger.steps);
    if (order.kind != REVERSE_NONE) take_order(order);
}

void debug_safe_point(SafePoint kind) {
    // Counted before anything else and also before the start, because checkpoints, sets and
    // replays name places in the run by this number and must agree on it.
    ++debugger.steps;
    if (debugger.inner.safe_point != nullptr) debugger.inner.safe_point(kind);
    if (!debugger.started) return;
    checkpoint_if_due();
    poll_if_due(debugger.steps - 1);
    if (debugger.replay != Debugger::REPLAY_NONE) {
        // Tested before the statement is looked at, so `until` itself cannot match. Stepping back
        // from step 500, a scout can find 499 at the latest.
        if (debugger.replay == Debugger::REPLAY_SCOUT && debugger.steps >= debugger.until) {
            scout_done();
        }
        if (kind == SAFE_POINT_STATEMENT) replay_statement();
        // The ordinary stops are off in a replay; replay_statement alone decides.
        return;
    }
    if (!armed()) return;
    if (kind == SAFE_POINT_STATEMENT) {
        check_statement();
    } else if (pause_asked != 0 && !machine_in_tick() && !debugger.error) {
        // A program waiting for a key stops inside its statement.
        stop(DEBUG_STOP_PAUSE, 0, "");
    }
}

uint32_t debug_statement_budget() {
    // A budget of 0 keeps statements from passing in a batch, which would hide them from
    // check_statement.
    if (armed()) return 0;
    return debugger.inner.statement_budget();
}

void debug_statements_passed(uint32_t count) {
    // Statements passed in a batch are added together, so the step count is the same as if each
    // had its own safe point.
    debugger.steps += count;
    debugger.inner.statements_passed(count);
    checkpoint_if_due();
    poll_if_due(debugger.steps - count);
    // With a budget granted nothing was armed, so only a pause that came in during the batch can
    // matter here. If this is no statement start, it stays pending.
    if (pause_asked != 0) check_statement();
}

uint32_t debug_time_of_day() {
    // Read before the checkpoint below is taken, so that a run taken up again from there goes on
    // with the same value.
    uint32_t value = debugger.inner.time_of_day != nullptr ? debugger.inner.time_of_day() : 0;
    // The run's seed is read once, just before its first statement: the
    // program is tokenized and its variables are fresh.
    if (!debugger.started && token_image != nullptr) {
        index_lines();
        // Set before the checkpoint and the first stop: a run taken up again must not start a
        // second time, and `stop` can then tell the line.
        debugger.started = true;
        // The first checkpoint: the start of the run.
        ReverseOrder order = reverse_checkpoint(debugger.steps);
        if (order.kind != REVERSE_NONE) take_order(order);
        // A step back to the very start ends here, without waiting for a safe point. A scout takes
        // neither branch and looks at the first statement below.
        if (debugger.replay == Debugger::REPLAY_TO_STEP && debugger.steps >= debugger.until) {
            debugger.replay = Debugger::REPLAY_NONE;
            stop(DEBUG_STOP_BACK, 0, "the start of the run");
        } else if (debugger.replay == Debugger::REPLAY_NONE) {
            stop(DEBUG_STOP_START, 0, "");
        }
        // A breakpoint on the first statement holds before it runs.
        if (armed()) {
            if (debugger.replay != Debugger::REPLAY_NONE) {
                replay_statement();
            } else {
                check_statement();
            }
        }
    }
    return value;
}

void debug_frame_shown() {
    // Noted in a replay as well, since a scout that goes back by frames looks for it.
    debugger.frame_seen = true;
    // A replay shows no frame twice: the picture stepped back to is shown
    // once where it stops.
    if (debugger.replay != Debugger::REPLAY_NONE) {
        debugger.replay_frame = true;
        return;
    }
    if (debugger.inner.frame_shown != nullptr) debugger.inner.frame_shown();
}

bool debug_key_held(int row, int column) {
    // After the error stop the report's question is answered No: the
    // debugger leaves the program's text as it is.
    if (debugger.error)
        return KEY_F6 == KeyPosition{static_cast<uint8_t>(row), static_cast<uint8_t>(column)};
    bool held = debugger.inner.key_held != nullptr && debugger.inner.key_held(row, column);
    // Positions outside the key table are still answered, but not recorded.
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
    // Searched from the right, so a colon inside the name does no harm: in "A:B:12:5" the last two
    // colons enclose 12.
    size_t line_colon = place.rfind(':', column_colon - 1);
    if (line_colon == std::string::npos || column_colon == 0) return;
    *number = std::atoi(place.c_str() + line_colon + 1);
}

void debug_diagnostic(const char* line) {
    // An error ends a scout at once, and scout_done does not return. What it found before the
    // error is still its answer.
    if (debugger.replay == Debugger::REPLAY_SCOUT) scout_done();
    if (debugger.inner.diagnostic != nullptr) debugger.inner.diagnostic(line);
    if (debugger.error) return;
    DebugStop s;
    s.kind = DEBUG_STOP_ERROR;
    diagnostic_parts(line, &s.line, &s.text);
    debugger.mode = DEBUG_CONTINUE;
    // Raised before the interface is called, so that debug_go already refuses to step. Later
    // diagnostics still go to the inner hook but make no second stop.
    debugger.error = true;
    if (debugger.ui != nullptr && debugger.ui->stopped != nullptr) debugger.ui->stopped(s);
}

void debug_console_write(const char* text) {
    // The replayed part of the run has written its text before; writing it again would double it.
    if (debugger.replay != Debugger::REPLAY_NONE) return;
    if (debugger.inner.console_write != nullptr) debugger.inner.console_write(text);
    if (debugger.ui != nullptr && debugger.ui->console != nullptr) debugger.ui->console(text);
}

void debug_exit(int status) {
    if (!debugger.ended && debugger.ui != nullptr && debugger.ui->ended != nullptr) {
        // Set before the call, so the interface hears of the end only once even if exit is called
        // again.
        debugger.ended = true;
        debugger.ui->ended(status);
    }
    if (debugger.inner.exit != nullptr) debugger.inner.exit(status);
}

// Must follow each change to the list of breakpoints, as breakpoint_here tests this table first
// and would miss a new one. A line past the table is left out.
void mark_break_lines() {
    std::fill(debugger.break_line.begin(), debugger.break_line.end(), false);
    for (const DebugBreakpoint& b : debugger.breakpoints) {
        size_t l = static_cast<size_t>(zone_line(b.line));
        if (l < debugger.break_line.size()) debugger.break_line[l] = true;
    }
}

// Tries the condition on the present values to find mistakes in its form. The kind of failure is
// told by words in the message, so the messages of debug_value_condition must keep these words.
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

// Returns the new number, or 0 when refused; numbers start at 1. A refusal uses up no number, and
// breakpoints and watches share one count, so debug_delete needs only the number.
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

// ---- stepping back ---------------------------------------------------------

std::string escaped(const std::string& text) {
    // Tabs part fields and line ends part records, so neither may stand in a field as it is. The
    // backslash is doubled to let unescaped() tell a written "\n" from a line end.
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            // A character other than n or t stands for itself, which turns a doubled backslash
            // back into one. A backslash at the very end is kept.
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        // Split first and undo the escapes after, so a tab that belongs to a field cannot part it.
        // An empty line gives one empty field, so callers may read field 0 without a test.
        fields.push_back(unescaped(line.substr(at, tab == std::string::npos ? tab : tab - at)));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

std::string line_of_fields(std::initializer_list<std::string> fields) {
    std::string line;
    // The tab is left out while the line is still empty, so the first field must not be empty;
    // callers put a key or a number there.
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + escaped(f);
    return line + "\n";
}

// What a checkpoint taken up again needs to know of the run as it is now.
std::string saved_state() {
    // A checkpoint holds the debugger as it was when taken. Breakpoints, watches and sets made
    // since then would be lost by going back, so they travel along as text, one record a line.
    std::string text;
    for (const DebugBreakpoint& b : debugger.breakpoints) {
        text += line_of_fields({"bp", std::to_string(b.number), std::to_string(b.line), b.function,
                                b.condition, b.hits, std::to_string(b.hit_count)});
    }
    for (const DebugWatch& w : debugger.watches) {
        text += line_of_fields({"watch", std::to_string(w.number), w.what, w.last});
    }
    for (const auto& [step, set] : debugger.sets) {
        text += line_of_fields({"set", std::to_string(step), set});
    }
    text += line_of_fields({"next", std::to_string(debugger.next_number)});
    if (debugger.ui != nullptr && debugger.ui->save != nullptr) {
        text += line_of_fields({"ui", debugger.ui->save()});
    }
    return text;
}

uint64_t number_field(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 10);
}

void load_state(const std::string& text) {
    debugger.breakpoints.clear();
    debugger.watches.clear();
    debugger.sets.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> f = fields_of(text.substr(at, end - at));
        at = end + 1;
        const std::string& key = f[0];
        // Each record is taken only with its exact number of fields, the key included, so a field
        // added in saved_state or debug_back must be added here too. Other records are passed
        // over.
        if (key == "bp" && f.size() == 7) {
            DebugBreakpoint b;
            b.number = static_cast<int>(number_field(f[1]));
            b.line = static_cast<int>(number_field(f[2]));
            b.function = f[3];
            b.condition = f[4];
            b.hits = f[5];
            b.hit_count = static_cast<int>(number_field(f[6]));
            debugger.breakpoints.push_back(b);
        } else if (key == "watch" && f.size() == 4) {
            debugger.watches.push_back({static_cast<int>(number_field(f[1])), f[2], f[3]});
        } else if (key == "set" && f.size() == 3) {
            debugger.sets.push_back({number_field(f[1]), f[2]});
        } else if (key == "next" && f.size() == 2) {
            debugger.next_number = static_cast<int>(number_field(f[1]));
        } else if (key == "ui" && f.size() == 2 && debugger.ui != nullptr &&
                   debugger.ui->load != nullptr) {
            debugger.ui->load(f[1]);
        } else if (key == "mode" && f.size() == 8) {
            // The order given by debug_back: kind, step to end at, call depth, then the kind,
            // number and text of the stop, and last the checkpoint's step.
            debugger.back = static_cast<DebugBack>(number_field(f[1]));
            debugger.until = number_field(f[2]);
            debugger.back_depth = static_cast<int>(number_field(f[3]));
            debugger.back_stop.kind = static_cast<DebugStopKind>(number_field(f[4]));
            debugger.back_stop.breakpoint = static_cast<int>(number_field(f[5]));
            debugger.back_stop.text = f[6];
            debugger.replay_from = number_field(f[7]);
        }
    }
    // The list was filled without add_breakpoint, so the table of lines has to be made again.
    mark_break_lines();
}

// The sets made at the steps the replay passes now.
void apply_sets() {
    for (const auto& [step, set] : debugger.sets) {
        // Sets made before the checkpoint are already in its memory. One made at the checkpoint's
        // own step came after it, as a checkpoint is taken before the stop, so equality counts.
        // They are applied in the order made, so the last one wins.
        if (step >= debugger.replay_from && step == debugger.steps) {
            std::string ignored;
            debug_value_set(set, &ignored);
        }
    }
}

// Runs in the run that was taken up again, with the program's memory of that checkpoint. What an
// earlier search or order left behind is cleared before the state in the order's text is loaded.
void take_order(const ReverseOrder& order) {
    debugger.mode = DEBUG_CONTINUE;
    debugger.frame_seen = false;
    debugger.replay_frame = false;
    debugger.found = 0;
    debugger.found_breakpoint = 0;
    debugger.found_text.clear();
    if (order.kind == REVERSE_SCOUT) {
        load_state(order.text);
        debugger.replay = Debugger::REPLAY_SCOUT;
        debugger.scout_values.clear();
        // The values at the checkpoint are what the first boundary is compared with. They stand in
        // the order of the watches, as replay_statement pairs them by index.
        for (const DebugWatch& w : debugger.watches) {
            std::string shown;
            std::string error;
            if (!debug_value_show(w.what, &shown, &error)) shown = "(" + error + ")";
            debugger.scout_values.push_back(shown);
        }
        return;
    }
    load_state(reverse_taken(order.text, debugger.steps));
    debugger.replay = Debugger::REPLAY_TO_STEP;
    pause_asked = 0;
}

// The scout has come to where the step back started: what it found.
void scout_done() {
    // An empty answer says nothing was found. Neither call of reverse_answer may return, as this
    // function is declared not to.
    if (debugger.found == 0) reverse_answer("");
    reverse_answer(
        line_of_fields({std::to_string(debugger.found), std::to_string(debugger.found_breakpoint),
                        debugger.found_text}));
}

// A statement boundary of a replay.
void replay_statement() {
    if (stop_flag != 0 || machine_in_tick() || !at_statement_start(exec_pos)) return;
    // Before conditions and watches are read, so that they see the values the user had set at this
    // step.
    apply_sets();
    if (debugger.replay == Debugger::REPLAY_TO_STEP) {
        // Ends at the first statement start at or after the wanted step.
        if (debugger.steps < debugger.until) return;
        // Ended before anything is shown or reported, so that the interface finds an ordinary
        // stopped program and console text passes again.
        debugger.replay = Debugger::REPLAY_NONE;
        // The picture as it stood at this step.
        if (debugger.replay_frame && debugger.inner.frame_shown != nullptr) {
            debugger.inner.frame_shown();
        }
        // The loaded watches carry the values from the later place the user came from.
        // Unrefreshed, the next statement would report a change that did not happen there.
        debug_watches_refresh();
        DebugStop s = debugger.back_stop;
        stop(s.kind, s.breakpoint, s.text);
        return;
    }
    // A scout: the last boundary before `until` that the step back wants.
    bool match = false;
    int breakpoint = 0;
    std::string text;
    switch (debugger.back) {
        case DEBUG_BACK_STEP:
            match = true;
            break;
        case DEBUG_BACK_NEXT:
            // From depth 2, boundaries inside a called function at depth 3 are skipped, so a whole
            // call is stepped back over.
            match = depth() <= debugger.back_depth;
            break;
        case DEBUG_BACK_FRAME:
            // The first boundary after each frame matches. Clearing the flag keeps the boundaries
            // after it from matching too.
            match = debugger.frame_seen;
            debugger.frame_seen = false;
            break;
        case DEBUG_BACK_CONTINUE: {
            int line = line_at(exec_pos);
            for (const DebugBreakpoint& b : debugger.breakpoints) {
                if (zone_line(b.line) != line) continue;
                bool holds = true;
                std::string error;
                if (!b.condition.empty() && !debug_value_condition(b.condition, &holds, &error)) {
                    // A condition that cannot be tested counts as a stop, as it does when running
                    // forward. The hit condition plays no part here.
                    holds = true;
                }
                if (holds) {
                    match = true;
                    breakpoint = b.number;
                    break;
                }
            }
            for (size_t i = 0; i < debugger.watches.size(); ++i) {
                std::string now;
                std::string error;
                if (!debug_value_show(debugger.watches[i].what, &now, &error)) {
                    now = "(" + error + ")";
                }
                // A breakpoint at the same boundary goes first, and of several changed watches the
                // first is named.
                if (now != debugger.scout_values[i] && !match) {
                    match = true;
                    breakpoint = debugger.watches[i].number;
                    text =
                        debugger.watches[i].what + ": " + debugger.scout_values[i] + " -> " + now;
                }
                // Stored whether or not it matched, so that a change counts only at the boundary
                // where it first shows.
                debugger.scout_values[i] = now;
            }
            break;
        }
    }
    if (match) {
        // A later match overwrites an earlier one, so at the end this holds the last one before
        // `until`. With matches at steps 120, 340 and 470 and `until` at 500, the answer is 470.
        debugger.found = debugger.steps;
        debugger.found_breakpoint = breakpoint;
        debugger.found_text = text;
    }
}

}  // namespace

// To be called once, after the host has set its hooks: a second call would save these functions as
// the inner hooks, and they would call themselves without end.
void debug_attach(const DebugUi* ui, int lines_added) {
    debugger.ui = ui;
    debugger.lines_added = lines_added;
    debugger.inner = machine;
    machine.safe_point = debug_safe_point;
    // The byte loop has no budget, and gets none here either.
    if (machine.statement_budget != nullptr) {
        // debug_statement_budget and debug_statements_passed call their inner hooks without a null
        // test. Only the budget is tested here, so a host that gives one must give both.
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

// Only notes the order; the program moves when `stopped` returns to the hook. A refused order
// leaves the mode as it was.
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
    // Before the start there is no call chain to measure, so the depth is 0.
    debugger.mode_depth = debugger.started ? depth() : 0;
    debugger.until_line = zone_line(line);
    debugger.frame_seen = false;
    if (how == DEBUG_QUIT) {
        debugger.mode = DEBUG_CONTINUE;
        // Nothing may stop the program again on its way out, so all reasons to stop go before the
        // stop flag is set.
        debugger.breakpoints.clear();
        debugger.watches.clear();
        mark_break_lines();
        set_stop_flag();
    }
    return true;
}

int debug_break_line(int line, const std::string& condition, const std::string& hits,
                     std::string* error) {
    // Statement lines are known only after the start, so a breakpoint asked for earlier is
    // refused.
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
    // Only a to z are raised, so a name may be typed in small letters; it is looked up in
    // capitals.
    for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const SymbolTable* names = tokenizer_tables().functions;
    int f = upper.size() <= static_cast<size_t>(name_chars_max) ? symbol_find(names, upper.c_str())
                                                                : -1;
    // A body_start of 0 marks a function that has a name but no body. The last test refuses before
    // the run has started, when no lines are known.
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

// Looks through the breakpoints, then the watches; a number belongs to one of them at most. Only
// the breakpoints have a table of lines to bring up to date.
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

// The count of numbers goes on, so what is made afterwards does not take the number of something
// deleted.
void debug_delete_all() {
    debugger.breakpoints.clear();
    debugger.watches.clear();
    mark_break_lines();
}

// A reference to the live list: adding, deleting or a replay changes it, so take a copy to keep
// it.
const std::vector<DebugBreakpoint>& debug_breakpoints() {
    return debugger.breakpoints;
}

// Starts from the value of now, so that only a later change stops. Unlike a breakpoint's
// condition, an expression that cannot be worked out at this moment is refused.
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

// Takes the present values as the ones already known, so they cause no stop. An error is stored in
// the same form check_statement compares with.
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

// A negative line becomes a huge index in the conversion, but the test for at least 1 refuses it
// before the table is read.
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
        // "A\nB\n" holds two line ends and so counts to 3, but has 2 lines; without the last end
        // it would count 2 from the start.
        --lines;
    }
    return lines - debugger.lines_added;
}

std::string debug_source_line(int line) {
    uint32_t start = 0;
    uint32_t length = 0;
    // Empty for a line that is not there and for one without text; debug_source_line_count tells
    // them apart.
    if (line < 1 || !source_line_span(zone_line(line), &start, &length)) return "";
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(source_text[start + i]);
        // Control bytes would disturb a terminal or break the line in two, so they show as '?'.
        text += byte < 32 || byte == 127 ? '?' : static_cast<char>(byte);
    }
    return text;
}

std::string debug_screen_text() {
    static const char shades[] = ".123#";
    std::string text;
    for (int y = 0; y < screen_height; ++y) {
        // One character a pixel; the remainder keeps the index within the five shades.
        for (int x = 0; x < screen_width; ++x) text += shades[visible_level(x, y) % 5];
        text += '\n';
    }
    return text;
}

// Each text line shows two rows of pixels: the upper half block takes its foreground from the
// upper pixel and its background from the lower one. The pairs need an even screen_height.
std::string debug_screen_cells() {
    // Level 0 white to 4 black, as 256-colour greys; a colour is sent only
    // where it changes.
    static const int greys[5] = {255, 249, 243, 238, 232};
    std::string text;
    for (int y = 0; y < screen_height; y += 2) {
        // No grey is -1, so each row sends its colours at its first cell; the row before ended
        // with a reset.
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
        // The label is seven characters wide for one digit and for two, so the cells of all rows
        // start at the same place.
        std::string line = "row " + std::to_string(row) + (row < 10 ? " " : "") + " ";
        for (int column = 0; column < key_columns; ++column) {
            uint8_t code = key_code_at(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
            std::string cell = code == 0 ? "--" : std::to_string(code);
            // The mark comes after the code and the padding goes in front, so codes of different
            // lengths line up at the right.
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

bool debug_set(const std::string& text, std::string* error) {
    if (!debug_value_set(text, error)) return false;
    // Kept only when the change succeeded. A replay from an earlier checkpoint runs without the
    // user, so apply_sets has to make the change again at this step.
    debugger.sets.push_back({debugger.steps, text});
    // The user's own change is not to be reported as a watch that changed.
    debug_watches_refresh();
    return true;
}

uint64_t debug_steps() {
    return debugger.steps;
}

// On success this does not return: reverse_take hands over to the checkpoint, and the run goes on
// there through take_order until its stop. Coming back at all means failure, with the reason in
// *error.
bool debug_back(DebugBack how, std::string* error) {
    if (!reverse_enabled()) {
        *error = "stepping back needs a headless run (--headless, the default)";
        return false;
    }
    if (!debugger.started) {
        *error = "the program has not started";
        return false;
    }
    uint64_t now = debugger.steps;
    constexpr int most = 64;
    uint64_t steps[most];
    int count = reverse_checkpoints_before(now, steps, most);
    // A checkpoint at this very step holds nothing before it.
    while (count > 0 && steps[count - 1] >= now) --count;
    std::string common = saved_state();
    std::string kind = std::to_string(static_cast<int>(how));
    std::string depth_now = std::to_string(depth());
    // Newest first: the last place before now that the step back wants.
    for (int i = count - 1; i >= 0; --i) {
        // Each scout covers the stretch up to the next checkpoint. With checkpoints at 100, 200
        // and 300 and now at 350, the first searches 300 to 350, the second 200 to 300, so no part
        // runs twice.
        uint64_t until = i == count - 1 ? now : steps[i + 1];
        // A scout reports no stop, so the stop's kind, number and text are placeholders that only
        // fill up the eight fields load_state asks for.
        std::string scout = common + line_of_fields({"mode", kind, std::to_string(until), depth_now,
                                                     "0", "0", "", std::to_string(steps[i])});
        std::string answer;
        if (!reverse_scout(i, scout, &answer)) continue;
        // Without the line end that closes the answer. An empty answer gives a single empty field,
        // fails the next test, and the search moves on to an older checkpoint.
        std::vector<std::string> found = fields_of(answer.substr(0, answer.size() - 1));
        if (found.size() != 3) continue;
        // Only a watch fills in the text and only a breakpoint or watch gives a number other than
        // 0, so the text is tested first: number 4 with a text is a watch, without one a
        // breakpoint.
        DebugStopKind stop_kind = how == DEBUG_BACK_CONTINUE && !found[2].empty() ? DEBUG_STOP_WATCH
                                  : how == DEBUG_BACK_CONTINUE && found[1] != "0"
                                      ? DEBUG_STOP_BREAKPOINT
                                  : how == DEBUG_BACK_FRAME ? DEBUG_STOP_FRAME
                                                            : DEBUG_STOP_BACK;
        // The same record as the scout's, but ending at the step that was found and with the stop
        // to report there.
        std::string take = common + line_of_fields({"mode", kind, found[0], depth_now,
                                                    std::to_string(static_cast<int>(stop_kind)),
                                                    found[1], found[2], std::to_string(steps[i])});
        reverse_take(i, take);
        *error = "the run's checkpoint is gone: it cannot step back";
        return false;
    }
    if (count == 0) {
        *error = "there is no earlier place in the run";
        return false;
    }
    // Nothing earlier: the start of the run.
    std::string take =
        common + line_of_fields({"mode", kind, std::to_string(steps[0]), depth_now,
                                 std::to_string(static_cast<int>(DEBUG_STOP_BACK)), "0",
                                 "the start of the run", std::to_string(steps[0])});
    // Checkpoint 0 is the oldest one listed, and the step to stop at is its own, so the replay
    // ends as soon as it is taken up.
    reverse_take(0, take);
    *error = "the run's checkpoints are gone: it cannot step back";
    return false;
}

void debug_pause() {
    // Only two plain assignments, the request before the attention mark, so that whoever notices
    // the mark finds the request. `stop` clears both.
    pause_asked = 1;
    machine_attention = 1;
}
