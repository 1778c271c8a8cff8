#include "interp/static_check.h"

#include "interp/error_texts.h"
#include "interp/exec.h"
#include "interp/expr.h"
#include "interp/image_read.h"
#include "lang/commands.h"
#include "lang/run_state.h"
#include "lang/token_image.h"

namespace {

// How a walk ended: on (still walking), a certain error, or a point where
// what happens depends on values.
enum WalkState : uint8_t { WALK_ON, WALK_ERROR, WALK_UNSURE };

// A reader that returns false leaves the reason in state. After a jump the state is still WALK_ON,
// so only WALK_ERROR means that finding is filled.
struct Walk {
    uint16_t pos = 0;
    WalkState state = WALK_ON;
    StaticFinding finding;
};

// A value as far as it is known: literals and what is folded from them.
struct Value {
    // When known is false, value is a leftover and must not decide anything.
    bool known = false;
    int16_t value = 0;
};

constexpr uint8_t QUOTE = '"';
// Caps the statements walked from one line start; a walk that reaches the cap ends without a
// finding.
constexpr int statements_per_walk_max = 256;
// Must stay equal to save_slot_count - 1 in interp/save_slots.h, or the check and take_slot would
// disagree about the last slot.
constexpr int16_t save_slot_last = 32;

bool fail(Walk& walk, uint16_t pos, const char* first, const char* second) {
    walk.state = WALK_ERROR;
    // The start of 0 is a placeholder that walk_line replaces. The finding keeps the two text
    // pointers, not copies, so both texts must outlive the walk.
    walk.finding = {true, pos, 0, first, second};
    return false;
}

bool unsure(Walk& walk) {
    walk.state = WALK_UNSURE;
    return false;
}

// take_index: the index byte within its table.
bool index_ok(Walk& walk, int capacity, const char* bad_use) {
    // On a bad index the position stays on the index byte, so that byte is what the finding points
    // at.
    if (image_byte(walk.pos) >= capacity) return fail(walk, walk.pos, bad_use, "");
    image_skip(walk.pos);
    return true;
}

bool expression(Walk& walk, uint8_t command, int depth, Value& out);

// read_element_at_depth up to its subscript check, which depends on the
// array made at run time: the walk ends there.
bool element(Walk& walk, uint8_t command, int depth) {
    // Subscripts can hold elements in turn, through expression and operand, and each level adds 1
    // to depth. This test bounds that recursion, and it comes before the '@' is skipped so that
    // the error points there.
    if (depth >= expr_nesting_max) {
        return fail(walk, walk.pos, command_keyword(command), TEXT_TOO_DEEP);
    }
    image_skip(walk.pos);  // '@'
    if (!index_ok(walk, array_capacity, TEXT_BAD_ARRAY)) return false;
    if (image_byte(walk.pos) != '(') return fail(walk, walk.pos, TEXT_BAD_ARRAY, "");
    image_skip(walk.pos);
    Value subscript;
    // The subscript is walked for its own certain errors. Even a literal subscript then ends the
    // walk, so what follows it, the closing bracket included, is not examined.
    if (!expression(walk, command, depth + 1, subscript)) return false;
    return unsure(walk);
}

bool sprite_field(Walk& walk) {
    image_skip(walk.pos);  // '^'
    if (!index_ok(walk, sprite_capacity, TEXT_BAD_SPRITE)) return false;
    if (image_byte(walk.pos) != '.') return fail(walk, walk.pos, TEXT_BAD_SPRITE, "");
    image_skip(walk.pos);
    uint8_t letter = image_byte(walk.pos);
    image_skip(walk.pos);
    if (letter == 'X' || letter == 'Y') return true;
    // The letter has already been stepped over, so the position goes back by one to point at it.
    // The accepted fields are X, Y, DX, DY, VX and VY.
    if (letter != 'D' && letter != 'V') return fail(walk, walk.pos - 1, TEXT_BAD_SPRITE, "");
    uint8_t axis = image_byte(walk.pos);
    if (axis != 'X' && axis != 'Y') return fail(walk, walk.pos, TEXT_BAD_SPRITE, "");
    image_skip(walk.pos);
    return true;
}

// read_number, folded as it is read.
int16_t number(Walk& walk) {
    image_skip(walk.pos);  // '.'
    bool negative = false;
    if (image_byte(walk.pos) == '-') {
        negative = true;
        image_skip(walk.pos);
    }
    uint16_t value = 0;
    // Digits are stored as the byte values 0 to 9, not as characters, so any larger byte ends the
    // number, as does the end of the image. With no digits the result is 0.
    while (image_byte(walk.pos) <= 9) {
        // The cast wraps at 16 bits: the digits of 40000 end up as -25536 once read as signed.
        value = static_cast<uint16_t>(value * 10 + image_take(walk.pos));
    }
    if (negative) value = static_cast<uint16_t>(-value);
    return static_cast<int16_t>(value);
}

bool operand(Walk& walk, uint8_t command, int depth, Value& out) {
    // Clearing out first makes each operand unknown unless the literal case below fills it in.
    out = {};
    switch (image_byte(walk.pos)) {
        case '%':
            image_skip(walk.pos);
            return index_ok(walk, int_var_capacity, TEXT_BAD_INTEGER);
        case '.':
            out.known = true;
            out.value = number(walk);
            return true;
        case '@':
            return element(walk, command, depth);
        case '^':
            return sprite_field(walk);
        default:
            return fail(walk, walk.pos, command_keyword(command), TEXT_BAD_OPERAND);
    }
}

bool is_arith_operator(uint8_t b) {
    return b == '+' || b == '-' || b == '*' || b == '/' || b == '|';
}

// The operands arrive as 32 bits, so even -32768 * -32768 does not overflow before the result is
// cut to 16 bits: 300 * 300 = 90000 gives 24464. The default case is '|', the remainder, which
// takes the sign of the left side: -7 | 3 gives -1. The caller must have ruled out a right side of
// 0.
int16_t fold(uint8_t op, int32_t left, int32_t right) {
    switch (op) {
        case '+':
            return static_cast<int16_t>(left + right);
        case '-':
            return static_cast<int16_t>(left - right);
        case '*':
            return static_cast<int16_t>(left * right);
        case '/':
            return static_cast<int16_t>(left / right);
        default:
            return static_cast<int16_t>(left % right);
    }
}

bool expression(Walk& walk, uint8_t command, int depth, Value& out) {
    // Starting from a known 0 and a pending '+', the first operand needs no case of its own.
    // Operators apply strictly from left to right: .2+.3*.4 goes 2, 5, 20, not 14.
    Value accumulator{true, 0};
    uint8_t op = '+';
    for (;;) {
        Value right;
        if (!operand(walk, command, depth, right)) return false;
        if (op == '/' || op == '|') {
            // Only the divisor matters here: with an unknown left side, a literal 0 on the right
            // is still a certain error, while an unknown divisor may or may not be 0.
            if (!right.known) return unsure(walk);
            if (right.value == 0) {
                return fail(walk, walk.pos, command_keyword(command), TEXT_DIVISION_BY_ZERO);
            }
        }
        // One unknown operand makes the rest of the result unknown, but the walk goes on, because
        // a malformed operand further along is still a certain error.
        accumulator.known = accumulator.known && right.known;
        if (accumulator.known) accumulator.value = fold(op, accumulator.value, right.value);
        uint8_t next = image_byte(walk.pos);
        // The first byte that is no operator ends the expression and is left unread for the
        // caller, be it a separator, a comparison or the start of the next statement.
        if (!is_arith_operator(next)) {
            out = accumulator;
            return true;
        }
        image_skip(walk.pos);
        op = next;
    }
}

bool expression(Walk& walk, uint8_t command) {
    Value ignored;
    return expression(walk, command, 0, ignored);
}

// eval_condition_list: only the first condition is read whatever the
// values; a later one only when those before it are known to hold.
bool condition_list(Walk& walk, uint8_t command) {
    // This function has no true result: each path ends in an error or an open question. A pass
    // that gets back here has found '&' after a condition known to hold.
    for (;;) {
        if (image_byte(walk.pos) == '&') image_skip(walk.pos);
        Value left;
        Value right;
        if (!expression(walk, command, 0, left)) return false;
        uint8_t comparison = image_take(walk.pos);
        if (!expression(walk, command, 0, right)) return false;
        bool holds = false;
        switch (comparison) {
            case '=':
                holds = left.value == right.value;
                break;
            case '!':
                holds = left.value != right.value;
                break;
            case '<':
                holds = left.value < right.value;
                break;
            case '>':
                holds = left.value > right.value;
                break;
            default:
                // A bad comparison byte is reported only after the right side has been read, so an
                // error in the right side comes first and the position here is past both sides.
                return fail(walk, walk.pos, TEXT_BAD_CONDITION, "");
        }
        // With .1=.2 the condition is known to fail, so a later condition would not be read and an
        // error in it is not certain. For unknown sides holds was worked out from leftovers, which
        // is why known is tested as well.
        if (!left.known || !right.known || !holds) return unsure(walk);
        if (image_byte(walk.pos) != '&') return unsure(walk);
    }
}

bool text_param(Walk& walk, uint8_t command) {
    switch (image_byte(walk.pos)) {
        case QUOTE: {
            image_skip(walk.pos);
            int count = 0;
            for (;;) {
                uint8_t b = image_take(walk.pos);
                ++count;
                // The count includes the closing quote and is tested before it, so the longest
                // accepted literal has text_buffer_bytes - 2 characters. The same limit ends a
                // literal with no closing quote, since reads past the image go on giving
                // IMAGE_PAST_END.
                if (count == text_buffer_bytes) {
                    return fail(walk, walk.pos, command_keyword(command), TEXT_LONG_STRING);
                }
                if (b == QUOTE) return true;
            }
        }
        // Just one operand is read here, with no arithmetic after it. A literal number, which
        // starts with '.', is not in this list and falls to the error below.
        case '%':
        case '@':
        case '^': {
            Value ignored;
            return operand(walk, command, 0, ignored);
        }
        case '$':
            image_skip(walk.pos);
            return index_ok(walk, string_var_capacity, TEXT_BAD_STRING);
        default:
            return fail(walk, walk.pos, command_keyword(command), TEXT_BAD_TEXT);
    }
}

bool destination(Walk& walk, uint8_t command) {
    switch (image_byte(walk.pos)) {
        case '%':
            image_skip(walk.pos);
            return index_ok(walk, int_var_capacity, TEXT_BAD_INTEGER);
        case '@':
            return element(walk, command, 0);
        // Sprite fields are refused here, although they are valid as operands.
        default:
            return fail(walk, walk.pos, command_keyword(command), TEXT_BAD_DESTINATION);
    }
}

// take_slot: a literal slot is checked, any other depends on values.
bool slot(Walk& walk, uint8_t command) {
    Value value;
    if (!expression(walk, command, 0, value)) return false;
    // The slot may be any expression, and it counts as a literal when all its operands are; a
    // single variable in it ends the walk.
    if (!value.known) return unsure(walk);
    if (value.value < 0 || value.value > save_slot_last) {
        return fail(walk, walk.pos, command_keyword(command), TEXT_BAD_SLOT);
    }
    return true;
}

// A sprite operand of DISP, SPRT, CLSN: its lead byte is not examined.
bool sprite_operand(Walk& walk) {
    image_skip(walk.pos);
    return index_ok(walk, sprite_capacity, TEXT_BAD_SPRITE);
}

void skip(Walk& walk, int count) {
    // The bytes passed over are not examined, so a wrong one shows only if a later reader then
    // meets a byte it refuses.
    for (int k = 0; k < count; ++k) image_skip(walk.pos);
}

// A FRUN's function: one with a body in the image.
bool function_ok(Walk& walk, uint8_t command) {
    uint8_t f = image_byte(walk.pos);
    if (f >= function_capacity || functions[f].body_start == 0) {
        return fail(walk, walk.pos, command_keyword(command), TEXT_NO_FUNCTION);
    }
    return true;
}

// The lead byte of ARRY's array or FMEM's variable, which the handler
// checks, then the index.
bool lead_and_index(Walk& walk, uint8_t command, uint8_t lead, int capacity, const char* bad_use) {
    if (image_byte(walk.pos) != lead) {
        return fail(walk, walk.pos, command_keyword(command), TEXT_BAD_COMMAND);
    }
    image_skip(walk.pos);
    return index_ok(walk, capacity, bad_use);
}

// One argument of a command, read as the readers of its kind read it.
bool parameter(Walk& walk, uint8_t command, ParamKind kind) {
    switch (kind) {
        case PARAM_EXPR:
            return expression(walk, command);
        case PARAM_SLOT:
            return slot(walk, command);
        case PARAM_DEST:
            return destination(walk, command);
        case PARAM_DEST_READ: {
            uint16_t start = walk.pos;
            if (!destination(walk, command)) return false;
            walk.pos = start;
            return expression(walk, command);
        }
        case PARAM_TEXT:
            return text_param(walk, command);
        case PARAM_SPRITE:
            return sprite_operand(walk);
        case PARAM_BITMAP:
            skip(walk, 2);  // lead, bitmap index
            return true;
        case PARAM_NEW_ARRAY:
            return lead_and_index(walk, command, '@', array_capacity, TEXT_BAD_ARRAY);
        case PARAM_INT_VAR:
            return lead_and_index(walk, command, '%', int_var_capacity, TEXT_BAD_INTEGER);
        case PARAM_FUNCTION:
            return function_ok(walk, command);
        case PARAM_CONDITIONS:
            return condition_list(walk, command);
        default:  // a size, read with its DATA section; no row that runs has one
            return fail(walk, walk.pos, command_keyword(command), TEXT_INTERPRETER_SYNTAX);
    }
}

// The command at walk.pos (just past its number), as its handler reads it:
// its parameters and what follows them (lang/commands.h). False when the
// walk ends (an error, a value-dependent point, a jump).
bool command_statement(Walk& walk, uint8_t command) {
    if (command >= keyword_commands || command_info[command].flow == FLOW_NEVER) {
        // FNCT, the DATA section keywords, numbers beyond the table
        return fail(walk, walk.pos, command_keyword(command), TEXT_INTERPRETER_SYNTAX);
    }
    const CommandInfo& info = command_info[command];
    const int count = command_param_count(info);
    for (int k = 0; k < count; ++k) {
        if (k > 0) skip(walk, 1);  // the separator
        if (!parameter(walk, command, info.params[k].kind)) return false;
    }
    switch (info.flow) {
        case FLOW_ON:
            return true;
        case FLOW_ON_PAST_BYTE:
            skip(walk, 1);
            return true;
        case FLOW_DEPENDS:
            return unsure(walk);
        default:  // FLOW_JUMP
            return false;
    }
}

bool expect(Walk& walk, uint8_t expected, const char* first_text) {
    // On a mismatch the position stays on the unexpected byte, so the finding points at it.
    if (image_byte(walk.pos) != expected) return fail(walk, walk.pos, first_text, "");
    image_skip(walk.pos);
    return true;
}

bool sprite_assignment(Walk& walk) {
    image_skip(walk.pos);  // '^'
    if (!index_ok(walk, sprite_capacity, TEXT_BAD_SPRITE)) return false;
    if (!expect(walk, '.', TEXT_BAD_SPRITE)) return false;
    uint8_t letter = image_byte(walk.pos);
    if (letter == 'D' || letter == 'V') {
        image_skip(walk.pos);
        uint8_t axis = image_byte(walk.pos);
        // The position stays on the unexpected byte and the walk goes on, so the next call of
        // statement judges it: a 'Q' there fails as a stray byte, while a line end just ends the
        // line.
        if (axis != 'X' && axis != 'Y') return true;  // the loop meets this byte
    } else if (letter == 'B') {
        image_skip(walk.pos);
        if (!expect(walk, 'M', TEXT_BAD_SPRITE) || !expect(walk, 'P', TEXT_BAD_SPRITE)) {
            return false;
        }
        skip(walk, 3);  // '=', '[', the bitmap index
        return true;
    } else if (letter != 'X' && letter != 'Y') {
        return true;  // the loop meets this byte
    }
    // The '=' is stepped over unseen, unlike in the integer and string assignments, which insist
    // on it.
    skip(walk, 2);  // the letter (or axis), '='
    return expression(walk, KEYWORD_SPR);
}

bool string_assignment(Walk& walk) {
    image_skip(walk.pos);  // '$'
    if (!index_ok(walk, string_var_capacity, TEXT_BAD_STRING)) return false;
    if (!expect(walk, '=', TEXT_BAD_STRING)) return false;
    do {
        if (!text_param(walk, KEYWORD_INT)) return false;
    } while (image_take(walk.pos) == '+');
    return true;
}

// One statement as dispatch_statement runs it; false when the walk ends.
bool statement(Walk& walk) {
    uint8_t lead = image_byte(walk.pos);
    switch (lead) {
        case '#': {
            image_skip(walk.pos);
            // The command number is consumed before the handler runs, so errors in its arguments
            // point past it.
            uint8_t command = image_take(walk.pos);
            return command_statement(walk, command);
        }
        case '%':
            image_skip(walk.pos);
            if (!index_ok(walk, int_var_capacity, TEXT_BAD_INTEGER)) return false;
            if (!expect(walk, '=', TEXT_BAD_INTEGER)) return false;
            return expression(walk, KEYWORD_INT);
        case '@':
            if (!element(walk, KEYWORD_TAB, 0)) return false;
            return unsure(walk);
        case '^':
            return sprite_assignment(walk);
        case '$':
            return string_assignment(walk);
        case IMAGE_PAST_END:
            return unsure(walk);  // the loop's own report, not this line's
        default:
            return fail(walk, walk.pos, stray_byte_text(lead), TEXT_SYNTAX);
    }
}

// The statements run from a line start until the line ends: a line end
// where a statement would start, or a statement that took the line end
// (the next line is walked from its own start).
StaticFinding walk_line(uint16_t start, uint16_t next_line) {
    Walk walk;
    walk.pos = start;
    for (int k = 0; k < statements_per_walk_max; ++k) {
        if (!statement(walk)) break;
        // This test must come before the next one: a statement that took its own line end is
        // already in the next line, and walking on would report that line's errors under this
        // line's start.
        if (walk.pos >= next_line) break;
        if (image_byte(walk.pos) == TOKEN_LINE_END) break;
    }
    // Open questions, jumps and the statement cap all end here with an empty finding.
    if (walk.state != WALK_ERROR) return {};
    walk.finding.start = start;
    return walk.finding;
}

}  // namespace

StaticFinding static_check_program() {
    bool in_function = false;
    uint32_t line_start = 0;
    uint32_t pos = 0;
    while (pos < token_length) {
        // Find this line's end, stepping over literals that may hold a 255.
        uint32_t end = line_start;
        while (end < token_length && token_image[end] != TOKEN_LINE_END) {
            end += token_element_bytes(token_image, end, token_length);
        }
        // A last line without a line end stops at token_length, which also ends the outer loop.
        uint32_t next_line = end < token_length ? end + 1 : token_length;
        // The length test keeps both byte reads inside the line.
        bool fnct_line = end - line_start >= 2 && token_image[line_start] == '#' &&
                         token_image[line_start + 1] == CMD_FNCT;
        if (fnct_line) {
            // The flag is never cleared, so each later line that is neither empty nor an FNCT line
            // is walked, while lines before the first FNCT are passed over.
            in_function = true;
        } else if (in_function && end > line_start) {
            StaticFinding finding =
                walk_line(static_cast<uint16_t>(line_start), static_cast<uint16_t>(next_line));
            // Stopping at the first hit is what makes the finding the earliest line's.
            if (finding.found) return finding;
        }
        line_start = next_line;
        pos = next_line;
    }
    return {};
}

void static_check_report() {
    StaticFinding finding = static_check_program();
    if (finding.found) interp_error(finding.pos, finding.first, finding.second);
}
