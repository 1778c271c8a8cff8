/*
 * Turns the argument bytes of a statement into values, texts and store targets by recursive
 * descent over the token image. One cursor, pos, is passed by reference through the readers, so
 * arguments have to be read in the order they stand. eval_at_depth loops over operands, and
 * read_operand leads back into it for an array subscript, with depth counting the nesting. Values
 * come from and go to the interpreter's shared variable tables. Errors leave through interp_error,
 * which does not return, so the code after a check can rely on it.
 */
#include "interp/expr.h"

#include <cstdio>
#include <cstring>

#include "interp/error_texts.h"
#include "interp/image_read.h"
#include "interp/vars.h"
#include "lang/token_image.h"

namespace {

constexpr uint8_t QUOTE = '"';

// Declared ahead because the readers are mutually recursive: an '@' operand evaluates its
// subscript here, which reads operands again.
int16_t eval_at_depth(uint16_t& pos, uint8_t command, int depth);

// Digits are raw bytes 0 to 9, not characters, so a larger byte ends the number, including the one
// read past the image. No digits give 0. Each step is cut to 16 bits: 7 0 0 0 0 gives 70000 -
// 65536 = 4464.
int16_t read_number(uint16_t& pos) {
    image_skip(pos);  // '.'
    bool negative = false;
    if (image_byte(pos) == '-') {
        negative = true;
        image_skip(pos);
    }
    uint16_t value = 0;
    while (image_byte(pos) <= 9) {
        value = static_cast<uint16_t>(value * 10 + image_take(pos));
    }
    if (negative) value = static_cast<uint16_t>(-value);
    return static_cast<int16_t>(value);
}

// depth counts the subscripts already open, 0 for an outermost element, so depths 0 to 99 pass and
// the recursion stops before going deeper.
ArrayElement read_element_at_depth(uint16_t& pos, uint8_t command, int depth) {
    if (depth >= expr_nesting_max) interp_error(pos, command_keyword(command), TEXT_TOO_DEEP);
    image_skip(pos);  // '@'
    ArrayElement element;
    element.array = take_array_index(pos);
    if (image_byte(pos) != '(') interp_error(pos, TEXT_BAD_ARRAY, "");
    image_skip(pos);
    int16_t subscript = eval_at_depth(pos, command, depth + 1);
    // The signed value has to be tested before the cast below, which would turn -1 into 65535;
    // array_get and array_set are then called without a further check here.
    if (subscript < 0 || subscript >= arrays[element.array].length) {
        interp_error(pos, TEXT_BAD_SUBSCRIPT, "");
    }
    if (image_byte(pos) != ')') interp_error(pos, TEXT_BAD_ARRAY, "");
    image_skip(pos);
    element.subscript = static_cast<uint16_t>(subscript);
    return element;
}

int16_t read_sprite_field(uint16_t& pos) {
    image_skip(pos);  // '^'
    const SpriteRecord& sprite = sprites[take_sprite_index(pos)];
    if (image_byte(pos) != '.') interp_error(pos, TEXT_BAD_SPRITE, "");
    image_skip(pos);
    // Looked at before it is skipped, so that a bad letter is reported at its own position.
    uint8_t letter = image_byte(pos);
    if (letter == 'X' || letter == 'Y') {
        image_skip(pos);
        return letter == 'X' ? sprite.x : sprite.y;
    }
    if (letter != 'D' && letter != 'V') interp_error(pos, TEXT_BAD_SPRITE, "");
    image_skip(pos);
    uint8_t axis = image_byte(pos);
    if (axis != 'X' && axis != 'Y') interp_error(pos, TEXT_BAD_SPRITE, "");
    image_skip(pos);
    if (letter == 'D') return axis == 'X' ? sprite.dx : sprite.dy;
    return axis == 'X' ? sprite.vx : sprite.vy;
}

int16_t read_operand(uint16_t& pos, uint8_t command, int depth) {
    switch (image_byte(pos)) {
        case '%':
            image_skip(pos);
            return int_vars[take_int_index(pos)];
        case '.':
            return read_number(pos);
        case '@': {
            ArrayElement element = read_element_at_depth(pos, command, depth);
            return array_get(element.array, element.subscript);
        }
        case '^':
            return read_sprite_field(pos);
        default:
            interp_error(pos, command_keyword(command), TEXT_BAD_OPERAND);
    }
}

bool is_arith_operator(uint8_t b) {
    return b == '+' || b == '-' || b == '*' || b == '/' || b == '|';
}

// One step of the accumulator in 32 bits, then wrapped to 16; the 32-bit
// quotient of -32768 / -1 is 32768, which wraps back to -32768.
int16_t apply(uint16_t pos, uint8_t command, uint8_t op, int32_t left, int32_t right) {
    int32_t result = 0;
    switch (op) {
        case '+':
            result = left + right;
            break;
        case '-':
            result = left - right;
            break;
        // The largest product, -32768 * -32768 = 1073741824, still fits 32 bits, so only the final
        // cast wraps.
        case '*':
            result = left * right;
            break;
        // Only '/' and '|' arrive here, since eval_at_depth passes on operators that
        // is_arith_operator accepted. Both need the zero test first.
        default:
            if (right == 0) interp_error(pos, command_keyword(command), TEXT_DIVISION_BY_ZERO);
            result = op == '/' ? left / right : left % right;
            break;
    }
    return static_cast<int16_t>(result);
}

// Starting with 0 and '+' lets the first operand take the same path as the rest: .7-.2*.3 runs
// 0+7=7, 7-2=5, 5*3=15. The first byte that is no operator stays unread for the caller.
int16_t eval_at_depth(uint16_t& pos, uint8_t command, int depth) {
    int16_t accumulator = 0;
    uint8_t op = '+';
    for (;;) {
        int16_t operand = read_operand(pos, command, depth);
        accumulator = apply(pos, command, op, accumulator, operand);
        uint8_t next = image_byte(pos);
        if (!is_arith_operator(next)) return accumulator;
        image_skip(pos);
        op = next;
    }
}

void read_string_literal(uint16_t& pos, uint8_t command, char* text) {
    image_skip(pos);  // opening quote
    int count = 0;
    for (;;) {
        uint8_t b = image_take(pos);
        text[count++] = static_cast<char>(b);
        // Counts the closing quote too and comes before the quote test: 48 characters and the
        // quote make 49 and pass, while a 50th byte is an error even if it is the quote. This also
        // ends the loop when no quote follows.
        if (count == text_buffer_bytes) {
            interp_error(pos, command_keyword(command), TEXT_LONG_STRING);
        }
        if (b == QUOTE) {
            // The quote was stored like any other byte; the terminator replaces it.
            text[count - 1] = 0;
            return;
        }
    }
}

uint8_t take_index(uint16_t& pos, int capacity, const char* bad_use) {
    uint8_t index = image_byte(pos);
    // Raised before pos moves, so the error points at the index byte itself.
    if (index >= capacity) interp_error(pos, bad_use, "");
    image_skip(pos);
    return index;
}

}  // namespace

const char* command_keyword(uint8_t command) {
    if (command < keyword_count) return keyword_table[command];
    // One static buffer serves every number beyond the table, so a later call of that kind
    // overwrites the text returned earlier.
    static char text[8];
    std::snprintf(text, sizeof text, "#%u", static_cast<unsigned>(command));
    return text;
}

// Digits from the lowest up into a small buffer, then copied out in order.
int format_int(int16_t value, char* text) {
    // Negated as unsigned 32-bit, so -32768 becomes 32768 without overflow; five digits are
    // therefore enough.
    uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[5];
    int count = 0;
    // Runs at least once, so 0 gives "0". For -305 it collects 5, 0, 3, and the copy backwards
    // gives "-305" with length 4.
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    int length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
    text[length] = 0;
    return length;
}

uint8_t take_int_index(uint16_t& pos) {
    return take_index(pos, int_var_capacity, TEXT_BAD_INTEGER);
}

uint8_t take_array_index(uint16_t& pos) {
    return take_index(pos, array_capacity, TEXT_BAD_ARRAY);
}

uint8_t take_sprite_index(uint16_t& pos) {
    return take_index(pos, sprite_capacity, TEXT_BAD_SPRITE);
}

uint8_t take_string_index(uint16_t& pos) {
    return take_index(pos, string_var_capacity, TEXT_BAD_STRING);
}

ArrayElement read_array_element(uint16_t& pos, uint8_t command) {
    return read_element_at_depth(pos, command, 0);
}

int16_t eval_expression(uint16_t& pos, uint8_t command) {
    return eval_at_depth(pos, command, 0);
}

bool eval_condition(uint16_t& pos, uint8_t command) {
    int16_t left = eval_expression(pos, command);
    // The left expression stopped on this byte because it is no arithmetic operator. It is judged
    // only after the right side is read, so an error in the right side is reported first.
    uint8_t comparison = image_take(pos);
    int16_t right = eval_expression(pos, command);
    switch (comparison) {
        case '=':
            return left == right;
        case '!':
            return left != right;
        case '<':
            return left < right;
        case '>':
            return left > right;
        default:
            interp_error(pos, TEXT_BAD_CONDITION, "");
    }
}

// Stops at the first condition that fails and leaves pos just after it, with the remaining
// conditions unread; only a true result means pos is past the whole list.
bool eval_condition_list(uint16_t& pos, uint8_t command) {
    for (;;) {
        if (image_byte(pos) == '&') image_skip(pos);
        if (!eval_condition(pos, command)) return false;
        if (image_byte(pos) != '&') return true;
    }
}

void read_text_param(uint16_t& pos, uint8_t command, char* text) {
    switch (image_byte(pos)) {
        case QUOTE:
            read_string_literal(pos, command, text);
            return;
        case '%':
        case '@':
        case '^':
            // Reads a single operand, not an expression, so a '+' after it is left for the caller.
            format_int(read_operand(pos, command, 0), text);
            return;
        case '$':
            image_skip(pos);
            std::memcpy(text, string_vars[take_string_index(pos)], string_var_max + 1);
            // Ends the text at string_var_max even if the stored string fills its whole buffer.
            text[string_var_max] = 0;
            return;
        default:
            interp_error(pos, command_keyword(command), TEXT_BAD_TEXT);
    }
}

// The caller has to have value ready first. A subscript in the destination is evaluated only now,
// at the moment of storing.
void store_destination(uint16_t& pos, uint8_t command, int16_t value) {
    switch (image_byte(pos)) {
        case '%':
            image_skip(pos);
            int_vars[take_int_index(pos)] = value;
            return;
        case '@': {
            ArrayElement element = read_array_element(pos, command);
            array_set(element.array, element.subscript, value);
            return;
        }
        default:
            interp_error(pos, command_keyword(command), TEXT_BAD_DESTINATION);
    }
}
