/*
 * Runs a language server over two file descriptors, one JSON-RPC message at a time. lsp_serve
 * reads a message, handle_message sorts it into request or notification, and the handlers work on
 * the one Server, whose map holds the open documents by URI. Notifications change a document's
 * text and mark it unchecked; the check waits until no more input is pending, and its diagnostics
 * are then published. Requests are answered from an index built anew from the current text. A
 * client must send initialize first, and after shutdown only exit is still of use.
 */
#include "lsp/server.h"

#include <poll.h>

#include <map>
#include <nlohmann/json.hpp>

#include "lsp/check_report.h"
#include "lsp/features.h"
#include "lsp/message_stream.h"
#include "lsp/positions.h"
#include "lsp/program_index.h"
#include "lsp/quick_fix.h"

using nlohmann::json;

namespace {

// JSON-RPC's and LSP's error codes.
constexpr int error_parse = -32700;
constexpr int error_invalid_request = -32600;
constexpr int error_method_not_found = -32601;
constexpr int error_invalid_params = -32602;
constexpr int error_not_initialized = -32002;
constexpr int error_request_failed = -32803;
constexpr int severity_error = 1;
constexpr int message_type_error = 1;

// One open document as the client last described it. Whoever changes `text` must clear `checked`,
// or run_check keeps the diagnostics of the old text.
struct Document {
    std::string text;
    // Sent back with the diagnostics, so that the client can tell which text they belong to; 0
    // when the client gave none.
    int version = 0;
    bool checked = false;  // the diagnostics below are of this text
    std::vector<CheckDiagnostic> diagnostics;
    std::string label;
};

// The state of one session, made in lsp_serve and passed by reference to the handlers.
struct Server {
    int out_fd = 1;
    // Set before the loop starts; run_check calls it without a test for null.
    LspCheck check = nullptr;
    LspLimits limits;
    // The unit in which the client counts characters in a line, settled by initialize. Both
    // incoming positions and outgoing ranges depend on it.
    PositionEncoding encoding = POSITIONS_UTF16;
    bool initialized = false;
    // Set by the shutdown request; it does not end the loop but decides the exit code.
    bool shut_down = false;
    bool exited = false;
    // Set by the first failed write. send does nothing from then on and the loop in lsp_serve
    // ends.
    bool output_failed = false;
    std::map<std::string, Document> documents;
};

// ---- small JSON helpers that never throw -----------------------------------

const json* member(const json& object, const char* key) {
    // Anything but an object, null and arrays included, simply has no members, so lookups can be
    // chained on whatever a client sends. The pointer leads into `object` and lasts only as long
    // as it does.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const json& object, const char* key) {
    const json* value = member(object, key);
    // Points at the string inside the JSON value, without a copy, so it must not outlive the
    // message.
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// Accepts whole numbers from 0 to 2^30, which leaves room to add to a line or column without
// overflowing an int. On failure `out` is untouched, and callers use that to keep a default they
// set before.
bool int_member(const json& object, const char* key, int* out) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_number_integer()) return false;
    long long n = value->get<long long>();
    if (n < 0 || n > 1 << 30) return false;
    *out = static_cast<int>(n);
    return true;
}

void send(Server& server, const json& message) {
    if (server.output_failed) return;
    // A document may hold bytes that are not valid UTF-8, and dump would throw on them by default;
    // the replace handler writes a replacement character instead.
    std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!message_write(server.out_fd, body)) server.output_failed = true;
}

void reply(Server& server, const json& id, const json& result) {
    send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void reply_error(Server& server, const json& id, int code, const std::string& message) {
    send(server,
         {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// Carries no id, so the client sends no answer to it.
void notify(Server& server, const char* method, const json& params) {
    send(server, {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

void show_error(Server& server, const std::string& text) {
    notify(server, "window/showMessage", {{"type", message_type_error}, {"message", text}});
}

// ---- documents and their diagnostics ---------------------------------------

// The name the check gives the document: its file's name when that is
// plain, so that a refusal names it as `vuk check` would.
std::string label_of(const std::string& uri) {
    size_t slash = uri.find_last_of('/');
    std::string name = slash == std::string::npos ? uri : uri.substr(slash + 1);
    if (name.empty() || name.size() > 64) return "document";
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        if (!plain) return "document";
    }
    return name;
}

void run_check(Server& server, Document& document) {
    // The result is kept until the text changes, so several callers may ask without running the
    // check again.
    if (document.checked) return;
    std::vector<std::string> texts;
    std::string refusal;
    document.diagnostics.clear();
    if (server.check(document.text, document.label, &texts, &refusal)) {
        // The reports are read with the very label the check was given.
        document.diagnostics = check_report_read(document.label, texts);
    } else {
        // A refusal has no report to read, so its text becomes the message of a single diagnostic.
        CheckDiagnostic d;
        d.message = refusal;
        document.diagnostics.push_back(d);
    }
    // Set after a refusal too: the same text is not tried again until a change clears the mark.
    document.checked = true;
}

json diagnostic_json(const FeatureContext& context, const std::string& uri,
                     const CheckDiagnostic& d) {
    const ProgramIndex& index = *context.index;
    // Diagnostics count lines from 1 and use 0 for none, which is shown on the first line; a line
    // past the end is shown on the last.
    int line = d.line > 0 ? d.line - 1 : 0;
    if (static_cast<size_t>(line) >= index.lines.size())
        line = static_cast<int>(index.lines.size()) - 1;
    int length = static_cast<int>(index.lines[static_cast<size_t>(line)].size());
    // Without a column the whole line is marked, with one a single byte. On a line of 10 bytes
    // column 5 gives 4 to 5, and column 12 gives the empty span 10 to 10.
    TextSpan span = {line, 0, length};
    if (d.column > 0) {
        int start = d.column - 1 < length ? d.column - 1 : length;
        span = {line, start, start < length ? start + 1 : start};
    }
    std::string message = d.message;
    // The hints are joined to the message, each on a line of its own.
    for (const std::string& hint : d.hints) message += "\nhint: " + hint;
    json out = {{"range", feature_range(context, span)},
                {"severity", severity_error},
                {"source", "vuk check"},
                {"message", message}};
    json related = json::array();
    for (const CheckNote& note : d.notes) {
        // Notes become empty spans at their place; one without a line or column points to the
        // first line or the line's start.
        int note_line = note.line > 0 ? note.line - 1 : 0;
        int at = note.column > 0 ? note.column - 1 : 0;
        related.push_back(
            {{"location", {{"uri", uri}, {"range", feature_range(context, {note_line, at, at})}}},
             {"message", note.message}});
    }
    if (!related.empty()) out["relatedInformation"] = related;
    return out;
}

// The context holds a pointer to the local index, so it must not be kept after the call.
void publish(Server& server, const std::string& uri, Document& document) {
    run_check(server, document);
    ProgramIndex index = program_index(document.text);
    FeatureContext context{&index, server.encoding, uri};
    json diagnostics = json::array();
    for (const CheckDiagnostic& d : document.diagnostics)
        diagnostics.push_back(diagnostic_json(context, uri, d));
    // Sent even when the list is empty, because each list replaces the one before it and an empty
    // one clears the client's marks.
    notify(server, "textDocument/publishDiagnostics",
           {{"uri", uri}, {"version", document.version}, {"diagnostics", diagnostics}});
}

// ---- text synchronisation --------------------------------------------------

bool apply_change(const Server& server, std::string* text, const json& change) {
    const std::string* replacement = string_member(change, "text");
    if (replacement == nullptr) return false;
    const json* range = member(change, "range");
    // A change without a range replaces the whole text.
    if (range == nullptr) {
        *text = *replacement;
        return true;
    }
    const json* start = member(*range, "start");
    const json* end = member(*range, "end");
    int start_line, start_character, end_line, end_character;
    if (start == nullptr || end == nullptr || !int_member(*start, "line", &start_line) ||
        !int_member(*start, "character", &start_character) ||
        !int_member(*end, "line", &end_line) || !int_member(*end, "character", &end_character)) {
        return false;
    }
    // Both offsets are measured before the text is touched. With several changes in one message,
    // each is placed on the text the one before it left behind.
    size_t from = position_offset(*text, start_line, start_character, server.encoding);
    size_t to = position_offset(*text, end_line, end_character, server.encoding);
    // A range that ends before it starts is refused; the subtraction below would wrap round to a
    // huge length.
    if (to < from) return false;
    text->replace(from, to - from, *replacement);
    return true;
}

const std::string* document_uri(const json& params) {
    const json* document = member(params, "textDocument");
    return document == nullptr ? nullptr : string_member(*document, "uri");
}

void did_open(Server& server, const json& params) {
    const json* item = member(params, "textDocument");
    const std::string* uri = item != nullptr ? string_member(*item, "uri") : nullptr;
    const std::string* text = item != nullptr ? string_member(*item, "text") : nullptr;
    if (uri == nullptr || text == nullptr) return show_error(server, "didOpen without a document");
    // An earlier text under this URI is dropped as well, so later requests are told the document
    // is not open and get no answers from an outdated copy.
    if (text->size() > server.limits.document_bytes) {
        server.documents.erase(*uri);
        return show_error(server, *uri + " is too large to be opened: at most " +
                                      std::to_string(server.limits.document_bytes) + " bytes");
    }
    Document document;
    document.text = *text;
    int_member(*item, "version", &document.version);
    document.label = label_of(*uri);
    // Replaces the whole entry, diagnostics included, and leaves it unchecked, so that the loop in
    // lsp_serve takes it up.
    server.documents[*uri] = document;
}

void did_change(Server& server, const json& params) {
    const std::string* uri = document_uri(params);
    // A message without a URI and a URI that is not open both end up as end() and share one error.
    auto it = uri != nullptr ? server.documents.find(*uri) : server.documents.end();
    if (it == server.documents.end()) return show_error(server, "didChange of a document not open");
    const json* changes = member(params, "contentChanges");
    if (changes == nullptr || !changes->is_array())
        return show_error(server, "didChange without changes");
    // The changes are made on a copy, which replaces the stored text only when all of them have
    // succeeded.
    std::string text = it->second.text;
    for (const json& change : *changes) {
        // The size is tested after each change, so a text that is too large halfway is refused
        // even if a later change would shorten it.
        if (!apply_change(server, &text, change) || text.size() > server.limits.document_bytes) {
            // The client's text and ours no longer agree: the document is
            // closed here, so that nothing is said of a text it does not have.
            server.documents.erase(it);
            // `uri` points into the message and not into the erased entry, so it can still be used
            // here.
            return show_error(server, *uri + ": a change could not be applied; open it again");
        }
    }
    it->second.text = text;
    const json* item = member(params, "textDocument");
    // The old version stays when the message gives no valid one.
    int_member(*item, "version", &it->second.version);
    it->second.checked = false;
}

void did_close(Server& server, const json& params) {
    const std::string* uri = document_uri(params);
    // Closing a document that is not open is passed over without an error.
    if (uri == nullptr || server.documents.erase(*uri) == 0) return;
    // An empty list takes the closed document's marks away in the editor.
    notify(server, "textDocument/publishDiagnostics",
           {{"uri", *uri}, {"diagnostics", json::array()}});
}

// ---- requests --------------------------------------------------------------

json initialize_result(Server& server, const json& params) {
    const json* general = member(params, "capabilities");
    general = general != nullptr ? member(*general, "general") : nullptr;
    const json* encodings = general != nullptr ? member(*general, "positionEncodings") : nullptr;
    // UTF-16 is the protocol's default, and the client must assume it when nothing else is agreed.
    server.encoding = POSITIONS_UTF16;
    if (encodings != nullptr && encodings->is_array()) {
        for (const json& e : *encodings) {
            // UTF-8 is taken whenever the client offers it, whatever its place in the list, as the
            // index counts in bytes too.
            if (e.is_string() && e.get<std::string>() == "utf-8") server.encoding = POSITIONS_UTF8;
        }
    }
    // Each provider promised here needs its method in is_document_request and a branch in
    // document_request. The sync kind 2 means incremental changes, which is why apply_change
    // handles ranges.
    json capabilities = {
        {"positionEncoding", server.encoding == POSITIONS_UTF8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", {"#", "%", "$", "^", "[", "@", " "}}}},
        {"signatureHelpProvider", {{"triggerCharacters", {" "}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
        {"semanticTokensProvider", {{"legend", feature_token_legend()}, {"full", true}}},
    };
    return {{"capabilities", capabilities}, {"serverInfo", {{"name", "vuk lsp"}}}};
}

json code_actions(Server& server, const std::string& uri, Document& document, const json& params) {
    run_check(server, document);
    ProgramIndex index = program_index(document.text);
    FeatureContext context{&index, server.encoding, uri};
    // Without a usable range these bounds take in the whole document.
    int first = 0;
    int last = 1 << 30;
    const json* range = member(params, "range");
    if (range != nullptr) {
        const json* start = member(*range, "start");
        const json* end = member(*range, "end");
        if (start != nullptr) int_member(*start, "line", &first);
        if (end != nullptr) int_member(*end, "line", &last);
    }
    json actions = json::array();
    for (const CheckDiagnostic& d : document.diagnostics) {
        // A diagnostic without a line gives -1, which is below any `first`, so it brings no
        // actions.
        int line = d.line - 1;
        if (line < first || line > last) continue;
        for (const QuickFix& fix : quick_fixes(index, d)) {
            json edits = json::array();
            for (const TextEdit& edit : fix.edits) {
                edits.push_back(
                    {{"range", feature_range(context, edit.span)}, {"newText", edit.text}});
            }
            // The diagnostic goes along so that the client can tie the action to its mark. The
            // edit is only proposed: the text held here changes when the client reports it with
            // didChange.
            actions.push_back({{"title", fix.title},
                               {"kind", "quickfix"},
                               {"diagnostics", json::array({diagnostic_json(context, uri, d)})},
                               {"isPreferred", true},
                               {"edit", {{"changes", {{uri, edits}}}}}});
        }
    }
    return actions;
}

// A request about a place in an open document.
void document_request(Server& server, const std::string& method, const json& id,
                      const json& params) {
    const std::string* uri = document_uri(params);
    if (uri == nullptr) return reply_error(server, id, error_invalid_params, "no textDocument.uri");
    auto it = server.documents.find(*uri);
    if (it == server.documents.end())
        return reply_error(server, id, error_invalid_params, "document not open: " + *uri);
    Document& document = it->second;
    // Handled before the rest because it takes a range instead of a position and builds its own
    // index.
    if (method == "textDocument/codeAction")
        return reply(server, id, code_actions(server, *uri, document, params));
    ProgramIndex index = program_index(document.text);
    FeatureContext context{&index, server.encoding, *uri};
    // This method and the next concern the whole document, so they are answered before a position
    // is demanded.
    if (method == "textDocument/documentSymbol")
        return reply(server, id, feature_document_symbols(context));
    if (method == "textDocument/semanticTokens/full")
        return reply(server, id, feature_semantic_tokens(context));
    const json* position = member(params, "position");
    int line = 0;
    int character = 0;
    if (position == nullptr || !int_member(*position, "line", &line) ||
        !int_member(*position, "character", &character)) {
        return reply_error(server, id, error_invalid_params, "no position");
    }
    // A line past the end is answered with null, meaning nothing found, and not with an error.
    if (static_cast<size_t>(line) >= index.lines.size()) return reply(server, id, nullptr);
    // The client counts in the agreed encoding, the index in bytes: in UTF-16 an é is one unit, in
    // UTF-8 two bytes.
    int column =
        position_column(index.lines[static_cast<size_t>(line)], character, server.encoding);
    if (method == "textDocument/hover")
        return reply(server, id, feature_hover(context, line, column));
    if (method == "textDocument/completion")
        return reply(server, id, feature_completion(context, line, column));
    if (method == "textDocument/signatureHelp")
        return reply(server, id, feature_signature_help(context, line, column));
    if (method == "textDocument/definition")
        return reply(server, id, feature_definition(context, line, column));
    // What is left is textDocument/references. A method added to is_document_request without a
    // branch above would also end up here and be answered with references.
    bool with_declaration = true;
    const json* reference_context = member(params, "context");
    const json* include =
        reference_context != nullptr ? member(*reference_context, "includeDeclaration") : nullptr;
    if (include != nullptr && include->is_boolean()) with_declaration = include->get<bool>();
    reply(server, id, feature_references(context, line, column, with_declaration));
}

bool is_document_request(const std::string& method) {
    static const char* const methods[] = {
        "textDocument/hover",         "textDocument/completion",
        "textDocument/signatureHelp", "textDocument/definition",
        "textDocument/references",    "textDocument/documentSymbol",
        "textDocument/codeAction",    "textDocument/semanticTokens/full",
    };
    for (const char* known : methods) {
        if (method == known) return true;
    }
    return false;
}

void handle_request(Server& server, const std::string& method, const json& id, const json& params) {
    if (method == "initialize") {
        server.initialized = true;
        return reply(server, id, initialize_result(server, params));
    }
    // The order of the tests matters: before initialize every other request gets this error,
    // shutdown included.
    if (!server.initialized)
        return reply_error(server, id, error_not_initialized, "not initialized");
    if (method == "shutdown") {
        server.shut_down = true;
        return reply(server, id, nullptr);
    }
    // Comes after the shutdown branch, so a repeated shutdown is still answered with null while
    // other requests are refused.
    if (server.shut_down) return reply_error(server, id, error_invalid_request, "shut down");
    if (is_document_request(method)) return document_request(server, method, id, params);
    reply_error(server, id, error_method_not_found, "unknown method: " + method);
}

void handle_notification(Server& server, const std::string& method, const json& params) {
    // Tested first, so exit is obeyed in any state, even before initialize.
    if (method == "exit") {
        server.exited = true;
        return;
    }
    // Notifications may not be answered, so those that come too early or too late are dropped
    // silently.
    if (!server.initialized || server.shut_down) return;
    if (method == "textDocument/didOpen") return did_open(server, params);
    if (method == "textDocument/didChange") return did_change(server, params);
    if (method == "textDocument/didClose") return did_close(server, params);
    // initialized, didSave, $/cancelRequest, ...: nothing to do.
}

void handle_message(Server& server, const std::string& body) {
    // With exceptions turned off, bad JSON comes back as a discarded value. The id is then unknown
    // and the error carries null.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) return reply_error(server, nullptr, error_parse, "bad JSON");
    const json* id = member(message, "id");
    const std::string* method = string_member(message, "method");
    // Only whole numbers and strings count as ids. An id of null is present but not valid, so it
    // is refused as a bad id below and not taken for a notification.
    bool id_valid = id != nullptr && (id->is_number_integer() || id->is_string());
    if (method == nullptr) {
        // A response to a request of ours (none are made) or no message.
        if (id_valid &&
            (member(message, "result") != nullptr || member(message, "error") != nullptr))
            return;
        // A message that is no object, such as an array, ends here too, since member finds nothing
        // in it.
        return reply_error(server, id_valid ? *id : json(nullptr), error_invalid_request,
                           "no method");
    }
    const json* params = member(message, "params");
    // Stands in for absent params, so the handlers can look up members without testing for null.
    // It must live until they return, as `params` may point to it.
    json empty = json::object();
    if (params == nullptr) params = &empty;
    if (id == nullptr) return handle_notification(server, *method, *params);
    if (!id_valid) return reply_error(server, nullptr, error_invalid_request, "bad id");
    handle_request(server, *method, *id, *params);
}

// Whether input waits to be read.
bool input_waiting(int fd) {
    // A timeout of 0 makes poll return at once. A closed input counts as waiting too, and the next
    // read then reports its end; an error of poll counts as nothing waiting.
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

}  // namespace

int lsp_serve(int in_fd, int out_fd, LspCheck check, LspLimits limits) {
    Server server;
    server.out_fd = out_fd;
    server.check = check;
    server.limits = limits;
    MessageReader reader;
    reader.fd = in_fd;
    reader.limit = limits.message_bytes;
    while (!server.exited && !server.output_failed) {
        // The changes that came together are checked once, when no more wait.
        if (!message_buffered(reader) && !input_waiting(in_fd)) {
            // Input the reader has already taken in no longer shows in poll, so both are asked
            // before the checks start. This must come before the read below, which may wait for a
            // long time.
            for (auto& [uri, document] : server.documents) {
                if (!document.checked) publish(server, uri, document);
            }
        }
        std::string body;
        MessageRead read = message_read(reader, &body);
        // The input may end without an exit message; the exit code is then decided as for exit.
        if (read == MESSAGE_END) break;
        if (read == MESSAGE_BAD_HEADER) {
            // The body was not parsed, so there is no id to answer to. The loop goes on, here as
            // after a message that is too large.
            reply_error(server, nullptr, error_parse, "bad header: no Content-Length");
        } else if (read == MESSAGE_TOO_LARGE) {
            reply_error(
                server, nullptr, error_request_failed,
                "message too large: at most " + std::to_string(limits.message_bytes) + " bytes");
        } else {
            handle_message(server, body);
        }
    }
    // 0 only when a shutdown request came, however the loop ended; an exit without it, a closed
    // input or a failed write gives 1.
    return server.shut_down ? 0 : 1;
}
