/*
 * Carries out assignments to integers, array elements, strings and sprite fields, and the ARRY and
 * FMEM commands. The routines share one way of working: pos is a cursor into the program image,
 * passed by reference and moved on as parts are read, and the caller goes on from where it is
 * left. Targets are read before values, and syntax errors are reported at the byte where pos
 * stands.
 */
#include "interp/assign.h"

#include <cstring>

#include "interp/error_texts.h"
#include "interp/expr.h"
#include "interp/image_read.h"
#include "interp/vars.h"
#include "lang/heap.h"

namespace {

// The byte at pos must be `expected`; steps over it, else the error.
void expect(uint16_t& pos, uint8_t expected, const char* first_text) {
    if (image_byte(pos) != expected) interp_error(pos, first_text, "");
    image_skip(pos);
}

// Appends text to joined (holding `length` characters), keeping at most
// string_var_max characters in all.
int join_text(char* joined, int length, const char* text) {
    while (*text != 0 && length < string_var_max) joined[length++] = *text++;
    // The buffer needs string_var_max + 1 bytes, since this zero follows a full string. Text
    // beyond the limit is dropped without an error.
    joined[length] = 0;
    return length;
}

// Letters other than X, Y and D are taken as V, so the caller must have ruled out the rest; axis
// counts only for D and V.
int16_t* sprite_field(SpriteRecord& sprite, uint8_t letter, uint8_t axis) {
    if (letter == 'X') return &sprite.x;
    if (letter == 'Y') return &sprite.y;
    if (letter == 'D') return axis == 'X' ? &sprite.dx : &sprite.dy;
    return axis == 'X' ? &sprite.vx : &sprite.vy;
}

}  // namespace

void assign_int(uint16_t& pos) {
    image_skip(pos);  // '%'
    uint8_t index = take_int_index(pos);
    expect(pos, '=', TEXT_BAD_INTEGER);
    int_vars[index] = eval_expression(pos, KEYWORD_INT);
}

void assign_array(uint16_t& pos) {
    ArrayElement element = read_array_element(pos, KEYWORD_TAB);
    expect(pos, '=', TEXT_BAD_ARRAY);
    array_set(element.array, element.subscript, eval_expression(pos, KEYWORD_TAB));
}

void assign_string(uint16_t& pos) {
    image_skip(pos);  // '$'
    uint8_t index = take_string_index(pos);
    expect(pos, '=', TEXT_BAD_STRING);
    // The result is built aside and copied at the end, so a string can appear on its own
    // right-hand side and still be read with its old value.
    char joined[text_buffer_bytes];
    char part[text_buffer_bytes];
    int length = 0;
    joined[0] = 0;
    do {
        read_text_param(pos, KEYWORD_INT, part);
        length = join_text(joined, length, part);
    } while (image_take(pos) == '+');
    std::memcpy(string_vars[index], joined, static_cast<size_t>(length) + 1);
}

void assign_sprite(uint16_t& pos) {
    image_skip(pos);  // '^'
    SpriteRecord& sprite = sprites[take_sprite_index(pos)];
    expect(pos, '.', TEXT_BAD_SPRITE);
    uint8_t letter = image_byte(pos);
    uint8_t axis = 0;
    if (letter == 'D' || letter == 'V') {
        image_skip(pos);
        axis = image_byte(pos);
        // Returns with pos still on the unexpected byte and the sprite unchanged.
        if (axis != 'X' && axis != 'Y') return;  // the loop reports this byte
    } else if (letter == 'B') {
        image_skip(pos);
        expect(pos, 'M', TEXT_BAD_SPRITE);
        expect(pos, 'P', TEXT_BAD_SPRITE);
        image_skip(pos);  // '='
        image_skip(pos);  // '['
        sprite.bmp = image_take(pos);
        return;
    } else if (letter != 'X' && letter != 'Y') {
        return;  // the loop reports this byte
    }
    image_skip(pos);  // the letter
    image_skip(pos);  // '='
    *sprite_field(sprite, letter, axis) = eval_expression(pos, KEYWORD_SPR);
}

void cmd_arry(uint16_t& pos, uint8_t command) {
    if (image_byte(pos) != '@') interp_error(pos, "ARRY", TEXT_BAD_COMMAND);
    image_skip(pos);
    uint8_t index = take_array_index(pos);
    image_skip(pos);  // separator
    uint16_t length = static_cast<uint16_t>(eval_expression(pos, command));
    ArraySlot& slot = arrays[index];
    // A length other than 0 marks an array as set up, so each can be set up only once.
    if (slot.length != 0) {
        interp_error(pos, "ARRY",
                     "array already initialized, cannot re-initialize an existing array.");
    }
    // Elements take two bytes, so a length of 10 needs 20. A length of 0 skips the allocation and
    // ends in the same error as a full heap.
    uint8_t* storage = length != 0 ? heap_alloc(2u * length) : nullptr;
    if (storage == nullptr) interp_error(pos, "ARRY", "Out of memory! Try to make smaller array.");
    std::memset(storage, 0, 2u * length);
    // The slot is filled in last, so an error raised above leaves the array marked as not set up.
    slot.length = length;
    slot.storage = storage;
}

void cmd_fmem(uint16_t& pos, uint8_t) {
    if (image_byte(pos) != '%') interp_error(pos, "FMEM", TEXT_BAD_COMMAND);
    image_skip(pos);
    int_vars[take_int_index(pos)] = static_cast<int16_t>(heap_free_bytes());
}
