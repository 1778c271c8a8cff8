#include "interp/decoded.h"

#include <cstring>

#include "interp/expr.h"
#include "interp/image_read.h"
#include "interp/vars.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace {

// Operation kinds, one row each: the kind and the label of decoded_run that
// runs it. The enum and decoded_run's op_labels are both made from these
// rows, so they cannot fall out of order.
//   UNDECODED   ops[0], for the positions op_at has not decoded yet
//   BYTES       for the byte loop
//   SET         %a=.n
//   ADD         %a=%b+.n (also %a=%b, %a=%b-.n, %a=.n+%b)
//   IIFF_VL_EQ  #IIFF %a=.n (NE !, LT <, GT >); IIFF_VV_EQ #IIFF %a=%b;
//               IIFF_EL_EQ #IIFF @t(%v)=.n (t in a, v in b, n in value);
//               each _FGOB the same, its line end and #FGOB
//   ELEMENT_SET @t(%v)=.n; ELEMENT_COPY @t(%v)=%w (w in value)
#define OP_KIND_LIST(X)                 \
    X(UNDECODED, bytes)                 \
    X(BYTES, bytes)                     \
    X(LINE_ENDS, line_ends)             \
    X(SET, set)                         \
    X(ADD, add)                         \
    X(EXPR, expr)                       \
    X(IIFF_VL_EQ, iiff_vl_eq)           \
    X(IIFF_VL_EQ_FGOB, iiff_vl_eq_fgob) \
    X(IIFF_VL_NE, iiff_vl_ne)           \
    X(IIFF_VL_NE_FGOB, iiff_vl_ne_fgob) \
    X(IIFF_VL_LT, iiff_vl_lt)           \
    X(IIFF_VL_LT_FGOB, iiff_vl_lt_fgob) \
    X(IIFF_VL_GT, iiff_vl_gt)           \
    X(IIFF_VL_GT_FGOB, iiff_vl_gt_fgob) \
    X(IIFF_VV_EQ, iiff_vv_eq)           \
    X(IIFF_VV_EQ_FGOB, iiff_vv_eq_fgob) \
    X(IIFF_VV_NE, iiff_vv_ne)           \
    X(IIFF_VV_NE_FGOB, iiff_vv_ne_fgob) \
    X(IIFF_VV_LT, iiff_vv_lt)           \
    X(IIFF_VV_LT_FGOB, iiff_vv_lt_fgob) \
    X(IIFF_VV_GT, iiff_vv_gt)           \
    X(IIFF_VV_GT_FGOB, iiff_vv_gt_fgob) \
    X(IIFF_EL_EQ, iiff_el_eq)           \
    X(IIFF_EL_EQ_FGOB, iiff_el_eq_fgob) \
    X(IIFF_EL_NE, iiff_el_ne)           \
    X(IIFF_EL_NE_FGOB, iiff_el_ne_fgob) \
    X(IIFF_EL_LT, iiff_el_lt)           \
    X(IIFF_EL_LT_FGOB, iiff_el_lt_fgob) \
    X(IIFF_EL_GT, iiff_el_gt)           \
    X(IIFF_EL_GT_FGOB, iiff_el_gt_fgob) \
    X(ELEMENT_SET, element_set)         \
    X(ELEMENT_COPY, element_copy)       \
    X(CLRS, clrs)                       \
    X(IIFF, iiff)                       \
    X(IIFF_FGOB, iiff_fgob)             \
    X(FRUN, frun)                       \
    X(FEND, fend)                       \
    X(FGOB, fgob)                       \
    X(HALT, halt)

enum OpKind : uint8_t {
#define OP_KIND_ENUM(kind, label) OP_##kind,
    OP_KIND_LIST(OP_KIND_ENUM)  // the rows, then their number
#undef OP_KIND_ENUM
    OP_KINDS,
};
static_assert(OP_UNDECODED == 0, "op_at's 0 is the operation not decoded yet");

// One operation: 32 bytes. `statements` is what the budget must cover (the
// longest path); `taken` and `failed` what each path counts. next_op and
// next_failed_op cache the operations at next and next_failed once found.
struct Op {
    uint8_t kind = OP_UNDECODED;
    uint8_t statements = 0;
    uint8_t taken = 0;         // the only path, or IIFF's when its list holds
    uint8_t failed = 0;        // IIFF's when its list fails
    uint8_t a = 0;             // destination, IIFF's variable, FRUN's function
    uint8_t b = 0;             // OP_ADD's source variable, IIFF_VV's right one, FRUN's
                               // line ends after the call
    int16_t value = 0;         // the literal
    uint16_t next = 0;         // the position after (IIFF: when it holds)
    uint16_t next_failed = 0;  // IIFF: when it fails; FRUN: past those line ends
    uint32_t terms = 0;        // OP_EXPR, OP_IIFF: first term
    Op* next_op = nullptr;
    Op* next_failed_op = nullptr;
};
// Two operations to a 64-byte cache line on 64-bit hosts.
static_assert(sizeof(Op) == 16 + 2 * sizeof(Op*));

// Terms of expressions and condition lists, run in order by decoded_run.
// An expression is its terms and TERM_STORE; a list is, for each condition,
// the left terms, TERM_COMPARE, the right terms and a TEST of its
// comparison, the last condition ending in a LAST instead; a condition of
// one variable against a literal or a variable is one term (COND_VL,
// COND_VV; LAST_VL, LAST_VV at the end). One row a kind, with its label in
// decoded_run (term_labels is made from the same rows):
//   LOAD_VAR          the first operand of an expression
//   ADD_LIT           also '-' with the literal negated
//   STORE             the end of an expression: into variable a of the operation
//   COMPARE           the left side of a condition is done
//   TEST_EQ ... GT    the comparisons '=' '!' '<' '>', in that order
//   COND_VL_EQ ...    variable `index` against the literal `value`
//   COND_VV_EQ ...    variable `index` against variable `multiplier`
//   PUSH              before a subscript: the accumulator onto the stack
//   ELEMENT           after it: element of array `index`, popped, `value` the operator
//   FIELD             field `multiplier` of sprite `index`, `value` the operator
//   DESTINATION       the destination subscript of an array assignment
//   ELEMENT_VAR       ELEMENT of @a(%v): no push, the variable in `multiplier`
//   ELEMENT_OFF       ELEMENT of @a(%v+.n), @a(%v-.n): the variable and n in
//                     `multiplier` (subscript_pack)
//   ELEMENT_LIT       ELEMENT of @a(.n): n in `multiplier`
//   TEXT_LITERAL      a string literal joined: `value` bytes from image
//                     position `multiplier` (up to its first 0 byte)
//   TEXT_NUMBER       the text of variable `index` joined
//   TEXT_STRING       string variable `index` joined
//   STORE_STRING      the joined text into string variable `index`
//   ARG               an argument of a command done: into slot `index`
//   DRAW_TEXT         TEXT of the joined text, x y mode in slots 0 1 2
#define TERM_KIND_LIST(X)               \
    X(LOAD_VAR, load_var)               \
    X(LOAD_LIT, load_lit)               \
    X(ADD_VAR, add_var)                 \
    X(ADD_LIT, add_lit)                 \
    X(SUB_VAR, sub_var)                 \
    X(MUL_VAR, mul_var)                 \
    X(MUL_LIT, mul_lit)                 \
    X(DIV_VAR, div_var)                 \
    X(DIV_LIT, div_lit)                 \
    X(REM_VAR, rem_var)                 \
    X(REM_LIT, rem_lit)                 \
    X(STORE, store)                     \
    X(COMPARE, compare)                 \
    X(TEST_EQ, test_eq)                 \
    X(TEST_NE, test_ne)                 \
    X(TEST_LT, test_lt)                 \
    X(TEST_GT, test_gt)                 \
    X(LAST_EQ, last_eq)                 \
    X(LAST_NE, last_ne)                 \
    X(LAST_LT, last_lt)                 \
    X(LAST_GT, last_gt)                 \
    X(COND_VL_EQ, cond_vl_eq)           \
    X(COND_VL_NE, cond_vl_ne)           \
    X(COND_VL_LT, cond_vl_lt)           \
    X(COND_VL_GT, cond_vl_gt)           \
    X(LAST_VL_EQ, last_vl_eq)           \
    X(LAST_VL_NE, last_vl_ne)           \
    X(LAST_VL_LT, last_vl_lt)           \
    X(LAST_VL_GT, last_vl_gt)           \
    X(COND_VV_EQ, cond_vv_eq)           \
    X(COND_VV_NE, cond_vv_ne)           \
    X(COND_VV_LT, cond_vv_lt)           \
    X(COND_VV_GT, cond_vv_gt)           \
    X(LAST_VV_EQ, last_vv_eq)           \
    X(LAST_VV_NE, last_vv_ne)           \
    X(LAST_VV_LT, last_vv_lt)           \
    X(LAST_VV_GT, last_vv_gt)           \
    X(PUSH, push)                       \
    X(ELEMENT, element)                 \
    X(FIELD, field)                     \
    X(DESTINATION, destination)         \
    X(ELEMENT_VAR, element_var)         \
    X(ELEMENT_OFF, element_off)         \
    X(ELEMENT_LIT, element_lit)         \
    X(DESTINATION_VAR, destination_var) \
    X(DESTINATION_OFF, destination_off) \
    X(DESTINATION_LIT, destination_lit) \
    X(STORE_ELEMENT, store_element)     \
    X(STORE_FIELD, store_field)         \
    X(TEXT_LITERAL, text_literal)       \
    X(TEXT_NUMBER, text_number)         \
    X(TEXT_STRING, text_string)         \
    X(STORE_STRING, store_string)       \
    X(ARG, arg)                         \
    X(DRAW_TEXT, draw_text)

enum TermKind : uint8_t {
#define TERM_KIND_ENUM(kind, label) TERM_##kind,
    TERM_KIND_LIST(TERM_KIND_ENUM)  // the rows, then their number
#undef TERM_KIND_ENUM
    TERM_KINDS,
};

// The operator of TERM_ELEMENT and TERM_FIELD: how the operand joins the
// accumulator, with its label in decoded_run.
#define JOIN_KIND_LIST(X) \
    X(LOAD, join_load)    \
    X(ADD, join_add)      \
    X(SUB, join_sub)      \
    X(MUL, join_mul)      \
    X(DIV, join_div)      \
    X(REM, join_rem)

enum JoinKind : int16_t {
#define JOIN_KIND_ENUM(kind, label) JOIN_##kind,
    JOIN_KIND_LIST(JOIN_KIND_ENUM)  // the rows, then their number
#undef JOIN_KIND_ENUM
    JOIN_KINDS,
};

// Sprite fields by number: X, Y, DX, DY, VX, VY.
int16_t SpriteRecord::*const sprite_fields[6] = {
    &SpriteRecord::x,  &SpriteRecord::y,  &SpriteRecord::dx,
    &SpriteRecord::dy, &SpriteRecord::vx, &SpriteRecord::vy,
};

struct Term {
    uint8_t kind = TERM_STORE;
    uint8_t index = 0;        // variable
    int16_t value = 0;        // literal
    uint32_t multiplier = 0;  // literal divisor (LiteralDivisor)
};
static_assert(sizeof(Term) == 8);

constexpr uint32_t position_count = 65536;
constexpr uint32_t op_capacity = 65536;
constexpr uint32_t term_capacity = 65536;
constexpr int scratch_terms = 1024;  // longest expression or list decoded
constexpr int line_ends_max = 200;   // line ends one operation takes in
constexpr int subscript_depth = 8;   // array subscripts nested in a decoded expression
constexpr uint16_t OP_INDEX_BYTES = 1;

// Position -> operation; 0 not decoded, 1 the byte loop. Cleared up to the
// image's length at the start of a run.
uint16_t op_at[position_count] = {};
// ops[0] and ops[1] stand for "not decoded" and "byte loop".
Op ops[op_capacity] = {};
uint32_t op_count = 2;
Term terms[term_capacity] = {};
uint32_t term_count = 0;
// The operation at each function's body_start, once found (FGOB).
Op* body_op[function_capacity] = {};
// The FRUN operation that last called each function; its FEND returns
// through it while the function's return record is still that call's.
Op* call_op[function_capacity] = {};

Term scratch[scratch_terms] = {};
int scratch_count = 0;

bool is_arith_operator(uint8_t b) {
    return b == '+' || b == '-' || b == '*' || b == '/' || b == '|';
}

int comparison_code(uint8_t b) {
    switch (b) {
        case '=':
            return 0;
        case '!':
            return 1;
        case '<':
            return 2;
        case '>':
            return 3;
        default:
            return -1;
    }
}

// The 16-bit value whose bits are the low 16 of acc.
inline int32_t value16(uint32_t acc) {
    return static_cast<int16_t>(static_cast<uint16_t>(acc));
}

int16_t join_code(uint8_t op) {
    switch (op) {
        case '+':
            return JOIN_ADD;
        case '-':
            return JOIN_SUB;
        case '*':
            return JOIN_MUL;
        case '/':
            return JOIN_DIV;
        default:
            return JOIN_REM;
    }
}

bool scratch_add(uint8_t kind, uint8_t index, int16_t value) {
    if (scratch_count == scratch_terms) return false;
    Term& term = scratch[scratch_count++];
    term.kind = kind;
    term.index = index;
    term.value = value;
    term.multiplier = 0;
    if (kind == TERM_DIV_LIT || kind == TERM_REM_LIT) {
        term.multiplier = literal_divisor(value).multiplier;
    }
    return true;
}

bool decode_expression(uint16_t& q, int depth);

// A sprite field at q (on the '^'), as read_sprite_field reads it: the
// sprite and the field's number; q left after it.
bool decode_field(uint16_t& q, uint8_t* sprite, uint32_t* field) {
    *sprite = image_byte(static_cast<uint16_t>(q + 1));
    if (*sprite >= sprite_capacity || image_byte(static_cast<uint16_t>(q + 2)) != '.') {
        return false;
    }
    const uint8_t letter = image_byte(static_cast<uint16_t>(q + 3));
    if (letter == 'X' || letter == 'Y') {
        *field = letter == 'X' ? 0 : 1;
        q = static_cast<uint16_t>(q + 4);
        return true;
    }
    const uint8_t axis = image_byte(static_cast<uint16_t>(q + 4));
    if ((letter != 'D' && letter != 'V') || (axis != 'X' && axis != 'Y')) return false;
    *field = (letter == 'D' ? 2u : 4u) + (axis == 'Y' ? 1u : 0u);
    q = static_cast<uint16_t>(q + 5);
    return true;
}

// A number literal at q (on the '.'), as read_operand reads it; q left
// after its digits.
int16_t decode_literal(uint16_t& q) {
    ++q;
    bool negative = image_byte(q) == '-';
    if (negative) ++q;
    uint16_t number = 0;
    while (image_byte(q) <= 9) number = static_cast<uint16_t>(number * 10 + image_byte(q++));
    if (negative) number = static_cast<uint16_t>(-number);
    return static_cast<int16_t>(number);
}

// A subscript's variable and the literal added to it, in a term's multiplier.
uint32_t subscript_pack(uint8_t variable, int16_t offset) {
    return variable | static_cast<uint32_t>(static_cast<uint16_t>(offset)) << 16;
}

// A subscript of one of the forms (%v), (%v+.n), (%v-.n) and (.n), which
// become a single term: whether it has a variable, the packed variable and
// literal (subscript_pack; the literal alone for (.n)); q left after the ')'.
bool decode_simple_subscript(uint16_t& q, bool* has_variable, uint32_t* packed) {
    if (image_byte(q) != '(') return false;
    uint16_t r = static_cast<uint16_t>(q + 1);
    uint8_t variable = 0;
    int16_t offset = 0;
    *has_variable = image_byte(r) == '%';
    if (*has_variable) {
        variable = image_byte(static_cast<uint16_t>(r + 1));
        if (variable >= int_var_capacity) return false;
        r = static_cast<uint16_t>(r + 2);
        const uint8_t op = image_byte(r);
        if (op == '+' || op == '-') {
            ++r;
            if (image_byte(r) != '.') return false;
            offset = decode_literal(r);
            if (op == '-') offset = static_cast<int16_t>(-static_cast<uint16_t>(offset));
        }
    } else if (image_byte(r) == '.') {
        offset = decode_literal(r);
    } else {
        return false;
    }
    if (image_byte(r) != ')') return false;
    q = static_cast<uint16_t>(r + 1);
    *packed = *has_variable ? subscript_pack(variable, offset) : static_cast<uint16_t>(offset);
    return true;
}

// The subscript a term of ELEMENT_OFF or DESTINATION_OFF stands for.
inline int32_t packed_subscript(uint32_t packed) {
    return value16(static_cast<uint32_t>(int_vars[packed & 0xFF]) + (packed >> 16));
}

// An array's subscript at q (on the '('), at nesting `depth` as
// read_element_at_depth counts it; q left after the ')'.
bool decode_subscript(uint16_t& q, int depth) {
    if (depth + 1 >= subscript_depth || image_byte(q) != '(') return false;
    ++q;
    if (!decode_expression(q, depth + 1) || image_byte(q) != ')') return false;
    ++q;
    return true;
}

// One operand and the operator before it, as eval_at_depth reads them: q
// on the operand, left after it. False for what only the byte loop runs.
bool decode_term(uint16_t& q, uint8_t op, int depth) {
    uint8_t lead = image_byte(q);
    if (lead == '@') {
        const uint8_t array = image_byte(static_cast<uint16_t>(q + 1));
        if (array >= array_capacity) return false;
        q = static_cast<uint16_t>(q + 2);
        bool has_variable = false;
        uint32_t packed = 0;
        if (depth + 1 < subscript_depth && decode_simple_subscript(q, &has_variable, &packed)) {
            const uint8_t kind = !has_variable   ? TERM_ELEMENT_LIT
                                 : packed > 0xFF ? TERM_ELEMENT_OFF
                                                 : TERM_ELEMENT_VAR;
            if (!scratch_add(kind, array, join_code(op))) return false;
            scratch[scratch_count - 1].multiplier = packed;
            return true;
        }
        return scratch_add(TERM_PUSH, 0, 0) && decode_subscript(q, depth) &&
               scratch_add(TERM_ELEMENT, array, join_code(op));
    }
    if (lead == '^') {
        uint8_t sprite = 0;
        uint32_t field = 0;
        if (!decode_field(q, &sprite, &field) || !scratch_add(TERM_FIELD, sprite, join_code(op))) {
            return false;
        }
        scratch[scratch_count - 1].multiplier = field;
        return true;
    }
    bool is_var = false;
    uint8_t index = 0;
    int16_t value = 0;
    if (lead == '%') {
        index = image_byte(static_cast<uint16_t>(q + 1));
        if (index >= int_var_capacity) return false;
        q = static_cast<uint16_t>(q + 2);
        is_var = true;
    } else if (lead == '.') {
        value = decode_literal(q);
    } else {
        return false;  // errors
    }
    switch (op) {
        case '+':
            return is_var ? scratch_add(TERM_ADD_VAR, index, 0)
                          : scratch_add(TERM_ADD_LIT, 0, value);
        case '-':
            return is_var ? scratch_add(TERM_SUB_VAR, index, 0)
                          : scratch_add(TERM_ADD_LIT, 0, static_cast<int16_t>(-value));
        case '*':
            return is_var ? scratch_add(TERM_MUL_VAR, index, 0)
                          : scratch_add(TERM_MUL_LIT, 0, value);
        case '/':
            if (is_var) return scratch_add(TERM_DIV_VAR, index, 0);
            return value != 0 && scratch_add(TERM_DIV_LIT, 0, value);
        default:  // '|'
            if (is_var) return scratch_add(TERM_REM_VAR, index, 0);
            return value != 0 && scratch_add(TERM_REM_LIT, 0, value);
    }
}

// An expression at q into the scratch terms, q left on the byte after it.
// Its first operand, added to 0, becomes a load.
bool decode_expression(uint16_t& q, int depth) {
    if (!decode_term(q, '+', depth)) return false;
    Term& first = scratch[scratch_count - 1];
    if (first.kind == TERM_ADD_VAR) {
        first.kind = TERM_LOAD_VAR;
    } else if (first.kind == TERM_ADD_LIT) {
        first.kind = TERM_LOAD_LIT;
    } else {
        first.value = JOIN_LOAD;  // an element or a field
    }
    for (;;) {
        uint8_t next = image_byte(q);
        if (!is_arith_operator(next)) return true;
        ++q;
        if (!decode_term(q, next, depth)) return false;
    }
}

// A condition list at q, as eval_condition_list reads it. A condition of a
// variable against a literal or a variable becomes one term.
bool decode_condition_list(uint16_t& q) {
    for (;;) {
        if (image_byte(q) == '&') ++q;
        const int start = scratch_count;
        if (!decode_expression(q, 0)) return false;
        int comparison = comparison_code(image_byte(q++));
        if (!scratch_add(TERM_COMPARE, 0, 0)) return false;
        if (!decode_expression(q, 0) || comparison < 0) return false;
        bool more = image_byte(q) == '&';
        const uint8_t test =
            static_cast<uint8_t>((more ? TERM_TEST_EQ : TERM_LAST_EQ) + comparison);
        if (!scratch_add(test, 0, 0)) return false;
        Term* c = scratch + start;
        if (scratch_count - start == 4 && c[0].kind == TERM_LOAD_VAR &&
            (c[2].kind == TERM_LOAD_LIT || c[2].kind == TERM_LOAD_VAR)) {
            const bool literal = c[2].kind == TERM_LOAD_LIT;
            int kind = literal ? (more ? TERM_COND_VL_EQ : TERM_LAST_VL_EQ)
                               : (more ? TERM_COND_VV_EQ : TERM_LAST_VV_EQ);
            c[0].kind = static_cast<uint8_t>(kind + comparison);
            c[0].value = literal ? c[2].value : 0;
            c[0].multiplier = literal ? 0 : c[2].index;
            scratch_count = start + 1;
        }
        if (!more) return true;
    }
}

// The scratch terms into the pool; false when it has no room.
bool keep_terms(Op& op) {
    if (static_cast<uint32_t>(scratch_count) > term_capacity - term_count) return false;
    op.terms = term_count;
    std::memcpy(terms + term_count, scratch, sizeof(Term) * static_cast<uint32_t>(scratch_count));
    term_count += static_cast<uint32_t>(scratch_count);
    return true;
}

// Line ends from q on (at most line_ends_max).
int line_ends_at(uint16_t q) {
    int count = 0;
    while (count < line_ends_max &&
           image_byte(static_cast<uint16_t>(q + count)) == TOKEN_LINE_END) {
        ++count;
    }
    return count;
}

// skip_line, on a copy of the position.
uint16_t after_line_end(uint16_t q) {
    while (q < token_length) {
        if (token_image[q++] == TOKEN_LINE_END) return q;
    }
    return q;
}

bool is_fgob_at(uint16_t q) {
    return image_byte(q) == '#' && image_byte(static_cast<uint16_t>(q + 1)) == CMD_FGOB;
}

// A statement that ends at q, with the line ends after it.
void finish_simple(Op& op, uint16_t q) {
    int line_ends = line_ends_at(q);
    op.taken = static_cast<uint8_t>(1 + line_ends);
    op.statements = op.taken;
    op.next = static_cast<uint16_t>(q + line_ends);
}

bool decode_assignment(uint16_t p, Op& op) {
    uint8_t a = image_byte(static_cast<uint16_t>(p + 1));
    if (a >= int_var_capacity || image_byte(static_cast<uint16_t>(p + 2)) != '=') return false;
    uint16_t q = static_cast<uint16_t>(p + 3);
    scratch_count = 0;
    if (!decode_expression(q, 0)) return false;
    op.a = a;
    const Term* t = scratch;
    if (scratch_count == 1 && t[0].kind == TERM_LOAD_LIT) {
        op.kind = OP_SET;
        op.value = t[0].value;
    } else if (scratch_count == 1 && t[0].kind == TERM_LOAD_VAR) {
        op.kind = OP_ADD;
        op.b = t[0].index;
    } else if (scratch_count == 2 && t[0].kind == TERM_LOAD_VAR && t[1].kind == TERM_ADD_LIT) {
        op.kind = OP_ADD;
        op.b = t[0].index;
        op.value = t[1].value;
    } else if (scratch_count == 2 && t[0].kind == TERM_LOAD_LIT && t[1].kind == TERM_ADD_VAR) {
        op.kind = OP_ADD;
        op.b = t[1].index;
        op.value = t[0].value;
    } else {
        if (!scratch_add(TERM_STORE, 0, 0) || !keep_terms(op)) return false;
        op.kind = OP_EXPR;
    }
    finish_simple(op, q);
    return true;
}

// @a(subscript)=expression, as assign_array runs it: the destination's
// subscript, checked, then the expression.
bool decode_array_assignment(uint16_t p, Op& op) {
    const uint8_t array = image_byte(static_cast<uint16_t>(p + 1));
    if (array >= array_capacity) return false;
    uint16_t q = static_cast<uint16_t>(p + 2);
    scratch_count = 0;
    bool has_variable = false;
    uint32_t packed = 0;
    if (decode_simple_subscript(q, &has_variable, &packed)) {
        const uint8_t kind = !has_variable   ? TERM_DESTINATION_LIT
                             : packed > 0xFF ? TERM_DESTINATION_OFF
                                             : TERM_DESTINATION_VAR;
        if (!scratch_add(kind, array, 0)) return false;
        scratch[scratch_count - 1].multiplier = packed;
    } else if (!decode_subscript(q, 0) || !scratch_add(TERM_DESTINATION, array, 0)) {
        return false;
    }
    if (image_byte(q++) != '=' || !decode_expression(q, 0)) return false;
    const Term* t = scratch;
    if (scratch_count == 2 && t[0].kind == TERM_DESTINATION_VAR &&
        (t[1].kind == TERM_LOAD_LIT || t[1].kind == TERM_LOAD_VAR)) {
        const bool literal = t[1].kind == TERM_LOAD_LIT;
        op.kind = literal ? OP_ELEMENT_SET : OP_ELEMENT_COPY;
        op.a = array;
        op.b = static_cast<uint8_t>(t[0].multiplier);
        op.value = literal ? t[1].value : t[1].index;
        finish_simple(op, q);
        return true;
    }
    if (!scratch_add(TERM_STORE_ELEMENT, array, 0) || !keep_terms(op)) return false;
    op.kind = OP_EXPR;
    finish_simple(op, q);
    return true;
}

// ^s.F=expression for the six number fields (BMP stays with the byte loop).
bool decode_field_assignment(uint16_t p, Op& op) {
    uint16_t q = p;
    uint8_t sprite = 0;
    uint32_t field = 0;
    if (!decode_field(q, &sprite, &field) || image_byte(q++) != '=') return false;
    scratch_count = 0;
    if (!decode_expression(q, 0) || !scratch_add(TERM_STORE_FIELD, sprite, 0)) return false;
    scratch[scratch_count - 1].multiplier = field;
    if (!keep_terms(op)) return false;
    op.kind = OP_EXPR;
    finish_simple(op, q);
    return true;
}

// A part of a string assignment at q, as read_text_param reads it, of the
// forms that cannot fail: a literal of at most 48 bytes, %v and $s; q left
// after it.
bool decode_text_part(uint16_t& q) {
    const uint8_t lead = image_byte(q);
    const uint8_t index = image_byte(static_cast<uint16_t>(q + 1));
    if (lead == '%' || lead == '$') {
        if (index >= (lead == '%' ? int_var_capacity : string_var_capacity)) return false;
        q = static_cast<uint16_t>(q + 2);
        return scratch_add(lead == '%' ? TERM_TEXT_NUMBER : TERM_TEXT_STRING, index, 0);
    }
    if (lead != '"') return false;
    const uint16_t first = static_cast<uint16_t>(q + 1);
    int count = 0;   // bytes read, the quote included, as read_string_literal counts
    int shown = -1;  // bytes before the first 0 byte
    for (uint16_t r = first;; ++r) {
        if (r >= token_length || ++count == text_buffer_bytes) return false;
        const uint8_t b = token_image[r];
        if (b == 0 && shown < 0) shown = count - 1;
        if (b == '"') break;
    }
    if (shown < 0) shown = count - 1;
    q = static_cast<uint16_t>(first + count);
    if (!scratch_add(TERM_TEXT_LITERAL, 0, static_cast<int16_t>(shown))) return false;
    scratch[scratch_count - 1].multiplier = first;
    return true;
}

// $s=part+part..., as assign_string runs it: the byte after each part is
// taken, and the parts go on while it is '+'.
bool decode_string_assignment(uint16_t p, Op& op) {
    const uint8_t destination = image_byte(static_cast<uint16_t>(p + 1));
    if (destination >= string_var_capacity || image_byte(static_cast<uint16_t>(p + 2)) != '=') {
        return false;
    }
    uint16_t q = static_cast<uint16_t>(p + 3);
    scratch_count = 0;
    for (;;) {
        if (!decode_text_part(q) || q >= token_length) return false;
        if (token_image[q++] != '+') break;
    }
    if (!scratch_add(TERM_STORE_STRING, destination, 0) || !keep_terms(op)) return false;
    op.kind = OP_EXPR;
    finish_simple(op, q);
    return true;
}

// #TEXT x y text mode, as cmd_text runs it, one separator byte after each
// of the first three. The mode is computed before the text is joined: no
// part can fail or write anything, so the order changes nothing, and a
// mode that leaves the statement to the byte loop leaves no text joined.
bool decode_text(uint16_t p, Op& op) {
    uint16_t q = static_cast<uint16_t>(p + 2);
    scratch_count = 0;
    for (uint8_t slot = 0; slot < 2; ++slot) {
        if (!decode_expression(q, 0) || q >= token_length || !scratch_add(TERM_ARG, slot, 0)) {
            return false;
        }
        ++q;
    }
    const int before_part = scratch_count;
    if (!decode_text_part(q) || q >= token_length) return false;
    const Term part = scratch[before_part];
    scratch_count = before_part;
    ++q;
    if (!decode_expression(q, 0) || !scratch_add(TERM_ARG, 2, 0)) return false;
    if (scratch_count == scratch_terms) return false;
    scratch[scratch_count++] = part;
    if (!scratch_add(TERM_DRAW_TEXT, 0, 0) || !keep_terms(op)) return false;
    op.kind = OP_EXPR;
    finish_simple(op, q);
    return true;
}

bool decode_iiff(uint16_t p, Op& op) {
    uint16_t q = static_cast<uint16_t>(p + 2);
    scratch_count = 0;
    if (!decode_condition_list(q)) return false;
    const Term* t = scratch;
    // One condition of a variable against a literal or a variable: an
    // operation of its own, without terms.
    int special = -1;
    if (scratch_count == 1 && t[0].kind >= TERM_LAST_VL_EQ && t[0].kind <= TERM_LAST_VL_GT) {
        special = OP_IIFF_VL_EQ + 2 * (t[0].kind - TERM_LAST_VL_EQ);
        op.a = t[0].index;
        op.value = t[0].value;
    } else if (scratch_count == 1 && t[0].kind >= TERM_LAST_VV_EQ && t[0].kind <= TERM_LAST_VV_GT) {
        special = OP_IIFF_VV_EQ + 2 * (t[0].kind - TERM_LAST_VV_EQ);
        op.a = t[0].index;
        op.b = static_cast<uint8_t>(t[0].multiplier);
    } else if (scratch_count == 4 && t[0].kind == TERM_ELEMENT_VAR && t[1].kind == TERM_COMPARE &&
               t[2].kind == TERM_LOAD_LIT && t[3].kind >= TERM_LAST_EQ &&
               t[3].kind <= TERM_LAST_GT) {
        special = OP_IIFF_EL_EQ + 2 * (t[3].kind - TERM_LAST_EQ);
        op.a = t[0].index;
        op.b = static_cast<uint8_t>(t[0].multiplier);
        op.value = t[2].value;
    } else if (!keep_terms(op)) {
        return false;
    }
    // When the list holds: the line ends after it, then perhaps FGOB.
    int line_ends = line_ends_at(q);
    op.next = static_cast<uint16_t>(q + line_ends);
    op.taken = static_cast<uint8_t>(1 + line_ends);
    bool fgob = is_fgob_at(op.next);
    if (fgob) ++op.taken;
    if (special >= 0) {
        op.kind = static_cast<uint8_t>(special + (fgob ? 1 : 0));
    } else {
        op.kind = fgob ? OP_IIFF_FGOB : OP_IIFF;
    }
    // When it fails: the rest of the line and the next line skipped.
    uint16_t skipped = after_line_end(after_line_end(q));
    line_ends = line_ends_at(skipped);
    op.next_failed = static_cast<uint16_t>(skipped + line_ends);
    op.failed = static_cast<uint8_t>(1 + line_ends);
    op.statements = op.taken > op.failed ? op.taken : op.failed;
    return true;
}

bool decode_command(uint16_t p, Op& op) {
    uint8_t command = image_byte(static_cast<uint16_t>(p + 1));
    op.taken = 1;
    op.statements = 1;
    op.next = static_cast<uint16_t>(p + 2);
    switch (command) {
        case CMD_FEND:
            op.kind = OP_FEND;
            return true;
        case CMD_HALT:
            op.kind = OP_HALT;
            return true;
        case CMD_FGOB:
            op.kind = OP_FGOB;
            return true;
        case CMD_FRUN: {
            uint8_t f = image_byte(static_cast<uint16_t>(p + 2));
            if (f >= function_capacity || functions[f].body_start == 0) return false;
            op.kind = OP_FRUN;
            op.a = f;
            op.next = static_cast<uint16_t>(p + 3);
            // The line ends after the call, which its FEND runs on return.
            const int line_ends = line_ends_at(op.next);
            op.b = static_cast<uint8_t>(line_ends);
            op.next_failed = static_cast<uint16_t>(op.next + line_ends);
            return true;
        }
        case CMD_IIFF:
            return decode_iiff(p, op);
        case CMD_CLRS:
            op.kind = OP_CLRS;
            finish_simple(op, static_cast<uint16_t>(p + 2));
            return true;
        case CMD_TEXT:
            return decode_text(p, op);
        default:
            return false;
    }
}

// Decodes the statement at p (p < token_length) into op_at[p].
void decode_at(uint16_t p) {
    op_at[p] = OP_INDEX_BYTES;
    if (op_count == op_capacity) return;
    Op op;
    bool decoded = false;
    uint32_t terms_before = term_count;
    switch (token_image[p]) {
        case TOKEN_LINE_END: {
            int line_ends = line_ends_at(p);
            op.kind = OP_LINE_ENDS;
            op.taken = static_cast<uint8_t>(line_ends);
            op.statements = op.taken;
            op.next = static_cast<uint16_t>(p + line_ends);
            decoded = true;
            break;
        }
        case '%':
            decoded = decode_assignment(p, op);
            break;
        case '@':
            decoded = decode_array_assignment(p, op);
            break;
        case '^':
            decoded = decode_field_assignment(p, op);
            break;
        case '#':
            decoded = decode_command(p, op);
            break;
        case '$':
            decoded = decode_string_assignment(p, op);
            break;
        default:
            break;
    }
    if (!decoded) {
        term_count = terms_before;
        return;
    }
    ops[op_count] = op;
    op_at[p] = static_cast<uint16_t>(op_count);
    ++op_count;
}

// The operation at position pos, decoded when it has not been yet; the
// byte loop's for a position at or past the end of the image.
Op* op_for(uint16_t pos) {
    if (pos >= token_length) return &ops[OP_INDEX_BYTES];
    if (op_at[pos] == 0) decode_at(pos);
    return &ops[op_at[pos]];
}

}  // namespace

LiteralDivisor literal_divisor(int16_t divisor) {
    LiteralDivisor d;
    int32_t value = divisor;
    d.magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    if (d.magnitude == 0) d.magnitude = 1;
    d.multiplier = static_cast<uint32_t>((uint64_t{1} << 31) / d.magnitude + 1);
    d.sign = value < 0 ? -1 : 0;
    return d;
}

// |a| * multiplier >> 31 is floor(|a| / |d|) for |a|, |d| <= 32768: the
// error of the rounded-up multiplier stays below 1 / |d| (2^15 * 2^15 < 2^31).
int16_t literal_quotient(int16_t dividend, LiteralDivisor divisor) {
    int32_t a = dividend;
    int32_t a_sign = a >> 31;
    uint32_t magnitude = static_cast<uint32_t>((a ^ a_sign) - a_sign);
    int32_t q = static_cast<int32_t>((uint64_t{magnitude} * divisor.multiplier) >> 31);
    int32_t q_sign = a_sign ^ divisor.sign;
    return static_cast<int16_t>((q ^ q_sign) - q_sign);
}

int16_t literal_remainder(int16_t dividend, LiteralDivisor divisor) {
    int32_t d = static_cast<int32_t>(divisor.magnitude);
    if (divisor.sign != 0) d = -d;
    int32_t q = literal_quotient(dividend, divisor);
    return static_cast<int16_t>(dividend - q * d);
}

void decoded_reset() {
    std::memset(op_at, 0, sizeof(uint16_t) * (static_cast<uint32_t>(token_length) + 1));
    op_count = 2;
    term_count = 0;
    ops[0] = {};
    ops[1] = {};
    ops[1].kind = OP_BYTES;
    for (Op*& op : body_op) op = nullptr;
    for (Op*& op : call_op) op = nullptr;
}

// Operations and terms are chained by computed goto: each label does its
// work and jumps straight to the next one's. pos is always the position of
// the operation being run, so leaving at any point leaves pos on a
// statement that has not run yet.
uint32_t decoded_run(uint16_t& pos_ref, uint16_t& function_ref, uint32_t budget) {
    // One label a kind, in the order of the rows; a table the size of its
    // enum has every kind.
#define KIND_LABEL(kind, label) &&label,
    static const void* const op_labels[] = {OP_KIND_LIST(KIND_LABEL)};
    static const void* const term_labels[] = {TERM_KIND_LIST(KIND_LABEL)};
    static const void* const join_labels[] = {JOIN_KIND_LIST(KIND_LABEL)};
#undef KIND_LABEL
    static_assert(sizeof op_labels / sizeof op_labels[0] == OP_KINDS);
    static_assert(sizeof term_labels / sizeof term_labels[0] == TERM_KINDS);
    static_assert(sizeof join_labels / sizeof join_labels[0] == JOIN_KINDS);
    uint32_t left = budget;
    uint16_t pos = pos_ref;
    uint16_t function = function_ref;
    Op* op = nullptr;
    const Term* t = nullptr;
    uint32_t acc = 0;  // the accumulator, modulo 2^16 (see value16)
    int32_t left_side = 0;
    uint32_t stack[subscript_depth];  // accumulators under the subscripts
    int depth = 0;
    int32_t operand = 0;             // of an element or a field
    uint16_t subscript = 0;          // of the destination
    char joined[text_buffer_bytes];  // a string assignment's text so far
    int joined_length = 0;
    int16_t args[3] = {0, 0, 0};  // of a command, by slot
// Run the operation `next`.
#define RUN(next)                                                      \
    do {                                                               \
        op = (next);                                                   \
        if (op->statements > left || machine_attention != 0) goto out; \
        goto* op_labels[op->kind];                                     \
    } while (0)
// Go on at `position`, whose operation `cache` holds once found.
#define FOLLOW(position, cache)                        \
    do {                                               \
        pos = (position);                              \
        if ((cache) == nullptr) (cache) = op_for(pos); \
        RUN(cache);                                    \
    } while (0)
#define NEXT_TERM()                 \
    do {                            \
        ++t;                        \
        goto* term_labels[t->kind]; \
    } while (0)
#define START_TERMS()               \
    do {                            \
        t = &terms[op->terms];      \
        goto* term_labels[t->kind]; \
    } while (0)

    RUN(op_for(pos));
bytes:
    goto out;
line_ends:
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
set:
    int_vars[op->a] = op->value;
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
add:
    int_vars[op->a] = static_cast<int16_t>(int_vars[op->b] + op->value);
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
expr:
iiff:
iiff_fgob:
    START_TERMS();
// The single conditions, one pair of kinds (without and with FGOB) for
// each comparison.
#define SINGLE_CONDITIONS(name, compare)                                                  \
    iiff_vl_##name : if (int_vars[op->a] compare op->value) goto holds;                   \
    goto fails;                                                                           \
    iiff_vl_##name##_fgob : if (int_vars[op->a] compare op->value) goto holds_fgob;       \
    goto fails;                                                                           \
    iiff_vv_##name : if (int_vars[op->a] compare int_vars[op->b]) goto holds;             \
    goto fails;                                                                           \
    iiff_vv_##name##_fgob : if (int_vars[op->a] compare int_vars[op->b]) goto holds_fgob; \
    goto fails;
    SINGLE_CONDITIONS(eq, ==)
    SINGLE_CONDITIONS(ne, !=)
    SINGLE_CONDITIONS(lt, <)
    SINGLE_CONDITIONS(gt, >)
#undef SINGLE_CONDITIONS
// An element of a variable's subscript against a literal: a subscript
// outside the array leaves the statement to the byte loop.
#define ELEMENT_CONDITIONS(name, compare)                                                   \
    iiff_el_##name : {                                                                      \
        const int32_t at = int_vars[op->b];                                                 \
        if (at < 0 || at >= arrays[op->a].length) goto out;                                 \
        if (array_get(op->a, static_cast<uint16_t>(at)) compare op->value) goto holds;      \
        goto fails;                                                                         \
    }                                                                                       \
    iiff_el_##name##_fgob : {                                                               \
        const int32_t at = int_vars[op->b];                                                 \
        if (at < 0 || at >= arrays[op->a].length) goto out;                                 \
        if (array_get(op->a, static_cast<uint16_t>(at)) compare op->value) goto holds_fgob; \
        goto fails;                                                                         \
    }
    ELEMENT_CONDITIONS(eq, ==)
    ELEMENT_CONDITIONS(ne, !=)
    ELEMENT_CONDITIONS(lt, <)
    ELEMENT_CONDITIONS(gt, >)
#undef ELEMENT_CONDITIONS
element_set : {
    const int32_t at = int_vars[op->b];
    if (at < 0 || at >= arrays[op->a].length) goto out;
    array_set(op->a, static_cast<uint16_t>(at), op->value);
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
}
clrs:
    screen_clear();
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
element_copy : {
    const int32_t at = int_vars[op->b];
    if (at < 0 || at >= arrays[op->a].length) goto out;
    array_set(op->a, static_cast<uint16_t>(at), int_vars[op->value]);
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
}
holds:
    if (op->kind == OP_IIFF_FGOB) goto holds_fgob;
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
holds_fgob:
    left -= op->taken;
    FOLLOW(functions[function].body_start, body_op[function]);
fails:
    left -= op->failed;
    FOLLOW(op->next_failed, op->next_failed_op);
frun : {
    FunctionEntry& entry = functions[op->a];
    entry.return_pos = op->next;
    entry.caller = function;
    call_op[op->a] = op;
    function = op->a;
    left -= 1;
    FOLLOW(entry.body_start, body_op[function]);
}
// A return to the call that call_op remembers (the byte loop, or a call
// from elsewhere, may have set the record since) runs the line ends after
// that call with it, when the budget covers both; otherwise it goes on at
// the return position as the byte loop does.
fend : {
    const FunctionEntry& entry = functions[function];
    if (entry.return_pos == NO_CALLER) {
        left -= 1;
        stop_flag = 1;
        pos = op->next;
        goto out;
    }
    Op* call = call_op[function];
    function = entry.caller;
    if (call != nullptr && call->next == entry.return_pos && call->b < left) {
        left -= 1u + call->b;
        FOLLOW(call->next_failed, call->next_failed_op);
    }
    left -= 1;
    pos = entry.return_pos;
    RUN(op_for(pos));
}
fgob:
    left -= 1;
    FOLLOW(functions[function].body_start, body_op[function]);
halt:
    stop_flag = 1;
    pos = op->next;
    left -= 1;
    goto out;

// Terms. + - * wrap the same modulo 2^16 whenever the 16 bits are taken,
// so acc keeps any 32-bit value with the right low 16 bits, and the exact
// 16-bit value is taken only for a divide, a comparison and the store.
load_var:
    acc = static_cast<uint32_t>(int_vars[t->index]);
    NEXT_TERM();
load_lit:
    acc = static_cast<uint32_t>(t->value);
    NEXT_TERM();
add_var:
    acc += static_cast<uint32_t>(int_vars[t->index]);
    NEXT_TERM();
add_lit:
    acc += static_cast<uint32_t>(t->value);
    NEXT_TERM();
sub_var:
    acc -= static_cast<uint32_t>(int_vars[t->index]);
    NEXT_TERM();
mul_var:
    acc *= static_cast<uint32_t>(int_vars[t->index]);
    NEXT_TERM();
mul_lit:
    acc *= static_cast<uint32_t>(t->value);
    NEXT_TERM();
div_var:
    if (int_vars[t->index] == 0) goto out;  // the byte loop replays it
    acc = static_cast<uint32_t>(value16(acc) / int_vars[t->index]);
    NEXT_TERM();
div_lit : {
    int32_t a = value16(acc);
    if ((a | t->value) >= 0) {
        acc = static_cast<uint32_t>((uint64_t{static_cast<uint32_t>(a)} * t->multiplier) >> 31);
    } else {
        acc = static_cast<uint32_t>(
            literal_quotient(static_cast<int16_t>(a), {0, t->multiplier, t->value < 0 ? -1 : 0}));
    }
    NEXT_TERM();
}
rem_var:
    if (int_vars[t->index] == 0) goto out;
    acc = static_cast<uint32_t>(value16(acc) % int_vars[t->index]);
    NEXT_TERM();
rem_lit : {
    int32_t a = value16(acc);
    uint32_t q = 0;
    if ((a | t->value) >= 0) {
        q = static_cast<uint32_t>((uint64_t{static_cast<uint32_t>(a)} * t->multiplier) >> 31);
    } else {
        q = static_cast<uint32_t>(
            literal_quotient(static_cast<int16_t>(a), {0, t->multiplier, t->value < 0 ? -1 : 0}));
    }
    acc = static_cast<uint32_t>(a) - q * static_cast<uint32_t>(t->value);
    NEXT_TERM();
}
store:
    int_vars[op->a] = static_cast<int16_t>(value16(acc));
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
compare:
    left_side = value16(acc);
    NEXT_TERM();
// The comparisons, each its own kind: in the middle of a list (TEST,
// COND), at its end (LAST).
#define COMPARISONS(name, compare)                                                          \
    test_##name : if (!(left_side compare value16(acc))) goto fails;                        \
    NEXT_TERM();                                                                            \
    last_##name : if (left_side compare value16(acc)) goto holds;                           \
    goto fails;                                                                             \
    cond_vl_##name : if (!(int_vars[t->index] compare t->value)) goto fails;                \
    NEXT_TERM();                                                                            \
    last_vl_##name : if (int_vars[t->index] compare t->value) goto holds;                   \
    goto fails;                                                                             \
    cond_vv_##name : if (!(int_vars[t->index] compare int_vars[t->multiplier])) goto fails; \
    NEXT_TERM();                                                                            \
    last_vv_##name : if (int_vars[t->index] compare int_vars[t->multiplier]) goto holds;    \
    goto fails;
    COMPARISONS(eq, ==)
    COMPARISONS(ne, !=)
    COMPARISONS(lt, <)
    COMPARISONS(gt, >)
#undef COMPARISONS

// Arrays and sprite fields. A subscript outside the array (or an array not
// made yet) leaves the statement undone, as a zero divisor does, for the
// byte loop to replay with its error; nothing has been stored by then.
push:
    stack[depth++] = acc;
    NEXT_TERM();
element : {
    const int32_t at = value16(acc);
    if (at < 0 || at >= arrays[t->index].length) goto out;
    operand = array_get(t->index, static_cast<uint16_t>(at));
    acc = stack[--depth];
    goto* join_labels[t->value];
}
element_var : {
    const int32_t at = int_vars[t->multiplier];
    if (at < 0 || at >= arrays[t->index].length) goto out;
    operand = array_get(t->index, static_cast<uint16_t>(at));
    goto* join_labels[t->value];
}
element_off : {
    const int32_t at = packed_subscript(t->multiplier);
    if (at < 0 || at >= arrays[t->index].length) goto out;
    operand = array_get(t->index, static_cast<uint16_t>(at));
    goto* join_labels[t->value];
}
element_lit : {
    const int32_t at = static_cast<int16_t>(t->multiplier);
    if (at < 0 || at >= arrays[t->index].length) goto out;
    operand = array_get(t->index, static_cast<uint16_t>(at));
    goto* join_labels[t->value];
}
field:
    operand = sprites[t->index].*sprite_fields[t->multiplier];
    goto* join_labels[t->value];
// How an element or a field joins the accumulator, by t->value.
join_load:
    acc = static_cast<uint32_t>(operand);
    NEXT_TERM();
join_add:
    acc += static_cast<uint32_t>(operand);
    NEXT_TERM();
join_sub:
    acc -= static_cast<uint32_t>(operand);
    NEXT_TERM();
join_mul:
    acc *= static_cast<uint32_t>(operand);
    NEXT_TERM();
join_div:
    if (operand == 0) goto out;
    acc = static_cast<uint32_t>(value16(acc) / operand);
    NEXT_TERM();
join_rem:
    if (operand == 0) goto out;
    acc = static_cast<uint32_t>(value16(acc) % operand);
    NEXT_TERM();
destination : {
    const int32_t at = value16(acc);
    if (at < 0 || at >= arrays[t->index].length) goto out;
    subscript = static_cast<uint16_t>(at);
    NEXT_TERM();
}
destination_var : {
    const int32_t at = int_vars[t->multiplier];
    if (at < 0 || at >= arrays[t->index].length) goto out;
    subscript = static_cast<uint16_t>(at);
    NEXT_TERM();
}
destination_off : {
    const int32_t at = packed_subscript(t->multiplier);
    if (at < 0 || at >= arrays[t->index].length) goto out;
    subscript = static_cast<uint16_t>(at);
    NEXT_TERM();
}
destination_lit : {
    const int32_t at = static_cast<int16_t>(t->multiplier);
    if (at < 0 || at >= arrays[t->index].length) goto out;
    subscript = static_cast<uint16_t>(at);
    NEXT_TERM();
}
store_element:
    array_set(t->index, subscript, static_cast<int16_t>(value16(acc)));
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
store_field:
    sprites[t->index].*sprite_fields[t->multiplier] = static_cast<int16_t>(value16(acc));
    left -= op->taken;
    FOLLOW(op->next, op->next_op);

// String joins: at most string_var_max characters in all, as join_text
// keeps them; nothing between the parts can fail, so joined_length is 0
// again whenever a string assignment starts.
text_literal : {
    const uint8_t* from = token_image + t->multiplier;
    for (int i = 0; i < t->value && joined_length < string_var_max; ++i) {
        joined[joined_length++] = static_cast<char>(from[i]);
    }
    NEXT_TERM();
}
text_number : {
    char digits[8];
    const int count = format_int(int_vars[t->index], digits);
    for (int i = 0; i < count && joined_length < string_var_max; ++i) {
        joined[joined_length++] = digits[i];
    }
    NEXT_TERM();
}
text_string : {
    const char* from = string_vars[t->index];
    while (*from != 0 && joined_length < string_var_max) joined[joined_length++] = *from++;
    NEXT_TERM();
}
arg:
    args[t->index] = static_cast<int16_t>(value16(acc));
    NEXT_TERM();
draw_text:
    joined[joined_length] = 0;
    text_draw_narrow(args[0], args[1], joined, static_cast<uint8_t>(args[2]), font_small);
    joined_length = 0;
    left -= op->taken;
    FOLLOW(op->next, op->next_op);
store_string:
    joined[joined_length] = 0;
    std::memcpy(string_vars[t->index], joined, static_cast<size_t>(joined_length) + 1);
    joined_length = 0;
    left -= op->taken;
    FOLLOW(op->next, op->next_op);

out:
#undef RUN
#undef FOLLOW
#undef NEXT_TERM
#undef START_TERMS
    pos_ref = pos;
    function_ref = function;
    return budget - left;
}
