/*
 * Speaks the Debug Adapter Protocol with an editor: JSON messages come in on standard input,
 * replies and events go out on a private copy of standard output. Before the program starts, one
 * function reads requests until a launch arrives, and that request is answered separately later.
 * From then on the engine calls in through a table of functions. At a stop, requests are handled
 * in a wait loop until one lets the program go; while it runs, they are picked up by polling. Both
 * ways share one session state, which can be saved as text and loaded again.
 */
#include "debug/debug_dap.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "debug/debug_value.h"

using json = nlohmann::json;

namespace {

// The protocol wants a thread id in its stop events; the program is shown as a single thread with
// this one.
constexpr int thread_id = 1;
constexpr int scope_base = 1;    // references 1..5: the kinds of variables
constexpr int parts_base = 100;  // references from 100: an array or a sprite
// Bounds both a declared body length and input that piles up without a header's end: 1048576
// bytes.
constexpr size_t message_max = 1u << 20;

// One session's state, kept in a single object because the functions in the engine's table are
// given no context of their own. The flags resumed and running are not opposites: resumed ends the
// wait at a stop, running decides which requests can be answered.
struct Dap {
    int out = -1;       // the protocol's standard output
    std::string input;  // read, not yet taken
    int seq = 1;
    bool gone = false;       // the client closed its side
    bool signalled = false;  // a wait for input ended by a signal
    // Set by a request that lets the program go or quit, so that waiting handles nothing more;
    // cleared at the next stop.
    bool resumed = false;
    bool configured = false;
    bool stop_on_entry = false;
    // The initialized event goes out once a session; this is saved and loaded with the rest so
    // that it is not repeated.
    bool initialized_sent = false;
    // True from the end of one stop to the start of the next. While it is set, handle refuses
    // requests that look at variables or frames.
    bool running = false;
    // Kept whole, because its answer goes out only after debug_dap_await_launch has returned and
    // must carry this request's seq.
    json launch_request;
    std::string path;                // the program's file, for the stack frames
    std::vector<std::string> parts;  // the names behind references from parts_base
};

Dap dap;

// Numbers the message and writes it whole behind its header. The length counts the bytes of the
// dumped text, not its characters, as the protocol requires.
void send(json message) {
    message["seq"] = dap.seq++;
    std::string body = message.dump();
    std::string whole = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const char* at = whole.data();
    size_t left = whole.size();
    while (left > 0) {
        // write may take only part of the text, so the rest is offered again from where it
        // stopped. A signal means a retry; another failure drops what is left without a word, and
        // a closed client is noticed on the reading side instead.
        ssize_t done = write(dap.out, at, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        at += done;
        left -= static_cast<size_t>(done);
    }
}

// The reply is tied to its request by request_seq. On failure the given body is replaced by an
// error object holding the message; on success the message is ignored. An empty body is left out
// altogether.
void respond(const json& request, bool success, const json& body = json::object(),
             const std::string& message = "") {
    json response = {{"type", "response"},
                     {"request_seq", request.value("seq", 0)},
                     {"command", request.value("command", "")},
                     {"success", success}};
    if (!body.empty()) response["body"] = body;
    if (!success) {
        response["message"] = message;
        response["body"] = {{"error", {{"id", 1}, {"format", message}}}};
    }
    send(response);
}

void event(const std::string& name, const json& body = json::object()) {
    json message = {{"type", "event"}, {"event", name}};
    if (!body.empty()) message["body"] = body;
    send(message);
}

// One message out of the input read, if a whole one is there: false
// otherwise. A header that is not one, or a body that is no JSON, is
// answered and dropped.
bool take_message(json* message) {
    for (;;) {
        size_t end = dap.input.find("\r\n\r\n");
        if (end == std::string::npos) {
            // Without a blank line there is no header to act on, so input is kept for the next
            // read, but only up to the limit; beyond it the whole buffer is thrown away.
            if (dap.input.size() > message_max) dap.input.clear();
            return false;
        }
        std::string header = dap.input.substr(0, end);
        size_t length_at = header.find("Content-Length:");
        // The 15 skips the field name "Content-Length:", and strtol passes over the space after
        // it. With no such field the length is -1, which the next check turns away.
        long length = length_at == std::string::npos
                          ? -1
                          : std::strtol(header.c_str() + length_at + 15, nullptr, 10);
        if (length < 0 || static_cast<size_t>(length) > message_max) {
            // Only the header and its blank line are removed, since the body's size is not known
            // or not believed. The field is searched for anywhere in a header, so stray bytes in
            // front of the next one need not hide it.
            dap.input.erase(0, end + 4);
            event("output",
                  {{"category", "stderr"},
                   {"output", "vuk: a message without a good Content-Length was dropped\n"}});
            continue;
        }
        // A body still on its way leaves the buffer untouched, header included, and the next call
        // starts over. For "Content-Length: 20", end is 18, so a whole message needs 18 + 4 + 20 =
        // 42 bytes.
        if (dap.input.size() < end + 4 + static_cast<size_t>(length)) return false;
        std::string body = dap.input.substr(end + 4, static_cast<size_t>(length));
        dap.input.erase(0, end + 4 + static_cast<size_t>(length));
        // With exceptions turned off, bad JSON gives a discarded value, which is tested below. The
        // message has already been taken out of the buffer, so a bad one cannot come round again.
        json parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("command") ||
            !parsed["command"].is_string()) {
            // The answer needs a seq to refer to: the one in the object if it has one, otherwise
            // 0.
            json bad = {{"seq", parsed.is_object() ? parsed.value("seq", 0) : 0}, {"command", ""}};
            respond(bad, false, json::object(), "not a request: " + body.substr(0, 80));
            continue;
        }
        *message = parsed;
        return true;
    }
}

// Reads what has come, waiting at most timeout_ms (-1: until something).
void read_input(int timeout_ms) {
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(STDIN_FILENO, &read_set);
    timeval wait{};
    // select wants seconds and microseconds apart: 1500 ms become 1 s and 500000 us. For a
    // negative timeout these values are not used, as a null pointer is passed and select waits
    // without limit.
    wait.tv_sec = timeout_ms / 1000;
    wait.tv_usec = (timeout_ms % 1000) * 1000;
    int ready =
        select(STDIN_FILENO + 1, &read_set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &wait);
    if (ready < 0 && errno == EINTR) dap.signalled = true;
    if (ready <= 0) return;
    char buffer[8192];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return;
    // Zero bytes after select reported readiness means end of file; an error other than a signal
    // is treated alike, as the client having gone.
    if (got <= 0) {
        dap.gone = true;
        return;
    }
    dap.input.append(buffer, static_cast<size_t>(got));
}

// What the editor is told it may use. The flags must agree with the requests in handle and the
// fields the breakpoint functions read, or the editor will offer what gets refused. Both places
// that answer initialize send this.
json capabilities() {
    return {{"supportsConfigurationDoneRequest", true},
            {"supportsConditionalBreakpoints", true},
            {"supportsHitConditionalBreakpoints", true},
            {"supportsFunctionBreakpoints", true},
            {"supportsEvaluateForHovers", true},
            {"supportsSetVariable", true},
            {"supportsStepBack", true},
            {"supportsTerminateRequest", true}};
}

// A key that is absent or holds something other than a string gives empty text, so optional fields
// such as condition can be passed on without a check.
std::string text_of(const json& args, const char* key) {
    auto at = args.find(key);
    return at != args.end() && at->is_string() ? at->get<std::string>() : "";
}

// ---- requests while the program stands still -------------------------------

void go(const json& request, DebugGo how) {
    std::string error;
    if (!debug_go(how, 0, &error)) {
        respond(request, false, json::object(), error);
        return;
    }
    json body = json::object();
    if (how == DEBUG_CONTINUE) body = {{"allThreadsContinued", true}};
    respond(request, true, body);
    dap.resumed = true;
}

// The reply has to go out before debug_back, because control comes back here only when the step
// back could not be made.
void back(const json& request, DebugBack how) {
    respond(request, true);
    std::string error;
    debug_back(how, &error);
    // Still here: it could not; the program stands where it stood.
    event("output", {{"category", "console"}, {"output", error + "\n"}});
    // The editor was told the request succeeded and takes the program to be moving, so it needs a
    // stop event to show the unchanged position again.
    event("stopped", {{"reason", "step"}, {"threadId", thread_id}, {"allThreadsStopped", true}});
}

// The request carries the full list of line breakpoints, so the old ones are deleted and the list
// is set afresh. Breakpoints with a function name belong to the other request and are left alone.
void set_breakpoints(const json& request) {
    const json args = request.value("arguments", json::object());
    std::vector<int> old;
    for (const DebugBreakpoint& b : debug_breakpoints()) {
        if (b.function.empty()) old.push_back(b.number);
    }
    // The numbers were gathered first so that the engine's list is not changed while it is being
    // walked.
    for (int number : old) debug_delete(number);
    json answered = json::array();
    for (const json& b : args.value("breakpoints", json::array())) {
        int line = b.value("line", 0);
        std::string error;
        // Number 0 means the breakpoint was refused. It still gets an entry, unverified and with
        // the reason, because the editor matches answers to its own list by position.
        int number =
            debug_break_line(line, text_of(b, "condition"), text_of(b, "hitCondition"), &error);
        json one = {{"verified", number != 0}, {"line", line}};
        if (number != 0) one["id"] = number;
        if (number == 0) one["message"] = error;
        answered.push_back(one);
    }
    respond(request, true, {{"breakpoints", answered}});
}

// The counterpart of set_breakpoints: it replaces only the breakpoints that have a function name.
void set_function_breakpoints(const json& request) {
    const json args = request.value("arguments", json::object());
    std::vector<int> old;
    for (const DebugBreakpoint& b : debug_breakpoints()) {
        if (!b.function.empty()) old.push_back(b.number);
    }
    for (int number : old) debug_delete(number);
    json answered = json::array();
    for (const json& b : args.value("breakpoints", json::array())) {
        std::string error;
        int number = debug_break_function(text_of(b, "name"), text_of(b, "condition"),
                                          text_of(b, "hitCondition"), &error);
        json one = {{"verified", number != 0}};
        if (number != 0) {
            one["id"] = number;
            // The request names a function, not a line, so the line the engine chose is looked up
            // by number for the editor to show.
            for (const DebugBreakpoint& made : debug_breakpoints()) {
                if (made.number == number) one["line"] = made.line;
            }
        } else {
            one["message"] = error;
        }
        answered.push_back(one);
    }
    respond(request, true, {{"breakpoints", answered}});
}

json source() {
    std::string name = dap.path;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return {{"name", name}, {"path", dap.path}};
}

void stack_trace(const json& request) {
    json frames = json::array();
    std::vector<DebugFrame> chain = debug_backtrace();
    for (size_t i = 0; i < chain.size(); ++i) {
        // Frame ids start at 1. Nothing here reads them back: scopes and evaluate answer alike
        // whichever frame the editor has selected.
        frames.push_back({{"id", static_cast<int>(i) + 1},
                          {"name", chain[i].function},
                          {"line", chain[i].line},
                          {"column", 1},
                          {"source", source()}});
    }
    respond(request, true, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
}

// The scopes are the engine's kinds of variables, not nested program scopes. The names stand in
// the order of the kind numbers: Sprites is kind 3 and gets reference 4, from which variables
// takes scope_base off again.
void scopes(const json& request) {
    static const char* const names[debug_variable_kinds] = {"Integers", "Strings", "Arrays",
                                                            "Sprites", "Save slots"};
    json list = json::array();
    for (int kind = 0; kind < debug_variable_kinds; ++kind) {
        list.push_back({{"name", names[kind]},
                        {"variablesReference", scope_base + kind},
                        {"expensive", false}});
    }
    respond(request, true, {{"scopes", list}});
}

// Called by the engine for each variable, with the JSON list as context. One that has parts is
// given a reference by storing its name: the first stored gets 100, the third 102. Reference 0
// tells the editor there is nothing to unfold.
void take_variable(const DebugVariable& v, void* context) {
    json* list = static_cast<json*>(context);
    int reference = 0;
    if (v.parts > 0) {
        dap.parts.push_back(v.name);
        reference = parts_base + static_cast<int>(dap.parts.size()) - 1;
    }
    list->push_back({{"name", v.name}, {"value", v.value}, {"variablesReference", reference}});
}

// The reference alone tells what is asked: 1 to 5 a kind, 100 and up a name stored by
// take_variable. Stored names are cleared at each stop, so a reference is good only until the
// program moves on.
void variables(const json& request) {
    int reference = request.value("arguments", json::object()).value("variablesReference", 0);
    json list = json::array();
    if (reference >= scope_base && reference < scope_base + debug_variable_kinds) {
        debug_variables(reference - scope_base, take_variable, &list);
    } else if (reference >= parts_base &&
               reference - parts_base < static_cast<int>(dap.parts.size())) {
        debug_variable_parts(dap.parts[static_cast<size_t>(reference - parts_base)], take_variable,
                             &list);
    } else {
        respond(request, false, json::object(), "there is no such variables reference");
        return;
    }
    respond(request, true, {{"variables", list}});
}

void evaluate(const json& request) {
    std::string expression = text_of(request.value("arguments", json::object()), "expression");
    std::string shown;
    std::string error;
    if (!debug_value_show(expression, &shown, &error)) {
        respond(request, false, json::object(), error);
        return;
    }
    respond(request, true, {{"result", shown}, {"variablesReference", 0}});
}

// A value as an editor sends it: a plain number is a VUK literal.
std::string vuk_value(const std::string& value) {
    bool number = !value.empty();
    for (size_t i = 0; i < value.size(); ++i) {
        number = number && ((value[i] >= '0' && value[i] <= '9') || (i == 0 && value[i] == '-'));
    }
    return number && value != "-" ? "." + value : value;
}

void set_variable(const json& request) {
    const json args = request.value("arguments", json::object());
    std::string name = text_of(args, "name");
    std::string value = vuk_value(text_of(args, "value"));
    std::string error;
    // Names beginning with "slot " are refused before debug_set is tried, which leaves error
    // empty; that picks the message below. Otherwise the engine gets one assignment, such as
    // X=.42.
    if (name.rfind("slot ", 0) == 0 || !debug_set(name + "=" + value, &error)) {
        respond(request, false, json::object(),
                error.empty() ? "a save slot is changed by the program only" : error);
        return;
    }
    std::string shown;
    // The value is read back so that the editor shows it in the engine's form, not as it was
    // typed.
    debug_value_show(name, &shown, &error);
    respond(request, true, {{"value", shown}});
}

// The order of the branches matters. Those above the running check are answered at any time; those
// below it need a standing program, except pause, disconnect and terminate, which the check lets
// through. A new request that reads program state belongs below it.
void handle(const json& request) {
    const std::string command = request.value("command", "");
    if (command == "initialize") {
        respond(request, true, capabilities());
    } else if (command == "setBreakpoints") {
        set_breakpoints(request);
    } else if (command == "setFunctionBreakpoints") {
        set_function_breakpoints(request);
    } else if (command == "setExceptionBreakpoints") {
        respond(request, true, {{"breakpoints", json::array()}});
    } else if (command == "configurationDone") {
        respond(request, true);
        dap.configured = true;
        // The first stop is not reported by stopped, so it is settled here: either the editor is
        // told of a stop on entry and the wait goes on, or the program is let go at once.
        if (dap.stop_on_entry) {
            event("stopped",
                  {{"reason", "entry"}, {"threadId", thread_id}, {"allThreadsStopped", true}});
        } else {
            std::string ignored;
            debug_go(DEBUG_CONTINUE, 0, &ignored);
            dap.resumed = true;
        }
    } else if (command == "threads") {
        respond(request, true, {{"threads", json::array({{{"id", thread_id}, {"name", "VUK"}}})}});
    } else if (dap.running && command != "pause" && command != "disconnect" &&
               command != "terminate") {
        respond(request, false, json::object(), "the program is running: pause it first");
    } else if (command == "stackTrace") {
        stack_trace(request);
    } else if (command == "scopes") {
        scopes(request);
    } else if (command == "variables") {
        variables(request);
    } else if (command == "evaluate") {
        evaluate(request);
    } else if (command == "setVariable") {
        set_variable(request);
    } else if (command == "continue") {
        go(request, DEBUG_CONTINUE);
    } else if (command == "next") {
        go(request, DEBUG_NEXT);
    } else if (command == "stepIn") {
        go(request, DEBUG_STEP);
    } else if (command == "stepOut") {
        go(request, DEBUG_FINISH);
    } else if (command == "stepBack") {
        back(request, DEBUG_BACK_STEP);
    } else if (command == "reverseContinue") {
        back(request, DEBUG_BACK_CONTINUE);
    } else if (command == "pause") {
        respond(request, true);
        // The stop itself is reported later, through stopped. With the program already standing,
        // the request is only acknowledged.
        if (dap.running) debug_pause();
    } else if (command == "disconnect" || command == "terminate") {
        respond(request, true);
        std::string ignored;
        debug_go(DEBUG_QUIT, 0, &ignored);
        // Ends the wait in waiting, so that the engine can act on the quit.
        dap.resumed = true;
    } else if (command == "launch") {
        respond(request, false, json::object(), "the program is launched already");
    } else {
        respond(request, false, json::object(), "vuk debug does not know the request " + command);
    }
}

// Called by debug_stand_still; true means keep waiting, false that the stop is over. Messages
// already in the buffer are handled before reading, because select sees only new bytes and could
// block with a request at hand. Once resumed is set the rest stay in the buffer: a stackTrace sent
// right after a continue is left for poll or the next stop.
bool waiting(void*, int timeout_ms) {
    json request;
    while (!dap.resumed && take_message(&request)) handle(request);
    if (dap.resumed) return false;
    // Looked at only after the buffer has been worked through, so requests sent just before the
    // client closed are still carried out.
    if (dap.gone) {
        std::string ignored;
        debug_go(DEBUG_QUIT, 0, &ignored);
        return false;
    }
    read_input(timeout_ms);
    while (!dap.resumed && take_message(&request)) handle(request);
    return !dap.resumed;
}

// ---- the engine's side -----------------------------------------------------

void stopped(const DebugStop& stop) {
    // These are reset before any event goes out, since the requests the events bring on are judged
    // by them. Clearing the parts makes the references of the previous stop invalid.
    dap.resumed = false;
    dap.running = false;
    dap.parts.clear();
    // Breakpoints can be set from now on: the program is tokenized (or
    // stopped by an error on the way there).
    if (!dap.initialized_sent) {
        dap.initialized_sent = true;
        event("initialized");
    }
    // The stop at the start gets no event; the editor first sends its breakpoints and then
    // configurationDone, which decides what happens.
    if (stop.kind != DEBUG_STOP_START) {
        const char* reason = "step";
        if (stop.kind == DEBUG_STOP_BREAKPOINT) reason = "breakpoint";
        if (stop.kind == DEBUG_STOP_WATCH) reason = "data breakpoint";
        if (stop.kind == DEBUG_STOP_PAUSE) reason = "pause";
        if (stop.kind == DEBUG_STOP_ERROR) reason = "exception";
        json body = {{"reason", reason}, {"threadId", thread_id}, {"allThreadsStopped", true}};
        if (stop.kind == DEBUG_STOP_BREAKPOINT) body["hitBreakpointIds"] = {stop.breakpoint};
        if (stop.kind == DEBUG_STOP_ERROR) {
            body["text"] = stop.text;
            body["description"] = "Error at line " + std::to_string(stop.line) + ": " + stop.text;
        } else if (!stop.text.empty()) {
            body["description"] = stop.text;
        }
        event("stopped", body);
    }
    // Requests are handled inside this call, through waiting. The program counts as running only
    // once it returns.
    debug_stand_still(waiting, nullptr);
    dap.running = true;
}

// The session stays until the client says it is done (or goes away).
void ended(int status) {
    event("exited", {{"exitCode", status}});
    event("terminated");
    for (;;) {
        json request;
        while (take_message(&request)) {
            const std::string command = request.value("command", "");
            if (command == "disconnect" || command == "terminate") {
                respond(request, true);
                return;
            }
            respond(request, false, json::object(), "the program has ended");
        }
        // Gone, or told to end (the editor stops the adapter with SIGTERM).
        if (dap.gone || dap.signalled) return;
        read_input(-1);
    }
}

// The program's text is wrapped in an output event, because raw text among the protocol's messages
// would break their framing.
void console(const char* text) {
    event("output", {{"category", "stdout"}, {"output", text}});
}

// The running program's counterpart of waiting: a timeout of 0 takes what has already come and
// does not hold the program up.
void poll() {
    read_input(0);
    json request;
    while (take_message(&request)) handle(request);
    if (dap.gone) {
        std::string ignored;
        debug_go(DEBUG_QUIT, 0, &ignored);
    }
}

// Holds what the conversation needs to go on: bytes read but not yet handled, the next sequence
// number, and whether initialized was sent. The stop's own state is left out, as stopped sets it
// anew.
std::string save() {
    json saved = {{"input", dap.input},
                  {"seq", dap.seq},
                  {"configured", dap.configured},
                  {"initialized", dap.initialized_sent},
                  {"path", dap.path}};
    return saved.dump();
}

void load(const std::string& text) {
    json saved = json::parse(text, nullptr, false);
    // Text that is not a JSON object leaves the session as it is.
    if (!saved.is_object()) return;
    dap.input = saved.value("input", "");
    dap.seq = saved.value("seq", dap.seq);
    dap.configured = saved.value("configured", true);
    dap.initialized_sent = saved.value("initialized", true);
    dap.path = saved.value("path", dap.path);
    // The entry stop belongs to the first start; with this off, a later configurationDone would
    // let the program go.
    dap.stop_on_entry = false;
}

// Filled by position, so the order must match the members of DebugUi.
DebugUi ui_table = {stopped, ended, console, save, load, poll};

}  // namespace

// Serves requests until a launch comes, and gives false if the client ends the session or goes
// away first. After true, the launch is still unanswered and debug_dap_launch_answer must follow.
// Messages that came behind the launch stay in the buffer for waiting.
bool debug_dap_await_launch(DapLaunch* launch) {
    // Standard output is the protocol's; the program's and the host's lines
    // for it go to standard error.
    dap.out = dup(STDOUT_FILENO);
    // The copy must be made first: this call points descriptor 1 at standard error, and the
    // original output could no longer be reached through it.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    for (;;) {
        json request;
        while (take_message(&request)) {
            const std::string command = request.value("command", "");
            if (command == "initialize") {
                respond(request, true, capabilities());
            } else if (command == "launch") {
                const json args = request.value("arguments", json::object());
                launch->program = text_of(args, "program");
                launch->display = text_of(args, "display");
                launch->keys = text_of(args, "keys");
                launch->stop_on_entry = args.value("stopOnEntry", false);
                dap.stop_on_entry = launch->stop_on_entry;
                dap.launch_request = request;
                char resolved[PATH_MAX];
                // The full path lets the editor match stack frames to its open file. If it cannot
                // be resolved, for instance because the file does not exist, the name is kept as
                // given.
                dap.path = realpath(launch->program.c_str(), resolved) != nullptr
                               ? std::string(resolved)
                               : launch->program;
                return true;
            } else if (command == "disconnect" || command == "terminate") {
                respond(request, true);
                return false;
            } else {
                respond(request, false, json::object(), "launch the program first");
            }
        }
        if (dap.gone) return false;
        read_input(-1);
    }
}

// Call it once, after debug_dap_await_launch has returned true, as it answers the request stored
// there. A failed launch also ends the session for the editor with terminated.
void debug_dap_launch_answer(bool ok, const std::string& message) {
    respond(dap.launch_request, ok, json::object(), message);
    if (!ok) event("terminated");
}

const DebugUi* debug_dap_ui() {
    return &ui_table;
}
