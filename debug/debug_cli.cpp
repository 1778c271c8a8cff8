/*
 * Drives the debugger from a command line: the engine calls back through a table, and typed lines
 * become engine calls. At a stop, stopped() composes the report and read_commands() stands still
 * while waiting() takes input, until a command sets cli.resumed. Lines go to execute(), which
 * finds them in the command table; commands that let the program go on do so through go(). State
 * between callbacks sits in the global cli, part of which save() and load() carry to the process
 * that takes over on a step back. Input comes through readline if built in and on a terminal, else
 * from plain reads.
 */
#include "debug/debug_cli.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debug/debug_value.h"
#include "host/core/host.h"

#ifdef VUK_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace {

// An expression shown again at later stops. Its number comes from cli.next_display, which keeps
// counting after an undisplay, so a number is not handed out twice.
struct Display {
    int number = 0;
    std::string what;
};

#ifdef VUK_HAVE_READLINE
// Declared early because back() has to install it as readline's handler again.
void on_line(char* line);
#endif

// One instance lives through the whole session. read_commands() resets resumed, begun and
// stop_text at each stop; the displays, pending input and last command stay from one stop to the
// next.
struct Cli {
    bool resumed = false;  // a command has said how the program goes on
    bool ran = false;      // `run` has been given
    bool at_prompt = false;
    bool line_editing = false;
    bool error_stop = false;
    int list_next = 0;  // the line a bare `list` goes on from
    std::vector<Display> displays;
    int next_display = 1;
    std::string pending;  // input without line editing, not yet a whole line
    std::string last_command;
    bool begun = false;     // the stop has been told and the prompt shown
    std::string stop_text;  // what the stop says
};

Cli cli;
// Set by the signal handler and cleared in waiting(), hence the type: a handler may write it while
// ordinary code runs.
volatile sig_atomic_t interrupted = 0;
// bench/debug_bench.cpp reads until exactly this text to know that a command is done, so a change
// here has to be made there too.
constexpr const char* prompt = "(vuk) ";

// Adds a newline only where the text lacks one, so an empty text prints a blank line. The flush
// matters when stdout is a pipe: a reader waiting for an answer would otherwise see nothing until
// the buffer fills.
void say(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The first word and the rest.
void split(const std::string& text, std::string* word, std::string* rest) {
    // "  break 12 if %K=.6000 " gives the word "break" and the rest "12 if %K=.6000". A text
    // without a space gives an empty rest, and a blank text gives two empty strings.
    std::string t = trimmed(text);
    size_t space = t.find_first_of(" \t");
    *word = t.substr(0, space);
    *rest = space == std::string::npos ? "" : trimmed(t.substr(space));
}

// Takes bare digits only, so "-3" and "+3" are refused. The limit of six digits keeps the value at
// 999999 or below, where atoi cannot overflow. On false, *number is left as it was.
bool number_of(const std::string& text, int* number) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    *number = std::atoi(text.c_str());
    return true;
}

std::string where() {
    std::vector<DebugFrame> frames = debug_backtrace();
    if (frames.empty()) return "before the start";
    return frames[0].function + " at line " + std::to_string(frames[0].line);
}

std::string listed_line(int line) {
    int current = debug_line();
    bool has_break = false;
    for (const DebugBreakpoint& b : debug_breakpoints()) has_break = has_break || b.line == line;
    char head[32];
    std::snprintf(head, sizeof head, "%c%5d %s ", has_break ? 'b' : ' ', line,
                  line == current ? "=>" : "  ");
    return head + debug_source_line(line);
}

std::string displays_text() {
    std::string text;
    for (const Display& d : cli.displays) {
        std::string shown;
        std::string error;
        // A display that cannot be evaluated at this stop shows its error in parentheses and stays
        // in the list, since it may have a value again at a later one.
        if (!debug_value_show(d.what, &shown, &error)) shown = "(" + error + ")";
        text += std::to_string(d.number) + ": " + d.what + " = " + shown + "\n";
    }
    return text;
}

void show_displays() {
    std::string text = displays_text();
    if (!text.empty()) say(text);
}

// ---- commands --------------------------------------------------------------

// Every way on counts as the run started (so `run` says it is running).
void go(DebugGo how, int line = 0) {
    cli.ran = true;
    std::string error;
    // When the engine refuses, resumed stays false, so the wait goes on and the user gets another
    // prompt. Setting resumed is what ends the stop.
    if (!debug_go(how, line, &error)) {
        say(error);
        return;
    }
    cli.resumed = true;
}

void command_run(const std::string&) {
    if (cli.ran) {
        say("The program is running already: continue goes on (a run starts once).");
        return;
    }
    go(DEBUG_CONTINUE);
}

void command_continue(const std::string&) {
    go(DEBUG_CONTINUE);
}

void command_step(const std::string&) {
    go(DEBUG_STEP);
}

void command_next(const std::string&) {
    go(DEBUG_NEXT);
}

void command_finish(const std::string&) {
    go(DEBUG_FINISH);
}

void command_frame(const std::string&) {
    go(DEBUG_FRAME);
}

void command_until(const std::string& rest) {
    int line = 0;
    if (!number_of(rest, &line)) {
        say("until takes a line number");
        return;
    }
    go(DEBUG_UNTIL, line);
}

// break LINE|FUNCTION [if CONDITION] [hits COUNT]
void command_break(const std::string& rest) {
    std::string where_text;
    std::string tail;
    split(rest, &where_text, &tail);
    if (where_text.empty()) {
        say("break takes a line or a function: break LINE|FUNCTION [if CONDITION] [hits N]");
        return;
    }
    std::string condition;
    std::string hits;
    // Takes the tail in pairs of word and value: "if %K=.6000 hits 3" gives if with "%K=.6000",
    // then hits with "3". A value ends at the first space, so a condition has to be written
    // without spaces. The pairs may come in either order, and a repeated one replaces the earlier.
    while (!tail.empty()) {
        std::string word;
        std::string value_and_rest;
        split(tail, &word, &value_and_rest);
        std::string value;
        split(value_and_rest, &value, &tail);
        if ((word != "if" && word != "hits") || value.empty()) {
            say("after the place, break takes if CONDITION and hits N, not " + word);
            return;
        }
        (word == "if" ? condition : hits) = value;
    }
    std::string error;
    int line = 0;
    // Digits alone mean a line, and other text is taken as a function's name. Both calls give the
    // new breakpoint's number, with 0 for failure and the reason in error.
    int number = number_of(where_text, &line)
                     ? debug_break_line(line, condition, hits, &error)
                     : debug_break_function(where_text, condition, hits, &error);
    if (number == 0) {
        say(error);
        return;
    }
    // The answer is read back from the engine's list rather than from what was typed, because for
    // a function only the engine's entry has the line.
    for (const DebugBreakpoint& b : debug_breakpoints()) {
        if (b.number != number) continue;
        std::string text =
            "Breakpoint " + std::to_string(number) + " at line " + std::to_string(b.line);
        if (!b.function.empty()) text += " (" + b.function + ")";
        if (!b.condition.empty()) text += " if " + b.condition;
        if (!b.hits.empty()) text += " hits " + b.hits;
        say(text);
    }
}

void command_delete(const std::string& rest) {
    if (rest.empty()) {
        debug_delete_all();
        say("Deleted every breakpoint and watch.");
        return;
    }
    std::string word;
    std::string tail = rest;
    while (!tail.empty()) {
        std::string more;
        split(tail, &word, &more);
        tail = more;
        int number = 0;
        // A bad number is reported and the loop goes on, so "delete 1 x 2" still deletes 2.
        if (!number_of(word, &number) || !debug_delete(number)) {
            say("There is no breakpoint or watch " + word + ".");
        }
    }
}

void command_print(const std::string& rest) {
    std::string shown;
    std::string error;
    if (rest.empty()) {
        say("print takes an expression, a variable or slot N");
        return;
    }
    if (!debug_value_show(rest, &shown, &error)) {
        say(error);
        return;
    }
    say(rest + " = " + shown);
}

void command_display(const std::string& rest) {
    if (rest.empty()) {
        show_displays();
        return;
    }
    std::string shown;
    std::string error;
    // Evaluated once before it is added, so a mistyped expression is refused here and does not
    // repeat its error at every stop.
    if (!debug_value_show(rest, &shown, &error)) {
        say(error);
        return;
    }
    cli.displays.push_back({cli.next_display++, rest});
    say(std::to_string(cli.displays.back().number) + ": " + rest + " = " + shown);
}

void command_undisplay(const std::string& rest) {
    int number = 0;
    if (rest.empty()) {
        cli.displays.clear();
        return;
    }
    if (number_of(rest, &number)) {
        for (size_t i = 0; i < cli.displays.size(); ++i) {
            if (cli.displays[i].number == number) {
                cli.displays.erase(cli.displays.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    say("There is no display " + rest + ".");
}

void command_set(const std::string& rest) {
    std::string text = rest;
    // Accepts gdb's form too: "set var %A=.1" means the same as "set %A=.1".
    if (text.rfind("var ", 0) == 0) text = text.substr(4);
    std::string error;
    if (!debug_set(text, &error)) say(error);
}

// A step back leaves this process when it works: the terminal is put back
// as readline found it first, for the one that takes over.
void back(DebugBack how) {
#ifdef VUK_HAVE_READLINE
    if (cli.line_editing) rl_callback_handler_remove();
#endif
    std::string error;
    // Coming back from this call at all means that the step failed, so the message is printed
    // without a test. resumed stays false, and the prompt is put back for the next command.
    debug_back(how, &error);
    say(error);
#ifdef VUK_HAVE_READLINE
    if (cli.line_editing) rl_callback_handler_install(prompt, on_line);
#endif
}

void command_reverse_step(const std::string&) {
    back(DEBUG_BACK_STEP);
}

void command_reverse_next(const std::string&) {
    back(DEBUG_BACK_NEXT);
}

void command_reverse_continue(const std::string&) {
    back(DEBUG_BACK_CONTINUE);
}

void command_reverse_frame(const std::string&) {
    back(DEBUG_BACK_FRAME);
}

void command_watch(const std::string& rest) {
    if (rest.empty()) {
        say("watch takes a variable or an expression");
        return;
    }
    std::string error;
    int number = debug_watch(rest, &error);
    if (number == 0) {
        say(error);
        return;
    }
    // The new watch is taken to be the last in the engine's list, and its stored value is the one
    // that later changes are told against.
    say("Watch " + std::to_string(number) + ": " + rest + " = " + debug_watches().back().last);
}

void command_backtrace(const std::string&) {
    std::vector<DebugFrame> frames = debug_backtrace();
    if (frames.empty()) say("The program has not started.");
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string text = "#" + std::to_string(i) + "  " + frames[i].function + " at line " +
                           std::to_string(frames[i].line);
        if (i > 0) text += " (FRUN)";
        say(text);
    }
}

void command_list(const std::string& rest) {
    int count = debug_source_line_count();
    int centre = 0;
    int first = 0;
    if (rest.empty()) {
        first = cli.list_next;
        if (first == 0) {
            centre = debug_line() > 0 ? debug_line() : 1;
            first = centre - 5;
        }
    } else if (number_of(rest, &centre)) {
        if (centre < 1 || centre > count) {
            say("There is no line " + rest + ": the program has " + std::to_string(count) +
                " lines.");
            return;
        }
        first = centre - 5;
    } else {
        say("list takes a line number");
        return;
    }
    // Ten lines are shown, five of them before the centre: "list 20" gives 15 to 24 and leaves 25
    // for the next. Near the top the window slides rather than shrinks, so "list 3" starts at -2,
    // is moved to 1 and ends at 10.
    if (first < 1) first = 1;
    if (first > count) {
        say("Line " + std::to_string(count) + " is the last.");
        return;
    }
    int last = first + 9 > count ? count : first + 9;
    std::string text;
    for (int line = first; line <= last; ++line) text += listed_line(line) + "\n";
    say(text);
    cli.list_next = last + 1;
}

void command_info(const std::string& rest) {
    std::string what;
    std::string tail;
    split(rest, &what, &tail);
    if (what == "breakpoints" || what == "break" || what == "b" || what == "watch" ||
        what == "watches") {
        if (debug_breakpoints().empty() && debug_watches().empty()) {
            say("No breakpoints or watches.");
            return;
        }
        std::string text = "Num  What\n";
        for (const DebugBreakpoint& b : debug_breakpoints()) {
            text += std::to_string(b.number) + "    breakpoint at line " + std::to_string(b.line);
            if (!b.function.empty()) text += " (" + b.function + ")";
            if (!b.condition.empty()) text += " if " + b.condition;
            if (!b.hits.empty()) text += " hits " + b.hits;
            text += ", reached " + std::to_string(b.hit_count) + " times\n";
        }
        for (const DebugWatch& w : debug_watches()) {
            text += std::to_string(w.number) + "    watch " + w.what + " = " + w.last + "\n";
        }
        say(text);
    } else if (what == "keys") {
        say(debug_keys_text());
    } else if (what == "screen") {
        say(debug_screen_text());
    } else if (what == "display") {
        show_displays();
    } else if (what == "line") {
        say(debug_started() ? where() : "The program has not started.");
    } else {
        say("info takes breakpoints, keys, screen, display or line");
    }
}

void command_quit(const std::string&) {
    go(DEBUG_QUIT);
}

// The table needs the address of this function, and the function prints the table, so one of them
// has to be declared first.
void command_help(const std::string&);

// An empty alias means the command has none. help is shown as it stands, and run gets the trimmed
// text after the command's word.
struct Command {
    const char* name;
    const char* alias;
    void (*run)(const std::string& rest);
    const char* help;
};

const Command commands[] = {
    {"run", "r", command_run, "start the program"},
    {"continue", "c", command_continue, "go on to the next breakpoint, watch or the end"},
    {"step", "s", command_step, "one statement (into a FRUN)"},
    {"next", "n", command_next, "one statement, over a FRUN"},
    {"finish", "fin", command_finish, "to the FEND of this function"},
    {"until", "u", command_until, "until LINE: to that line (or out of this function)"},
    {"frame", "fr", command_frame, "to the statement after the next DRAW"},
    {"reverse-step", "rs", command_reverse_step, "back to the statement before this one"},
    {"reverse-next", "rn", command_reverse_next, "back one statement, over a FRUN"},
    {"reverse-continue", "rc", command_reverse_continue,
     "back to the last breakpoint or watch change"},
    {"reverse-frame", "rf", command_reverse_frame, "back to the statement after the last DRAW"},
    {"break", "b", command_break, "break LINE|FUNCTION [if CONDITION] [hits N]"},
    {"delete", "d", command_delete, "delete [N...]: breakpoints and watches (all without N)"},
    {"watch", "w", command_watch, "watch WHAT: stop after a statement that changes it"},
    {"print", "p", command_print, "print EXPRESSION | $S | @A | ^S | slot N | slots"},
    {"display", "disp", command_display, "display WHAT: print it at every stop"},
    {"undisplay", "undisp", command_undisplay, "undisplay [N]"},
    {"set", "", command_set, "set %V=EXPRESSION, @A(i)=..., ^S.X=..., $S=\"text\""},
    {"backtrace", "bt", command_backtrace, "the FRUN chain with its lines"},
    {"list", "l", command_list, "list [LINE]: the source around the line"},
    {"info", "i", command_info, "info breakpoints | keys | screen | display | line"},
    {"quit", "q", command_quit, "end the program as the break key does"},
    {"help", "h", command_help, "this list"},
};

void command_help(const std::string&) {
    std::string text;
    for (const Command& c : commands) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-10s %-7s %s\n", c.name, c.alias, c.help);
        text += line;
    }
    say(text + "Expressions are VUK's: %SCORE+.1, ^BALL.X>.100, @MAP(.3).");
}

void execute(const std::string& typed) {
    std::string line = trimmed(typed);
    // An empty line repeats a step, as in gdb.
    if (line.empty()) {
        if (cli.last_command != "step" && cli.last_command != "next" && cli.last_command != "s" &&
            cli.last_command != "n" && cli.last_command != "list" && cli.last_command != "l") {
            return;
        }
        line = cli.last_command;
    }
    std::string word;
    std::string rest;
    split(line, &word, &rest);
    for (const Command& c : commands) {
        if (word == c.name || (c.alias[0] != 0 && word == c.alias)) {
            // Stored before the command runs. An unknown word does not get this far, so a typing
            // error leaves the command to repeat unchanged.
            cli.last_command = word;
            // Another command breaks off the listing. As the commands that move the program pass
            // here too, the first bare list after a stop centres on the new line.
            if (c.run != command_list) cli.list_next = 0;
            c.run(rest);
            return;
        }
    }
    say("Unknown command \"" + word + "\": help lists them.");
}

// ---- reading ---------------------------------------------------------------

#ifdef VUK_HAVE_READLINE
void on_line(char* line) {
    // readline passes null at the end of input, for instance on Ctrl-D at an empty line; that ends
    // the program as quit does.
    if (line == nullptr) {
        say("quit");
        go(DEBUG_QUIT);
        return;
    }
    if (line[0] != 0) add_history(line);
    execute(line);
    // readline allocates each line and leaves freeing it to the handler; add_history keeps a copy
    // of its own.
    std::free(line);
    // Once the program goes on, readline must let go of the terminal, which it had in its own
    // mode. begin_reading() installs the handler again at the next stop.
    if (cli.resumed) rl_callback_handler_remove();
}
#endif

// Called when select has found input, so the read gives what is there without waiting for a whole
// line. An incomplete line stays in cli.pending until its newline comes.
void plain_input(int timeout_ms) {
    (void)timeout_ms;
    char buffer[512];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    // A signal is not the end of input: the next wait tries again. A closed input or another error
    // quits, since no further command could come.
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
        go(DEBUG_QUIT);
        return;
    }
    cli.pending.append(buffer, static_cast<size_t>(got));
    size_t end = 0;
    // Stops at the first command that lets the program go on. With "step\nprint %A\n" read at
    // once, the print stays pending and begin_reading() runs it at the next stop, when the step is
    // done.
    while (!cli.resumed && (end = cli.pending.find('\n')) != std::string::npos) {
        std::string line = cli.pending.substr(0, end);
        cli.pending.erase(0, end + 1);
        execute(line);
        if (!cli.resumed) {
            std::fputs(prompt, stdout);
            std::fflush(stdout);
        }
    }
}

void begin_reading();

// One turn of the wait at a stop: true asks for another, false says that the program may go on.
// The first turn tells the stop, and lines already pending may resume the program there, which is
// why resumed is tested straight afterwards.
bool waiting(void*, int timeout_ms) {
    if (!cli.begun) begin_reading();
    if (cli.resumed) return false;
    // Ctrl-C at the prompt drops the line being typed and starts a new one; it does not touch the
    // program. The work is done here because readline's calls do not belong in a signal handler.
    if (interrupted != 0) {
        interrupted = 0;
#ifdef VUK_HAVE_READLINE
        if (cli.line_editing) {
            rl_replace_line("", 0);
            rl_crlf();
            rl_on_new_line();
            rl_redisplay();
        }
#endif
    }
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(STDIN_FILENO, &read_set);
    // 1500 ms becomes 1 s and 500,000 us. A negative timeout passes a null pointer instead, and
    // select then waits until input or a signal comes.
    timeval wait{};
    wait.tv_sec = timeout_ms / 1000;
    wait.tv_usec = (timeout_ms % 1000) * 1000;
    int ready =
        select(STDIN_FILENO + 1, &read_set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &wait);
    // Covers both a timeout and a select cut short by a signal. Returning true leads to another
    // turn, where the interrupted flag is looked at.
    if (ready <= 0) return !cli.resumed;
#ifdef VUK_HAVE_READLINE
    if (cli.line_editing) {
        // Takes the input readline has waiting, a character at a time; on_line runs from inside
        // this call when a line is complete, so resumed may have changed on return.
        rl_callback_read_char();
        return !cli.resumed;
    }
#endif
    plain_input(timeout_ms);
    return !cli.resumed;
}

// The first wait of a stop: the front end has given the terminal back by
// now, so what the stop says and the prompt go out here.
void begin_reading() {
    cli.begun = true;
    say(cli.stop_text);
#ifdef VUK_HAVE_READLINE
    // Asked anew at each stop. Input from a pipe or a file gets the plain reader even in a build
    // with readline.
    cli.line_editing = isatty(STDIN_FILENO) != 0;
    if (cli.line_editing) rl_callback_handler_install(prompt, on_line);
#endif
    if (!cli.line_editing) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
        // Whole lines already read go first.
        size_t end = 0;
        // These lines came in with an earlier read, so select would not report them: waiting for
        // new input first could leave them standing for good.
        while (!cli.resumed && (end = cli.pending.find('\n')) != std::string::npos) {
            std::string line = cli.pending.substr(0, end);
            cli.pending.erase(0, end + 1);
            execute(line);
            if (!cli.resumed) {
                std::fputs(prompt, stdout);
                std::fflush(stdout);
            }
        }
    }
}

// Only stores the text; begin_reading() prints it on the first turn. resumed has to be cleared
// before the wait, or the command that ended the last stop would end this one at once. at_prompt
// holds for the length of the wait and tells on_interrupt() what Ctrl-C means.
void read_commands(const std::string& stop_text) {
    cli.resumed = false;
    cli.begun = false;
    cli.at_prompt = true;
    cli.stop_text = stop_text;
    debug_stand_still(waiting, nullptr);
    cli.at_prompt = false;
}

// While the program runs, Ctrl-C asks the engine for a pause, which comes back as a stop of its
// own kind; at the prompt it only leaves a flag for waiting().
void on_interrupt(int) {
    if (cli.at_prompt) {
        interrupted = 1;
    } else {
        debug_pause();
    }
}

// ---- the engine's side -----------------------------------------------------

void stopped(const DebugStop& stop) {
    std::string head;
    switch (stop.kind) {
        case DEBUG_STOP_START:
            head = "Before the first statement, " + where() +
                   ". run starts the program; help lists the commands.";
            break;
        case DEBUG_STOP_BREAKPOINT:
            head = "Breakpoint " + std::to_string(stop.breakpoint) + ", " + where();
            if (!stop.text.empty()) head += "\n" + stop.text;
            break;
        case DEBUG_STOP_WATCH:
            head = "Watch " + std::to_string(stop.breakpoint) + ": " + stop.text + "\n" + where();
            break;
        case DEBUG_STOP_FRAME:
            head = "Frame shown; " + where();
            break;
        case DEBUG_STOP_PAUSE:
            head = "Paused, " + where();
            break;
        case DEBUG_STOP_BACK:
            head = stop.text.empty() ? where() : "Back at " + stop.text + ", " + where();
            break;
        case DEBUG_STOP_ERROR:
            cli.error_stop = true;
            head = "Error at line " + std::to_string(stop.line) + ": " + stop.text +
                   "\nThe program stops here; continue ends it.";
            break;
        default:
            head = where();
    }
    std::string text;
    // The terminal's picture is put away while commands are read: it is
    // shown here instead, as it stands.
    if (std::strcmp(host_front_end_name(), "term") == 0) text += debug_screen_cells();
    text += head + "\n";
    // The source line follows only when the stop has one. An error's head already names its line.
    if (stop.line > 0 && stop.kind != DEBUG_STOP_ERROR) text += listed_line(stop.line) + "\n";
    if (stop.kind != DEBUG_STOP_START) text += displays_text();
    read_commands(text);
}

void ended(int status) {
    say("[the program ended with status " + std::to_string(status) + "]");
}

// The displays and the history, for the checkpoint that takes over.
std::string save() {
    // Input read but not yet taken goes along: standard input is shared.
    std::string text = std::to_string(cli.pending.size()) + "\n" + cli.pending;
    // After the counted input come the next display number, one "number what" line for each
    // display, an empty line, and then the history. The count is needed because pending input may
    // hold newlines itself: "s\ns" is written as 3, a newline and those three characters.
    text += std::to_string(cli.next_display) + "\n";
    for (const Display& d : cli.displays) text += std::to_string(d.number) + " " + d.what + "\n";
    text += "\n";
#ifdef VUK_HAVE_READLINE
    HIST_ENTRY** entries = history_list();
    for (int i = 0; entries != nullptr && entries[i] != nullptr; ++i) {
        text += std::string(entries[i]->line) + "\n";
    }
#endif
    return text;
}

// Reads what save() wrote and replaces this process's own displays, so the order here must match
// save(). ran is set because a session that stepped back had started, and run must not start it
// again.
void load(const std::string& whole) {
    cli.displays.clear();
    cli.ran = true;
    size_t first = whole.find('\n');
    if (first == std::string::npos) return;
    size_t pending = std::strtoul(whole.c_str(), nullptr, 10);
    cli.pending = whole.substr(first + 1, pending);
    // With "3\ns\ns2\n1 %A\n\n" the count ends at 1, pending takes the three characters from 2,
    // and saved begins at 5 with "2\n1 %A". The min keeps a count larger than the text from
    // starting substr past its end, which would throw.
    std::string saved = whole.substr(std::min(whole.size(), first + 1 + pending));
    size_t at = saved.find('\n');
    if (at == std::string::npos) return;
    cli.next_display = std::atoi(saved.c_str());
    ++at;
    size_t end = 0;
    // Ends at the empty line, where the newline found is at the very start of the search. For
    // "2\n1 %A\n\n" the display ends at 6, the next search starts at 7 and finds 7, and the
    // history begins at 8.
    while ((end = saved.find('\n', at)) != std::string::npos && end != at) {
        std::string line = saved.substr(at, end - at);
        size_t space = line.find(' ');
        if (space != std::string::npos) {
            cli.displays.push_back({std::atoi(line.c_str()), line.substr(space + 1)});
        }
        at = end + 1;
    }
    at = end == std::string::npos ? saved.size() : end + 1;
#ifdef VUK_HAVE_READLINE
    // The process taking over has a history from when its checkpoint was made; it is dropped so
    // that the lines carried over do not appear twice.
    clear_history();
    while ((end = saved.find('\n', at)) != std::string::npos) {
        add_history(saved.substr(at, end - at).c_str());
        at = end + 1;
    }
#endif
}

// Filled by position, so the order must follow the fields of DebugUi.
DebugUi ui_table = {stopped, ended, nullptr, save, load};

}  // namespace

// Sets up the signal handling and hands out the table, which is static and stays with this code.
const DebugUi* debug_cli_ui() {
    struct sigaction action;
    // Zeroing leaves SA_RESTART out of the flags, so a read cut short by Ctrl-C returns EINTR
    // instead of starting again; plain_input() counts on that.
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
#ifdef VUK_HAVE_READLINE
    // Keeps readline from putting its own SIGINT handler in place of on_interrupt() while it
    // reads; it still follows changes of the window's size.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 1;
    // Tab inserts nothing special: there are no file names to complete.
    rl_bind_key('\t', rl_insert);
#endif
    return &ui_table;
}
