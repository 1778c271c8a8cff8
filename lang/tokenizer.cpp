#include "lang/tokenizer.h"

#include "lang/char_codes.h"
#include "lang/data_section.h"
#include "lang/error_report.h"
#include "lang/private/front_end.h"
#include "lang/run_state.h"
#include "lang/symbols.h"
#include "lang/token_image.h"

namespace {
// Entry 0 of the function names holds this byte until MAIN is declared.
constexpr char main_pending = 15;

// A name's position in its table is the operand byte written to the image, so entries must not
// move between the two passes and an index has to fit in one byte.
SymbolTable function_names;
SymbolTable int_names;
SymbolTable bitmap_names;
SymbolTable string_names;
SymbolTable sprite_names;
SymbolTable array_names;

// A kind of name that a sigil introduces, with its texts.
struct NameKind {
    uint8_t sigil;
    SymbolTable* table;
    int capacity;
    // The two no_name texts are passed together to report_error when no name follows the sigil;
    // limit_first is passed with the name that no longer fits.
    const char* no_name_first;
    const char* no_name_second;
    const char* limit_first;
};

constexpr NameKind name_kinds[] = {
    {'%', &int_names, int_var_capacity, "%", "Bad int name! Up to 5 letters only.",
     "The maximum number of integer variables is 100."},
    {'[', &bitmap_names, bitmap_capacity, "[", "Bad bmp name! Up to 5 letters only.",
     "The maximum number of BMPs is 50."},
    {'$', &string_names, string_var_capacity, "$", "Bad srting name! Up to 5 letters only.",
     "The maximum number of strings is 10."},
    {'^', &sprite_names, sprite_capacity, "^", "Bad sprite name! Up to 5 letters only.",
     "The maximum number of sprites is 50."},
    {'@', &array_names, array_capacity, "@", "Bad array name! Up to 5 letters only.",
     "The maximum number of arrays is 20."},
};

constexpr int name_kind_count = sizeof name_kinds / sizeof name_kinds[0];

// For every byte, 1 + its entry in name_kinds, or 0 for no sigil.
struct KindOf {
    // Storing the entry plus one lets the zero fill mean "no sigil": '%' maps to 1 and '^' to 4,
    // while a letter stays 0.
    uint8_t of[256] = {};
    constexpr KindOf(const uint8_t (&sigils)[name_kind_count]) {
        for (int k = 0; k < name_kind_count; ++k) of[sigils[k]] = static_cast<uint8_t>(k + 1);
    }
};
constexpr uint8_t name_kind_sigils[name_kind_count] = {'%', '[', '$', '^', '@'};
constexpr KindOf kind_of(name_kind_sigils);

constexpr bool sigils_in_step() {
    for (int k = 0; k < name_kind_count; ++k) {
        if (name_kinds[k].sigil != name_kind_sigils[k]) return false;
    }
    return true;
}
// kind_of takes its numbers from name_kind_sigils but they index name_kinds; a different order
// would send names to another kind's table.
static_assert(sigils_in_step(), "name_kind_sigils lists the sigils of name_kinds in order");

const NameKind* name_kind_of(uint8_t c) {
    uint8_t k = kind_of.of[c];
    return k == 0 ? nullptr : &name_kinds[k - 1];
}

const char* redeclared_text = "Redeclaration of function's name. Type different name instead.";

void tables_init() {
    symbol_table_init(&function_names, function_capacity);
    // MAIN has entry 0 reserved wherever it is declared. Other functions count from 1 in source
    // order: A, MAIN, B become 1, 0, 2. The placeholder byte is no name character, so a search for
    // a name read from the source cannot match it.
    function_names.names[main_function][0] = main_pending;
    function_names.count = 1;
    for (const NameKind& kind : name_kinds) symbol_table_init(kind.table, kind.capacity);
}

bool is_main_name(const char* name) {
    return name[0] == 'M' && name[1] == 'A' && name[2] == 'I' && name[3] == 'N';
}

// A "#FNCT" at i: the name after the keyword and one separator.
void declare_function(uint32_t i, uint16_t line) {
    char name[name_entry_bytes] = {};
    if (read_name(i + 6, name, name_chars_max) == 0) {
        // A #FNCT that ends its line is shown at that line's end.
        front_end_pos = is_line_end(source_at(i + 5)) ? i + 5 : i + 6;
        report_error("FNCT", "Bad function name! Up to 5 letters only.", line);
    }
    char* main_entry = function_names.names[main_function];
    if (is_main_name(name)) {
        if (main_entry[0] != main_pending) report_error(name, redeclared_text, line);
        symbol_put(&function_names, main_function, name);
        return;
    }
    int earlier = symbol_find(&function_names, name);
    if (earlier >= 0) report_error(function_names.names[earlier], redeclared_text, line);
    if (symbol_add(&function_names, name) < 0) {
        report_error("The maximum number of functions is 100.", name, line);
    }
}

void declare_name(const NameKind& kind, uint32_t i, uint16_t line) {
    char name[name_entry_bytes] = {};
    if (read_name(i + 1, name, name_chars_max) == 0) {
        front_end_pos = i + 1;
        report_error(kind.no_name_first, kind.no_name_second, line);
    }
    // A repeated name is a further use, not an error, so it keeps the index of its first
    // appearance. Functions differ: declare_function reports a second declaration.
    if (symbol_find(kind.table, name) >= 0) return;
    if (symbol_add(kind.table, name) < 0) report_error(kind.limit_first, name, line);
}

// First pass: character codes, declarations, and the MAIN check.
void declare_pass(uint32_t end) {
    uint16_t line = 1;
    // A local copy: the byte stores below may alias the global pointer, so
    // the compiler would read it again on every byte. Errors here come only
    // from declare_function and declare_name, so front_end_pos is set for them.
    uint8_t* const text = source_text;
    for (uint32_t i = 4; i < end; ++i) {
        uint8_t c = char_code_ascii(text[i]);
        text[i] = c;
        if (c == '#') {
            if (source_has(i + 1, "FNCT")) {
                front_end_pos = i;
                declare_function(i, line);
            }
        } else if (const NameKind* kind = name_kind_of(c)) {
            front_end_pos = i;
            declare_name(*kind, i, line);
        } else if (is_line_end(c)) {
            ++line;
        }
    }
    // A missing MAIN belongs to no single line, so the error position is the end of the text. A
    // text of fewer than five bytes ends here too, since the loop does not run.
    front_end_pos = end;
    if (function_names.names[main_function][0] == main_pending) {
        report_error("", "There is no MAIN function!", line);
    }
}

// State of the second pass.
struct Encoder {
    // pos is the read offset in the source and out the write offset in the image; the two drift
    // apart as names shrink to indexes.
    uint32_t pos = 4;
    uint16_t out = 0;
    uint16_t line = 1;
    bool in_string = false;
    // Spacing rule for encode_other: writing a space sets 2, and each later character handled
    // there takes 1 off. In "1 2 3" the digit 2 brings it to 1 and the next space to 0, so that
    // space is written; a space directly after another finds 1 and is reported.
    int space_countdown = 0;
    // Set to 7 after a sprite name and lowered at the start of each element, so field letters are
    // accepted in the six elements that follow.
    int field_countdown = 0;
};

void put(Encoder& e, uint8_t byte) {
    token_put(&e.out, byte, e.line);
}

const char* compile_error_text = "Error during compiling! It may be some extra space.";

// "#", a keyword, and what the keyword takes with it.
void encode_command(Encoder& e) {
    char keyword[name_entry_bytes] = {};
    // Keywords are read as four characters, which fixes the layout: for "#FRUN AB" at 20 the
    // separator is at 25, the name at 26, and reading resumes at 28.
    read_name(e.pos + 1, keyword, 4);
    int k = keyword_find(keyword);
    if (k < 0) report_error("Syntax error! Unknown command.", "", e.line);
    put(e, '#');
    put(e, static_cast<uint8_t>(k));
    uint32_t after = e.pos + 5;  // the separator
    if (k == CMD_DATA) {
        // Take back the '#' and keyword bytes just written, so the DATA command itself leaves
        // nothing in the image. The parser gets out and line by address and can advance both.
        e.out = static_cast<uint16_t>(e.out - 2);
        front_end_section = e.pos;
        uint32_t dend_end =
            parse_data_section(after + 1, &e.out, &e.line, bitmap_names.names, bitmap_names.count);
        front_end_section = SOURCE_POS_NONE;
        e.pos = dend_end + 1;
    } else if (is_line_end(source_at(after))) {
        // The line end stands where the separator would be, so it must be written and counted
        // here; an ordinary separator is dropped.
        put(e, TOKEN_LINE_END);
        ++e.line;
        e.pos = after + 1;
    } else if (k == CMD_FNCT || k == CMD_FRUN) {
        char name[name_entry_bytes] = {};
        int length = read_name(after + 1, name, name_chars_max);
        int f = length > 0 ? symbol_find(&function_names, name) : -1;
        if (f < 0) {
            front_end_pos = after + 1;
            report_error("FRUN is trying to execute non-existing function", "", e.line);
        }
        put(e, static_cast<uint8_t>(f));
        e.pos = after + 1 + static_cast<uint32_t>(length);
    } else {
        e.pos = after + 1;
    }
}

// A sigil and its name; a space right after the name goes with it.
void encode_name(Encoder& e, const NameKind& kind) {
    char name[name_entry_bytes] = {};
    int length = read_name(e.pos + 1, name, name_chars_max);
    int index = length > 0 ? symbol_find(kind.table, name) : -1;
    // Every name was declared by the first pass; this only guards the table.
    if (index < 0) report_error(kind.no_name_first, kind.no_name_second, e.line);
    put(e, kind.sigil);
    put(e, static_cast<uint8_t>(index));
    e.pos += 1 + static_cast<uint32_t>(length);
    // This space does not touch space_countdown, which tracks only the spaces encode_other writes.
    if (source_at(e.pos) == ' ') {
        put(e, ' ');
        ++e.pos;
    }
    if (kind.sigil == '^') e.field_countdown = 7;
}

// Operators, digits, single spaces and sprite field letters.
void encode_other(Encoder& e, uint8_t c) {
    bool written = false;
    if (is_operator(c)) {
        put(e, c);
        written = true;
    }
    if (c >= '0' && c <= '9') {
        put(e, static_cast<uint8_t>(c - '0'));
        written = true;
    }
    if (e.space_countdown > 0) --e.space_countdown;
    if (!written && e.space_countdown == 0 && c == ' ') {
        put(e, ' ');
        e.space_countdown = 2;
        written = true;
    }
    if (e.field_countdown > 0 && is_field_letter(c)) {
        put(e, c);
        written = true;
    }
    // Reached when no rule above accepted the character, for example a letter outside a name,
    // string or sprite field.
    if (!written) report_error(compile_error_text, "", e.line);
    ++e.pos;
}

void encode_element(Encoder& e) {
    front_end_pos = e.pos;
    if (e.field_countdown > 0) --e.field_countdown;
    uint8_t c = source_text[e.pos];
    // Quotes and string contents are tested before '#' and the sigils, so those characters are
    // copied unchanged inside a literal.
    if (c == '"') {
        if (!e.in_string) e.space_countdown = 0;
        e.in_string = !e.in_string;
        put(e, c);
        ++e.pos;
    } else if (e.in_string) {
        if (is_line_end(c)) report_error("Missing quotation mark (\")", "", e.line);
        put(e, c);
        ++e.pos;
    } else if (c == '#') {
        encode_command(e);
    } else if (const NameKind* kind = name_kind_of(c)) {
        encode_name(e, *kind);
    } else if (is_line_end(c)) {
        put(e, TOKEN_LINE_END);
        ++e.line;
        ++e.pos;
    } else {
        encode_other(e, c);
    }
}

uint16_t encode_pass(uint32_t end) {
    Encoder e;
    while (e.pos < end) encode_element(e);
    // A literal still open at the end of the text has lost its closing quote
    // just as one cut by a line end.
    front_end_pos = e.pos;
    if (e.in_string) report_error("Missing quotation mark (\")", "", e.line);
    return e.out;
}

// Slots left by an earlier tokenize (tests) are dropped, not freed: their
// blocks may belong to a heap that has been reset since.
void bitmaps_clear() {
    for (uint8_t*& slot : bitmaps) slot = nullptr;
}
}  // namespace

bool is_name_char(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// A name longer than max is cut, not rejected: the remaining characters stay in the source, and
// the encoder meets them as its next element.
int read_name(uint32_t pos, char* buffer, int max) {
    int count = 0;
    while (count < max && is_name_char(source_at(pos + static_cast<uint32_t>(count)))) {
        buffer[count] = static_cast<char>(source_at(pos + static_cast<uint32_t>(count)));
        ++count;
    }
    buffer[count] = 0;
    return count;
}

// Unlike tables_init this places no MAIN placeholder; tokenize sets the tables up again before it
// uses them.
void tokenizer_reset() {
    function_names = {};
    for (const NameKind& kind : name_kinds) *kind.table = {};
}

void tokenize(uint16_t length, uint16_t* length_written) {
    uint32_t end = length < source_length ? length : source_length;
    // Tables and bitmap slots must be emptied before the passes, because the first fills the
    // tables and DATA sections are parsed in the second.
    tables_init();
    bitmaps_clear();
    front_end_section = SOURCE_POS_NONE;
    declare_pass(end);
    *length_written = encode_pass(end);
    front_end_pos = SOURCE_POS_NONE;
    front_end_section = SOURCE_POS_NONE;
}

void index_functions(uint16_t length) {
    // Clearing first keeps body starts of an earlier image from surviving for functions this one
    // lacks.
    for (FunctionEntry& entry : functions) entry = {};
    for (uint32_t pos = 0; pos < length; pos += token_element_bytes(token_image, pos, length)) {
        if (token_image[pos] != '#' || pos + 2 >= length || token_image[pos + 1] != CMD_FNCT) {
            continue;
        }
        uint8_t f = token_image[pos + 2];
        if (f < function_capacity) functions[f].body_start = static_cast<uint16_t>(pos + 4);
    }
}

// The pointers refer to this file's own tables, so their contents change with the next tokenize or
// tokenizer_reset.
TokenizerTables tokenizer_tables() {
    return {&function_names, &int_names, &bitmap_names, &string_names, &sprite_names, &array_names};
}
