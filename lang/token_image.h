// The token image and the run-time tables that the tokenizer fills and the
// interpreter reads.
//
// Token image bytes (written by tokenize into "~VUKTMP~", read by the
// execution loop; never longer than source_length - 4):
//   255              line end (and every line of a DATA section)
//   '#' k            command number k (below keyword_commands);
//                    '#' 0 f FNCT f; '#' 2 f FRUN f
//   '%' n            integer variable n      '$' n   string variable n
//   '^' n            sprite n                '[' n   bitmap n
//   '@' n            array n
//   32               a space between elements
//   0..9             a decimal digit
//   ASCII            an operator or a sprite field letter (X Y B M V D P)
//   '"' ... '"'      a string literal, bytes unchanged
//
// A line of the image starts with a statement lead byte ('#' '%' '$' '@'
// '^') or is empty (255). Position p lies on source line 1 + the number of
// 255 bytes before p. For example %COUNT=.5 (COUNT the first integer name)
// is 37 0 61 46 5, and the FNCT line of MAIN followed by its line end is
// 35 0 0 255; body_start of MAIN is the position of that 35 plus 4.
#pragma once

#include <cstdint>

constexpr uint8_t TOKEN_LINE_END = 255;

// Command numbers, in the order of the rows of lang/command_list.h; after
// them the three names of the assignment statements in error messages.
enum Command : uint8_t {
#define VUK_COMMAND(keyword, ...) CMD_##keyword,
#include "lang/command_list.h"
    KEYWORD_INT,
    KEYWORD_TAB,
    KEYWORD_SPR,
};

constexpr int keyword_commands = KEYWORD_INT;  // the numbers that reach the image
constexpr int keyword_count = KEYWORD_SPR + 1;
// Each name is 4 letters and a terminator.
inline constexpr char keyword_table[keyword_count][5] = {
#define VUK_COMMAND(keyword, ...) #keyword,
#include "lang/command_list.h"
    "%INT",
    "@TAB",
    "^SPR",
};

// Command number (below keyword_commands) of a name of exactly four
// characters, -1 when the name is no command (the assignment statements'
// names are never found).
int keyword_find(const char* name);

constexpr int operator_count = 13;
inline constexpr char operator_table[operator_count] = {'|', '.', '+', '-', '*', '/', '=',
                                                        '!', '<', '>', '&', ')', '('};

bool is_operator(uint8_t c);
// The lead bytes that are followed by an index: % $ ^ [ @.
bool is_sigil(uint8_t c);

// Bytes of the image element that starts at pos (pos < length): '#' with
// its command number, and the function index of FNCT and FRUN when one
// follows; a sigil with its index; a string literal with both quotes (up to
// length when it is not closed); one byte for anything else. Walking from 0
// by these steps takes no index byte and no byte of a literal for a lead
// byte or a line end.
uint32_t token_element_bytes(const uint8_t* image, uint32_t pos, uint32_t length);
// The letters that may follow a sprite reference as its field.
bool is_field_letter(uint8_t c);

constexpr int function_capacity = 100;
constexpr int int_var_capacity = 100;
constexpr int bitmap_capacity = 50;
constexpr int string_var_capacity = 10;
constexpr int sprite_capacity = 50;
constexpr int array_capacity = 20;

// Entry 0 of the function table belongs to the function whose name begins
// MAIN; execution starts there.
constexpr int main_function = 0;

// MAIN's return_pos at start: no call can store it, since a return point is
// a position inside the image and the image is shorter than 65535 bytes.
constexpr uint16_t NO_CALLER = 0xFFFF;

struct FunctionEntry {
    uint16_t body_start = 0;  // first byte after the FNCT line's 35, 0, f, 255
    uint16_t return_pos = 0;  // interpreter's
    uint16_t caller = 0;      // interpreter's
};

extern FunctionEntry functions[function_capacity];

// Bitmap table: each slot points at a sprite image built from a DATA
// section, or is null when the bitmap was never defined.
extern uint8_t* bitmaps[bitmap_capacity];
