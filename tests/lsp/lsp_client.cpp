/*
 * Runs `vuk lsp` as a child process on two pipes and exchanges length-framed JSON messages with
 * it. The constructor forks the server and completes the initialize handshake; the other member
 * calls write through send_raw and read through receive, which keeps unread bytes in one buffer
 * between calls. Messages read while waiting for another one are set aside in notes, where
 * diagnostics looks before it reads the pipe. finish ends the session in order, and the destructor
 * cleans up when it was not reached.
 */
#include "tests/lsp/lsp_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/run.h"

using nlohmann::json;

namespace {

// A guard against a server that hangs, not a measure of speed.
constexpr int hang_ms = 30000;

// Keeps the piece after the last newline, so "A\nB\n" gives three lines, the last one empty, and
// an empty text gives one.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

}  // namespace

LspClient::LspClient() {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    std::string vuk = program_path("vuk");
    pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The child lets go of the parent's ends: holding a write end of its own input, it would
        // never see end of file there.
        close(in[1]);
        close(out[0]);
        execl(vuk.c_str(), "vuk", "lsp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With its copy of the server's output end closed, the parent reads end of file once the
    // server is gone.
    close(in[0]);
    close(out[1]);
    to_server = in[1];
    from_server = out[0];
    // Writing to a server that has ended then fails in write instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    json reply = request("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
    EXPECT_TRUE(reply.contains("result")) << reply.dump();
    notify("initialized", json::object());
}

// A server still running here is killed and then reaped, so a failed test leaves no process
// behind; after finish, to_server and pid are -1 and those steps are skipped.
LspClient::~LspClient() {
    if (to_server >= 0) close(to_server);
    if (from_server >= 0) close(from_server);
    if (pid > 0) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
}

void LspClient::send_raw(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = write(to_server, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

void LspClient::send(const json& message) {
    std::string body = message.dump();
    send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void LspClient::notify(const std::string& method, const json& params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

json LspClient::receive() {
    for (;;) {
        size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            size_t at = buffer.find("Content-Length: ");
            // The label is 16 characters long, so the number starts at `at + 16`, and stoul stops
            // at the \r after it. A header without the label counts as having an empty body.
            size_t length = at < end ? std::stoul(buffer.substr(at + 16)) : 0;
            if (buffer.size() >= end + 4 + length) {
                std::string body = buffer.substr(end + 4, length);
                buffer.erase(0, end + 4 + length);
                // With exceptions off, a body that is not JSON comes back as a discarded value.
                return json::parse(body, nullptr, false);
            }
        }
        pollfd p = {from_server, POLLIN, 0};
        if (poll(&p, 1, hang_ms) <= 0) {
            ADD_FAILURE() << "no message from the server";
            return nullptr;
        }
        char chunk[65536];
        ssize_t n = read(from_server, chunk, sizeof chunk);
        if (n <= 0) return nullptr;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

json LspClient::request(const std::string& method, const json& params) {
    int id = next_id++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    for (;;) {
        json message = receive();
        if (message.is_null()) return message;
        if (message.contains("id") && message["id"] == id) return message;
        notes.push_back(message);
    }
}

json LspClient::diagnostics(const std::string& uri) {
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].value("method", "") == "textDocument/publishDiagnostics" &&
            notes[i]["params"]["uri"] == uri) {
            json found = notes[i]["params"]["diagnostics"];
            // Taken out, so the next call for this uri finds the following report and not this one
            // again.
            notes.erase(notes.begin() + static_cast<long>(i));
            return found;
        }
    }
    for (;;) {
        json message = receive();
        if (message.is_null()) return message;
        if (message.value("method", "") == "textDocument/publishDiagnostics" &&
            message["params"]["uri"] == uri)
            return message["params"]["diagnostics"];
        notes.push_back(message);
    }
}

void LspClient::open(const std::string& uri, const std::string& text) {
    notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "vuk"}, {"version", 1}, {"text", text}}}});
}

int LspClient::finish() {
    json reply = request("shutdown", nullptr);
    EXPECT_TRUE(reply.contains("result")) << reply.dump();
    notify("exit", nullptr);
    close(to_server);
    to_server = -1;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    // A server ended by a signal gives 128 plus its number: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

json at(const std::string& uri, int line, int character) {
    return {{"textDocument", {{"uri", uri}}},
            {"position", {{"line", line}, {"character", character}}}};
}

std::string apply_edits(const std::string& text, const json& edits) {
    std::vector<json> sorted(edits.begin(), edits.end());
    // From the last to the first, so that the places stay true.
    std::sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) {
        const json& x = a["range"]["start"];
        const json& y = b["range"]["start"];
        return x["line"] != y["line"] ? x["line"] > y["line"] : x["character"] > y["character"];
    });
    std::vector<std::string> lines = split_lines(text);
    auto offset = [&](const json& position) {
        size_t at = 0;
        int line = position["line"];
        for (int n = 0; n < line && n < static_cast<int>(lines.size()); ++n)
            at += lines[static_cast<size_t>(n)].size() + 1;
        return at + position["character"].get<size_t>();
    };
    std::string out = text;
    for (const json& edit : sorted) {
        size_t from = offset(edit["range"]["start"]);
        size_t to = offset(edit["range"]["end"]);
        out.replace(from, to - from, edit["newText"].get<std::string>());
    }
    return out;
}
