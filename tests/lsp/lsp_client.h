// A scripted client of `vuk lsp`: starts the real server on pipes and
// speaks the protocol to it, message by message.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>

struct LspClient {
    pid_t pid = -1;
    int to_server = -1;
    int from_server = -1;
    std::string buffer;
    int next_id = 1;

    LspClient();  // started and initialized (UTF-16 positions)
    ~LspClient();
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    void send_raw(const std::string& bytes);
    void send(const nlohmann::json& message);
    void notify(const std::string& method, const nlohmann::json& params);
    // The next message from the server; a null json when none came (the
    // server ended, or a long wait passed: a hung server fails the test).
    nlohmann::json receive();
    // Sends a request and returns its response, keeping notifications
    // that came before it in `notes`.
    nlohmann::json request(const std::string& method, const nlohmann::json& params);
    // The next publishDiagnostics for `uri`.
    nlohmann::json diagnostics(const std::string& uri);
    void open(const std::string& uri, const std::string& text);
    // The status the server ends with after shutdown and exit.
    int finish();

    std::vector<nlohmann::json> notes;
};

// {"textDocument": {"uri": uri}, "position": {...}}
nlohmann::json at(const std::string& uri, int line, int character);
// The text after the edits of a WorkspaceEdit for `uri` (ASCII text).
std::string apply_edits(const std::string& text, const nlohmann::json& edits);
