// What an editor needs to know of a program's text, read without the
// tokenizer (which stops at the first error): the lines, every name with
// its kind and place, the functions, the DATA sections and their bitmaps,
// the commands with their arguments, and a class for every element, for
// colours. It reads a text with mistakes as far as it can and never fails.
//
// Places are byte columns on a line of the document (from 0), the lines as
// an editor counts them: CR LF, CR and LF each end one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum SymbolKind : uint8_t {
    SYMBOL_FUNCTION,
    SYMBOL_INT,     // %
    SYMBOL_STRING,  // $
    SYMBOL_SPRITE,  // ^
    SYMBOL_BITMAP,  // [
    SYMBOL_ARRAY,   // @
    SYMBOL_KINDS,
};

// The sigil of a kind ('\0' for functions), and the kind of a sigil
// (SYMBOL_KINDS for any other character).
char symbol_sigil(SymbolKind kind);
SymbolKind symbol_kind_of(char sigil);
// "integer variable", "string", "sprite", ...
const char* symbol_kind_text(SymbolKind kind);

struct TextSpan {
    int line = 0;
    int start = 0;  // first byte
    int end = 0;    // past the last byte
};

struct NameUse {
    SymbolKind kind = SYMBOL_INT;
    std::string name;
    TextSpan span;         // the name, without its sigil
    bool defines = false;  // a FNCT line, a BITM header
    bool assigns = false;  // the statement stores into it
};

struct BitmapDef {
    std::string name;
    TextSpan span;                  // the name on its header line
    int size = 8;                   // 8 or 16
    std::vector<std::string> rows;  // the data lines found (three when whole)
    bool in_section = true;         // inside a DATA section
};

struct DataSection {
    int start_line = 0;
    int end_line = -1;  // the DEND line; -1: the text ends first
};

enum TokenClass : uint8_t {
    TOKEN_HEADER,    // the "VUK:" of the first line
    TOKEN_COMMAND,   // '#' and its keyword
    TOKEN_FUNCTION,  // a function's name
    TOKEN_INT,
    TOKEN_STRING_VAR,
    TOKEN_SPRITE,
    TOKEN_BITMAP,
    TOKEN_ARRAY,
    TOKEN_STRING,  // a string literal, quotes included
    TOKEN_NUMBER,  // a literal (.5, .-5), a bitmap's size, a data line
    TOKEN_OPERATOR,
    TOKEN_FIELD,  // a sprite's field (.X, .VY)
    TOKEN_CLASSES,
};

struct TextToken {
    TextSpan span;
    TokenClass token_class = TOKEN_OPERATOR;
};

struct CommandUse {
    int command = -1;  // its row in command_info
    TextSpan keyword;  // '#' and the keyword
    // Each argument's span, as split at single spaces outside strings.
    std::vector<TextSpan> arguments;
};

struct ProgramIndex {
    std::vector<std::string> lines;  // without their line ends
    std::vector<NameUse> names;
    std::vector<BitmapDef> bitmaps;
    std::vector<DataSection> sections;
    std::vector<CommandUse> commands;
    std::vector<TextToken> tokens;  // in text order
};

ProgramIndex program_index(const std::string& text);

// The first use of a name that defines it (functions, bitmaps), else the
// first that assigns it, else the first use; null when it is not used.
const NameUse* program_name_home(const ProgramIndex& index, SymbolKind kind,
                                 const std::string& name);
// The use whose span holds byte column `column` of `line` (its end too,
// for a cursor just after a name), or null.
const NameUse* program_name_at(const ProgramIndex& index, int line, int column);
// The command whose line `line` is, or null.
const CommandUse* program_command_on(const ProgramIndex& index, int line);
// The DATA section that holds `line`, or null.
const DataSection* program_section_of(const ProgramIndex& index, int line);
const BitmapDef* program_bitmap(const ProgramIndex& index, const std::string& name);

// A bitmap's pixels as text, one line a row: '#' black, '%' dark grey,
// '+' grey, '.' white, ' ' transparent; data lines that are missing or
// short read as white.
std::vector<std::string> bitmap_picture(const BitmapDef& bitmap);
