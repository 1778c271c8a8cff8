// `vuk tokens SOURCE`: the token image of a program, listed.
#pragma once

#include <cstdint>
#include <string>

#include "lang/tokenizer.h"

// The listing of a token image: a heading, one line per statement (its
// position in the image, its line in the file, the statement as the
// interpreter reads it: command names, the names of variables and tables
// in place of their indexes, number literals as the numbers they give),
// then the symbol tables and the bitmaps. `lines_added` lines are left out
// of the line numbers.
std::string token_listing(const uint8_t* image, uint32_t length, int lines_added,
                          const TokenizerTables& tables);

int tool_tokens(int argc, char** argv);  // tokens SOURCE
