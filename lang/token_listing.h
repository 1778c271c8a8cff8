// The token image listed for people: what a program became, as the
// interpreter reads it (`vuk tokens`, and the tokenizer's golden tests).
#pragma once

#include <cstdint>
#include <string>

#include "lang/tokenizer.h"

// A heading, one line per statement (its position in the image, its line
// in the file, the statement as the interpreter reads it: command names,
// the names of variables and tables in place of their indexes, number
// literals as the numbers they give), then the symbol tables, the body
// start of each function and the bitmaps with their sizes. `lines_added`
// lines are left out of the line numbers.
std::string token_listing(const uint8_t* image, uint32_t length, int lines_added,
                          const TokenizerTables& tables);
