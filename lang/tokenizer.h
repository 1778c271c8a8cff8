// Source text to token image.
#pragma once

#include <cstdint>

#include "lang/symbols.h"

// Rewrites the calculator's character codes in the source zone, builds the
// symbol tables, writes the token image and the bitmaps; ends the program
// through the error report on any fault.
//
// First pass: over text offsets 4..length-1, rewrite the character codes
// and declare every name that follows a sigil (% [ $ ^ @) or "#FNCT ", in
// string literals too. Second pass: write the token image (token_image.h),
// handing each DATA section to parse_data_section. The line counter starts
// at 1 at offset 4.
void tokenize(uint16_t source_length, uint16_t* token_length);
// The name tables emptied, as before the first tokenize.
void tokenizer_reset();
// Clears the function table and sets body_start of every function from its
// FNCT line in the image (35 0 f: body_start = position of the 35 plus 4;
// indexes of 100 or more are ignored). Operand bytes (the index after a
// sigil) and string literals are stepped over, so that no other byte pair
// is taken for a FNCT line.
void index_functions(uint16_t token_length);

// Copies the name at source position pos into buffer: characters 0-9, A-Z
// while fewer than max have been copied; terminates it and returns the
// count (0 when the byte at pos is no name character). Positions at or past
// source_length read as no name character. buffer holds max + 1 bytes.
int read_name(uint32_t pos, char* buffer, int max);
bool is_name_char(uint8_t c);

// The name tables of the last tokenize (function entry 0 is MAIN), for
// tools that list a token image with its names.
struct TokenizerTables {
    const SymbolTable* functions;
    const SymbolTable* ints;
    const SymbolTable* bitmaps;
    const SymbolTable* strings;
    const SymbolTable* sprites;
    const SymbolTable* arrays;
};
TokenizerTables tokenizer_tables();
