// The files that input is read from (key scripts, pad mappings, test pad
// scripts): read whole, but never more than a limit, so a huge file or an
// endless device such as /dev/zero cannot take the memory.
#pragma once

#include <cstddef>
#include <string>

// Reads the whole file at `path` into *text, at most `max_bytes`: the reason
// it cannot (also a folder; a larger file: "larger than N bytes" and
// `what_limit` after it, such as ", the limit of a key script"), or empty.
std::string input_file_read(const std::string& path, size_t max_bytes, const char* what_limit,
                            std::string* text);
