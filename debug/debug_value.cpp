/*
 * Evaluates text typed in the debugger against the running program's variables, and shows or
 * changes them. The entry points that take an expression trim it and put a Reader over it;
 * condition, expression and operand then read from left to right, and read_index turns a name into
 * an index by the tokenizer's tables. They work straight on the interpreter's own variables, with
 * no copy in between. Spaces inside an expression are not skipped. A reading function that returns
 * false has left the reason in the Reader, for the entry point to copy to `error`.
 */
#include "debug/debug_value.h"

#include <cstring>
#include <vector>

#include "interp/save_slots.h"
#include "interp/vars.h"
#include "lang/run_state.h"
#include "lang/symbols.h"
#include "lang/token_image.h"
#include "lang/tokenizer.h"

namespace {

// Only a subscript goes one deeper, as in @A(@A(@A(.1))); the limit keeps typed text from using up
// the stack.
constexpr int nesting_max = 32;

// A reader over the text typed; every failure sets the error once.
struct Reader {
    explicit Reader(const std::string& t) : text(t) {}
    // A reference, so the text must outlive the Reader; the callers keep it in a local string or a
    // parameter.
    const std::string& text;
    size_t at = 0;
    std::string error;

    // Gives false, so that a caller can return it directly. The first reason stays, as it is
    // nearest to the cause.
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    bool end() const { return at >= text.size(); }
    // The zero at the end matches no operator, digit or sigil, so callers can test the next
    // character without a check for the end.
    char peek() const { return end() ? '\0' : text[at]; }
};

bool name_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// read_index looks names up in capitals, so %a finds %A.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

const SymbolTable* table_of(char sigil) {
    TokenizerTables tables = tokenizer_tables();
    switch (sigil) {
        case '%':
            return tables.ints;
        case '$':
            return tables.strings;
        case '@':
            return tables.arrays;
        case '^':
            return tables.sprites;
        default:
            return nullptr;
    }
}

// A sigil and a name of the program: its index.
bool read_index(Reader& r, char sigil, int* index) {
    ++r.at;
    char name[name_entry_bytes] = {};
    int length = 0;
    while (!r.end() && name_char(r.peek()) && length < name_chars_max) {
        name[length++] = upper(r.text[r.at++]);
    }
    if (length == 0) return r.fail(std::string("a name must follow ") + sigil);
    // The loop above also stops at name_chars_max. A name character still waiting there means the
    // name is too long; without this test its first characters could match another name.
    if (!r.end() && name_char(r.peek())) {
        return r.fail(std::string("no name ") + sigil + name +
                      "...: a name has at most 5 characters");
    }
    const SymbolTable* table = table_of(sigil);
    *index = table == nullptr ? -1 : symbol_find(table, name);
    if (*index < 0) return r.fail(std::string("the program has no ") + sigil + name);
    return true;
}

// Keeps the low 16 bits: 32767 + 1 gives -32768, and 200 * 200 = 40000 gives -25536.
int16_t wrap(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

bool expression(Reader& r, int depth, int16_t* value);

bool subscript(Reader& r, int array, int depth, uint16_t* element) {
    if (r.peek() != '(') return r.fail("( must follow an array's name");
    ++r.at;
    int16_t index = 0;
    if (!expression(r, depth + 1, &index)) return false;
    if (r.peek() != ')') return r.fail(") must end the subscript");
    ++r.at;
    const ArraySlot& slot = arrays[array];
    // Length 0 marks an array that was not made. It is tested before the bounds so that the
    // message names the real cause.
    if (slot.length == 0) return r.fail("the array is not made yet (#ARRY)");
    if (index < 0 || index >= static_cast<int>(slot.length)) {
        return r.fail("subscript " + std::to_string(index) + " is outside the array (length " +
                      std::to_string(slot.length) + ")");
    }
    *element = static_cast<uint16_t>(index);
    return true;
}

// The field after "^S.": a pointer into the sprite's record.
bool sprite_field(Reader& r, int sprite, bool bitmap_too, int16_t** field) {
    if (r.peek() != '.') return r.fail(". and a field must follow a sprite's name");
    ++r.at;
    SpriteRecord& s = sprites[sprite];
    char first = upper(r.peek());
    ++r.at;
    // For X and Y the second character stays unread: in ^S.X+.1 it is the + that expression needs.
    char second = upper(r.peek());
    if (first == 'X' || first == 'Y') {
        *field = first == 'X' ? &s.x : &s.y;
        return true;
    }
    if ((first == 'D' || first == 'V') && (second == 'X' || second == 'Y')) {
        ++r.at;
        if (first == 'D') *field = second == 'X' ? &s.dx : &s.dy;
        if (first == 'V') *field = second == 'X' ? &s.vx : &s.vy;
        return true;
    }
    if (bitmap_too && first == 'B') {
        *field = &s.bmp;
        return true;
    }
    return r.fail("a sprite's fields are X Y DX DY VX VY" + std::string(bitmap_too ? " B" : ""));
}

bool operand(Reader& r, int depth, int16_t* value) {
    if (depth > nesting_max) return r.fail("the expression nests too deep");
    char lead = r.peek();
    int index = 0;
    switch (lead) {
        case '%':
            if (!read_index(r, '%', &index)) return false;
            *value = int_vars[index];
            return true;
        case '@': {
            uint16_t element = 0;
            if (!read_index(r, '@', &index) || !subscript(r, index, depth, &element)) return false;
            *value = array_get(static_cast<uint8_t>(index), element);
            return true;
        }
        case '^': {
            int16_t* field = nullptr;
            if (!read_index(r, '^', &index) || !sprite_field(r, index, false, &field)) return false;
            *value = *field;
            return true;
        }
        case '.': {
            ++r.at;
            bool negative = r.peek() == '-';
            if (negative) ++r.at;
            if (!(r.peek() >= '0' && r.peek() <= '9')) return r.fail("digits must follow .");
            uint32_t number = 0;
            while (r.peek() >= '0' && r.peek() <= '9') {
                // The mask after each digit keeps the number in 16 bits however many digits come:
                // .70000 goes 7, 70, 700, 7000, 4464. .65535 is -1 after wrap. A minus stands
                // behind the point, as in .-5.
                number = (number * 10 + static_cast<uint32_t>(r.text[r.at++] - '0')) & 0xFFFF;
            }
            *value = wrap(negative ? -static_cast<int32_t>(number) : static_cast<int32_t>(number));
            return true;
        }
        case '$':
            return r.fail("a string has no number value");
        case '\0':
            return r.fail("an operand is missing at the end");
        default:
            if (lead >= '0' && lead <= '9') {
                return r.fail("a number is written with a point before it (." +
                              std::string(1, lead) + "...)");
            }
            return r.fail(std::string("cannot read '") + lead + "' here");
    }
}

// No operator binds tighter than another: .2+.3*.4 is 20, not 14. | is the remainder. Reading
// stops at the first character that is no operator and leaves it to the caller: a ) for subscript,
// a comparison or & for a condition.
bool expression(Reader& r, int depth, int16_t* value) {
    int16_t left = 0;
    if (!operand(r, depth, &left)) return false;
    for (;;) {
        char op = r.peek();
        if (op != '+' && op != '-' && op != '*' && op != '/' && op != '|') break;
        ++r.at;
        int16_t right = 0;
        if (!operand(r, depth, &right)) return false;
        // In 32 bits no result can overflow: the largest product is -32768 * -32768 = 1073741824.
        int32_t a = left;
        int32_t b = right;
        switch (op) {
            case '+':
                left = wrap(a + b);
                break;
            case '-':
                left = wrap(a - b);
                break;
            case '*':
                left = wrap(a * b);
                break;
            default:
                // Checked first, since dividing by 0 could take down the process, and the program
                // with it. Division rounds toward 0: .-7/.2 is -3 and .-7|.2 is -1.
                if (b == 0) return r.fail("division by zero");
                left = wrap(op == '/' ? a / b : a % b);
        }
    }
    *value = left;
    return true;
}

bool condition(Reader& r, bool* holds) {
    int16_t left = 0;
    if (!expression(r, 0, &left)) return false;
    char op = r.peek();
    // One comparison only, of one character: in %A<=.3 the = is read as an operand and fails.
    if (op != '=' && op != '!' && op != '<' && op != '>') {
        // An expression alone: true when not 0.
        *holds = left != 0;
        return true;
    }
    ++r.at;
    int16_t right = 0;
    if (!expression(r, 0, &right)) return false;
    *holds = op == '='   ? left == right
             : op == '!' ? left != right
             : op == '<' ? left < right
                         : left > right;
    return true;
}

// An earlier error wins; otherwise text left over is one. %A + .1 stops at the first space and
// fails with " + .1" unread.
bool finished(Reader& r) {
    if (!r.error.empty()) return false;
    if (!r.end()) return r.fail("cannot read '" + r.text.substr(r.at) + "' at the end");
    return true;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The table must exist and hold `index`; debug_variables checks both before it calls.
std::string name_of(char sigil, int index) {
    const SymbolTable* table = table_of(sigil);
    return std::string(1, sigil) + table->names[index];
}

std::string quoted(const char* text) {
    std::string shown = "\"";
    for (const char* c = text; *c != 0; ++c) {
        // Unsigned, so bytes from 128 up do not turn negative and index `hex` wrongly. A newline
        // (10) shows as \x0A.
        auto byte = static_cast<unsigned char>(*c);
        if (byte < 32 || byte >= 127) {
            static const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else {
            if (*c == '"' || *c == '\\') shown += '\\';
            shown += *c;
        }
    }
    return shown + "\"";
}

std::string array_text(int index) {
    const ArraySlot& slot = arrays[index];
    if (slot.length == 0) return "not made";
    std::string shown = "{";
    for (uint16_t i = 0; i < slot.length; ++i) {
        if (i != 0) shown += ", ";
        shown += std::to_string(array_get(static_cast<uint8_t>(index), i));
    }
    return shown + "}";
}

// The same seven fields stand in debug_variable_parts, and debug_variables gives their number as
// `parts`; a new field has to go into all three.
std::string sprite_text(int index) {
    const SpriteRecord& s = sprites[index];
    return "{X=" + std::to_string(s.x) + " Y=" + std::to_string(s.y) +
           " DX=" + std::to_string(s.dx) + " DY=" + std::to_string(s.dy) +
           " VX=" + std::to_string(s.vx) + " VY=" + std::to_string(s.vy) +
           " B=" + std::to_string(s.bmp) + "}";
}

std::string slot_text(int slot) {
    if (save_area == nullptr) return "no save zone";
    return std::to_string(save_slot_read(save_area, slot));
}

bool slot_number(const std::string& text, int* slot, std::string* error) {
    int16_t value = 0;
    std::string word = trimmed(text);
    // One or two bare digits are a slot number without the point: "slot 12". The limit of two
    // keeps stoi in range. Anything else is an expression, such as .12 or %N.
    bool digits = !word.empty() && word.size() <= 2 &&
                  word.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        value = static_cast<int16_t>(std::stoi(word));
    } else if (!debug_value_int(word, &value, error)) {
        return false;
    }
    if (value < 0 || value >= save_slot_count) {
        *error = "the save slots are 0 to 32";
        return false;
    }
    *slot = value;
    return true;
}

}  // namespace

// On false `*value` may have been written already, since leftover text is checked last.
bool debug_value_int(const std::string& text, int16_t* value, std::string* error) {
    std::string word = trimmed(text);
    Reader r(word);
    if (word.empty()) {
        *error = "an expression is missing";
        return false;
    }
    if (!expression(r, 0, value) || !finished(r)) {
        *error = r.error;
        return false;
    }
    return true;
}

bool debug_value_condition(const std::string& text, bool* holds, std::string* error) {
    std::string word = trimmed(text);
    Reader r(word);
    if (word.empty()) {
        *error = "a condition is missing";
        return false;
    }
    bool all = true;
    if (r.peek() == '&') ++r.at;
    for (;;) {
        bool one = false;
        if (!condition(r, &one)) break;
        // Each part is evaluated even when one before it was false, so a mistake in a later part
        // is still reported.
        all = all && one;
        if (r.peek() != '&') break;
        ++r.at;
    }
    if (!finished(r)) {
        *error = r.error;
        return false;
    }
    *holds = all;
    return true;
}

bool debug_value_show(const std::string& text, std::string* shown, std::string* error) {
    std::string word = trimmed(text);
    if (word == "slots") {
        std::string all;
        for (int slot = 0; slot < save_slot_count; ++slot) {
            all += (slot == 0        ? ""
                    : slot % 11 == 0 ? "\n"
                                     : "  ") +
                   std::to_string(slot) + ":" + slot_text(slot);
            if (save_area == nullptr) break;
        }
        *shown = all;
        return true;
    }
    if (word.rfind("slot ", 0) == 0) {
        int slot = 0;
        if (!slot_number(word.substr(5), &slot, error)) return false;
        *shown = slot_text(slot);
        return true;
    }
    Reader r(word);
    int index = 0;
    // A whole string, array or sprite.
    if (!word.empty() && (word[0] == '$' || word[0] == '@' || word[0] == '^')) {
        char sigil = word[0];
        if (!read_index(r, sigil, &index)) {
            *error = r.error;
            return false;
        }
        // Only a name that ends the text is shown whole; @A(.1) and ^S.X go on to the expression
        // below.
        if (r.end()) {
            if (sigil == '$') *shown = quoted(string_vars[index]);
            if (sigil == '@') *shown = array_text(index);
            if (sigil == '^') *shown = sprite_text(index);
            return true;
        }
        if (sigil == '$') {
            *error = "a string is shown whole: " + word.substr(0, r.at);
            return false;
        }
        r.at = 0;
    }
    int16_t value = 0;
    // A number is tried first. %A=.3 fails there at the =, then is read as a condition. When both
    // fail, the user sees the first error, as the second goes to `ignored`.
    if (debug_value_int(word, &value, error)) {
        *shown = std::to_string(value);
        return true;
    }
    // A condition shows 1 when it holds, else 0.
    bool holds = false;
    std::string ignored;
    if (!debug_value_condition(word, &holds, &ignored)) return false;
    error->clear();
    *shown = holds ? "1" : "0";
    return true;
}

bool debug_value_set(const std::string& text, std::string* error) {
    std::string word = trimmed(text);
    // The first = splits, so a string's text may hold more of them: $S="A=B".
    size_t equals = word.find('=');
    if (equals == std::string::npos) {
        *error = "set takes TARGET=VALUE";
        return false;
    }
    std::string target = trimmed(word.substr(0, equals));
    std::string value_text = trimmed(word.substr(equals + 1));
    Reader r(target);
    int index = 0;
    char sigil = r.peek();
    if (sigil != '%' && sigil != '@' && sigil != '^' && sigil != '$') {
        *error = "set takes %V, @A(i), ^S.F or $S before the =";
        return false;
    }
    if (!read_index(r, sigil, &index)) {
        *error = r.error;
        return false;
    }
    if (sigil == '$') {
        if (!r.end()) {
            *error = "cannot read '" + target.substr(r.at) + "' after the string's name";
            return false;
        }
        std::string string;
        if (value_text.size() >= 2 && value_text.front() == '"' && value_text.back() == '"') {
            // Only the quotes come off. A backslash stays as typed, so what quoted shows as \x0A
            // cannot be typed back that way.
            string = value_text.substr(1, value_text.size() - 2);
        } else if (!value_text.empty() && value_text[0] == '$') {
            Reader v(value_text);
            int from = 0;
            if (!read_index(v, '$', &from) || !finished(v)) {
                *error = v.error;
                return false;
            }
            // By way of a copy, so that $A=$A does not hand memcpy overlapping memory.
            string = string_vars[from];
        } else {
            *error = "a string takes a \"text\" or another $ string";
            return false;
        }
        // Comes before the memcpy, which writes one byte more than the size for the ending zero. A
        // zero inside would cut the string short unseen.
        if (string.size() > static_cast<size_t>(string_var_max) ||
            string.find('\0') != std::string::npos) {
            *error = "a string holds at most " + std::to_string(string_var_max) + " characters";
            return false;
        }
        std::memcpy(string_vars[index], string.c_str(), string.size() + 1);
        return true;
    }
    int16_t* field = nullptr;
    uint16_t element = 0;
    if (sigil == '@' && !subscript(r, index, 0, &element)) {
        *error = r.error;
        return false;
    }
    if (sigil == '^' && !sprite_field(r, index, true, &field)) {
        *error = r.error;
        return false;
    }
    // The target is complete and checked before the value is read, and nothing is written until
    // both are good. The value may use the target itself, as in %A=%A+.1.
    if (!finished(r)) {
        *error = r.error;
        return false;
    }
    int16_t value = 0;
    if (!debug_value_int(value_text, &value, error)) return false;
    if (sigil == '%') int_vars[index] = value;
    if (sigil == '@') array_set(static_cast<uint8_t>(index), element, value);
    if (sigil == '^') *field = value;
    return true;
}

// `kind` 0 to 3 picks the sigil in `sigils`, 4 the save slots; another kind gives nothing. The
// variable lives only during the call of `take`, which must copy what it keeps.
void debug_variables(int kind, void (*take)(const DebugVariable& variable, void* context),
                     void* context) {
    static const char sigils[] = {'%', '$', '@', '^'};
    if (kind == 4) {
        for (int slot = 0; slot < save_slot_count && save_area != nullptr; ++slot) {
            take({"slot " + std::to_string(slot), slot_text(slot), 0}, context);
        }
        return;
    }
    if (kind < 0 || kind > 3) return;
    const SymbolTable* table = table_of(sigils[kind]);
    for (int i = 0; table != nullptr && i < table->count; ++i) {
        DebugVariable v;
        v.name = name_of(sigils[kind], i);
        if (kind == 0) v.value = std::to_string(int_vars[i]);
        if (kind == 1) v.value = quoted(string_vars[i]);
        if (kind == 2) {
            v.value =
                arrays[i].length == 0 ? "not made" : "length " + std::to_string(arrays[i].length);
            v.parts = arrays[i].length;
        }
        if (kind == 3) {
            v.value = sprite_text(i);
            v.parts = 7;
        }
        take(v, context);
    }
}

bool debug_variable_parts(const std::string& name,
                          void (*take)(const DebugVariable& variable, void* context),
                          void* context) {
    Reader r(name);
    int index = 0;
    char sigil = r.peek();
    // The name must be the whole text, such as @A or ^S, without spaces or a subscript. Anything
    // else gives false and no call of `take`.
    if ((sigil != '@' && sigil != '^') || !read_index(r, sigil, &index) || !r.end()) return false;
    if (sigil == '@') {
        for (uint16_t i = 0; i < arrays[index].length; ++i) {
            // The point before the index makes the name one that debug_value_show and
            // debug_value_set can read: @A(.2).
            take({name + "(." + std::to_string(i) + ")",
                  std::to_string(array_get(static_cast<uint8_t>(index), i)), 0},
                 context);
        }
        return true;
    }
    const SpriteRecord& s = sprites[index];
    const char* fields[] = {"X", "Y", "DX", "DY", "VX", "VY", "B"};
    const int16_t values[] = {s.x, s.y, s.dx, s.dy, s.vx, s.vy, s.bmp};
    for (int i = 0; i < 7; ++i) {
        take({name + "." + fields[i], std::to_string(values[i]), 0}, context);
    }
    return true;
}
