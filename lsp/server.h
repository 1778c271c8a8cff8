// `vuk lsp`: a language server (LSP 3.17) for VUK programs on a pair of
// file descriptors. Its diagnostics are those of `vuk check`, which the
// caller hands in, so that both say the same.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The check of a document's text (as a file holds it), naming the file
// `label`: true with the diagnostic texts, or false with why the text was
// refused.
using LspCheck = bool (*)(const std::string& text, const std::string& label,
                          std::vector<std::string>* diagnostics, std::string* refusal);

struct LspLimits {
    size_t message_bytes = 4u << 20;   // a larger message is skipped, with an error
    size_t document_bytes = 1u << 20;  // a larger document is refused
};

// Serves until the client's exit or the end of the input; the process
// status to end with (0 after a shutdown, else 1).
int lsp_serve(int in_fd, int out_fd, LspCheck check, LspLimits limits = {});
