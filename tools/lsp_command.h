// `vuk lsp`: the language server on standard input and output.
#pragma once

int tool_lsp(int argc, char** argv);
