#include "tools/lsp_command.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "lsp/server.h"
#include "tools/check_command.h"
#include "tools/tool.h"

namespace {

bool check(const std::string& text, const std::string& label, std::vector<std::string>* diagnostics,
           std::string* refusal) {
    CheckReport report = check_text(text, label);
    *diagnostics = report.diagnostics;
    *refusal = report.refusal;
    return report.checked;
}

}  // namespace

int tool_lsp(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (!args.words.empty()) return tool_fail(TOOL_REFUSED, "usage: vuk lsp");
    // Standard output carries the protocol alone: the server writes to a
    // copy of it, and whatever else would go to standard output (the
    // check's children included) goes to standard error.
    std::fflush(stdout);
    int protocol = dup(STDOUT_FILENO);
    if (protocol < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return tool_fail(TOOL_REFUSED, "lsp: standard output cannot be used");
    }
    signal(SIGPIPE, SIG_IGN);
    int status = lsp_serve(STDIN_FILENO, protocol, check);
    close(protocol);
    return status;
}
