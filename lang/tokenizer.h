// Source text to token image.
#pragma once

#include <cstdint>

// Rewrites the calculator's character codes in the source zone, builds the
// symbol tables, writes the token image and the bitmaps; ends the program
// through the error report on any fault.
void tokenize(uint16_t source_length, uint16_t* token_length);
void index_functions(uint16_t token_length);
