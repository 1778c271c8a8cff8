/*
 * Carries out the drawing, picture and sprite statements. Each handler reads its arguments from
 * the token image in written order, moving pos as it goes, and then calls the platform's drawing
 * routines or updates the shared sprite table. Sprites keep their state between statements: SPRT
 * chooses the bitmap, DISP draws and then moves, and CLSN compares positions. STOP and RCLP share
 * the single picture_store, which graphics_reset clears.
 */
#include "interp/graphics.h"

#include <cstring>
#include <utility>

#include "interp/expr.h"
#include "interp/image_read.h"
#include "interp/vars.h"
#include "lang/token_image.h"
#include "platform/draw.h"
#include "platform/text.h"

uint8_t picture_store[picture_bytes] = {};

namespace {

constexpr int16_t RECT_NO_COLOUR = 5;
// Exclusive limit on each axis: 7 apart still collides, 8 does not.
constexpr int collision_distance = 8;

// An expression argument followed by its separator.
int16_t arg(uint16_t& pos, uint8_t command) {
    // The separator is stepped over without being checked. The last argument of a statement is
    // read with eval_expression instead, so that pos stays on the byte after it.
    int16_t value = eval_expression(pos, command);
    image_skip(pos);
    return value;
}

// Two corners, x1 y1 x2 y2, each followed by its separator.
struct Corners {
    int16_t x1, y1, x2, y2;
};

Corners corners_arg(uint16_t& pos, uint8_t command) {
    Corners c;
    // Separate statements fix the reading order. As arguments of one call they could be evaluated
    // in any order, and each of them moves pos.
    c.x1 = arg(pos, command);
    c.y1 = arg(pos, command);
    c.x2 = arg(pos, command);
    c.y2 = arg(pos, command);
    return c;
}

uint8_t low_byte(int16_t value) {
    return static_cast<uint8_t>(value);
}

// A sprite operand: the lead byte (not examined) and the index byte.
SpriteRecord& take_sprite(uint16_t& pos) {
    image_skip(pos);
    return sprites[take_sprite_index(pos)];
}

// A bitmap operand: the lead byte (not examined) and the index byte.
uint8_t take_bitmap(uint16_t& pos) {
    image_skip(pos);
    // The index is not checked against the bitmap table here; bitmap_draw does that when it is
    // used.
    return image_take(pos);
}

int distance(int16_t a, int16_t b) {
    int16_t difference = static_cast<int16_t>(b - a);
    // Widened before negation, so a difference of -32768 becomes 32768 instead of wrapping back to
    // a negative number.
    return difference < 0 ? -static_cast<int>(difference) : difference;
}

}  // namespace

// start_run calls this, so an RCLP before any STOP loads an all-zero picture, not one left by an
// earlier run.
void graphics_reset() {
    std::memset(picture_store, 0, sizeof picture_store);
}

bool in_visibility_window(int16_t x, int16_t y) {
    // The bounds are exclusive: x may be -15..143 and y -15..79.
    return x > -16 && x < 144 && y > -16 && y < 80;
}

// An index outside the table, an empty slot or a position outside the window draws nothing and
// raises no error.
void bitmap_draw(int16_t bitmap, int16_t x, int16_t y) {
    if (bitmap < 0 || bitmap >= bitmap_capacity || bitmaps[bitmap] == nullptr) return;
    if (!in_visibility_window(x, y)) return;
    // y is within -15..79 here, so the low byte keeps 0..79 and turns -15..-1 into 241..255.
    sprite_draw(x, low_byte(y), bitmaps[bitmap], SPRITE_COVER);
}

// speed is in hundredths of a pixel per call, and fraction carries what has not yet made a whole
// pixel. From position 10 and fraction 70, speed 50 gives 120, hence 11 and 20. Division truncates
// toward zero, so from 0 and 0 speed -150 gives -1 and -50.
void sprite_move(int16_t& position, int16_t& fraction, int16_t speed) {
    fraction = static_cast<int16_t>(fraction + speed);
    // Must come before the remainder below, which discards the whole pixels added here.
    position = static_cast<int16_t>(position + fraction / 100);
    fraction = static_cast<int16_t>(fraction % 100);
}

void cmd_clrs(uint16_t&, uint8_t) {
    screen_clear();
}

void cmd_draw(uint16_t&, uint8_t) {
    screen_show();
}

// Copies the screen into picture_store; the program runs on with the next statement.
void cmd_stop(uint16_t&, uint8_t) {
    screen_save(picture_store);
}

void cmd_rclp(uint16_t&, uint8_t) {
    screen_load(picture_store);
}

void cmd_pixl(uint16_t& pos, uint8_t command) {
    int16_t x = arg(pos, command);
    int16_t y = arg(pos, command);
    plot(x, y, low_byte(eval_expression(pos, command)));
}

void cmd_pixt(uint16_t& pos, uint8_t command) {
    int16_t x = arg(pos, command);
    int16_t y = arg(pos, command);
    // The pixel is read before the destination's subscript is evaluated.
    store_destination(pos, command, point(x, y));
}

void cmd_line(uint16_t& pos, uint8_t command) {
    Corners c = corners_arg(pos, command);
    line(c.x1, c.y1, c.x2, c.y2, low_byte(eval_expression(pos, command)));
}

void cmd_frct(uint16_t& pos, uint8_t command) {
    Corners c = corners_arg(pos, command);
    box_fill(c.x1, c.y1, c.x2, c.y2, low_byte(eval_expression(pos, command)));
}

void cmd_rect(uint16_t& pos, uint8_t command) {
    auto [x1, y1, x2, y2] = corners_arg(pos, command);
    int16_t border = arg(pos, command);
    int16_t fill = eval_expression(pos, command);
    // The corners may come in either order; sorting them makes the one-pixel inset below point
    // inward.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (border != RECT_NO_COLOUR) box(x1, y1, x2, y2, low_byte(border));
    // A rectangle one or two columns wide has no inside. box_fill would take
    // the crossed columns x1 + 1 > x2 - 1 in either order and paint over the
    // border and beside it; crossed rows it draws nothing for by itself.
    if (fill == RECT_NO_COLOUR || x2 - x1 < 2) return;
    // Corners 10,10 and 20,15 fill 11,11 to 19,14, leaving the border's pixels alone.
    box_fill(static_cast<int16_t>(x1 + 1), static_cast<int16_t>(y1 + 1),
             static_cast<int16_t>(x2 - 1), static_cast<int16_t>(y2 - 1), low_byte(fill));
}

void cmd_shft(uint16_t& pos, uint8_t command) {
    int16_t dx = arg(pos, command);
    int16_t dy = arg(pos, command);
    screen_scroll(dx, dy, eval_expression(pos, command));
}

void cmd_text(uint16_t& pos, uint8_t command) {
    int16_t x = arg(pos, command);
    int16_t y = arg(pos, command);
    char text[text_buffer_bytes];
    read_text_param(pos, command, text);
    image_skip(pos);
    // The mode is read before anything is drawn, so an error in it leaves the screen as it was.
    uint8_t mode = low_byte(eval_expression(pos, command));
    text_draw_narrow(x, y, text, mode, font_small);
}

void cmd_dbmp(uint16_t& pos, uint8_t command) {
    uint8_t bitmap = take_bitmap(pos);
    image_skip(pos);
    int16_t x = arg(pos, command);
    int16_t y = eval_expression(pos, command);
    bitmap_draw(bitmap, x, y);
}

void cmd_sprt(uint16_t& pos, uint8_t) {
    SpriteRecord& sprite = take_sprite(pos);
    image_skip(pos);
    sprite.bmp = take_bitmap(pos);
}

// Draws at the current position and moves afterwards, so the new position shows at the next DISP.
// The move also happens when bitmap_draw draws nothing, which lets a sprite travel outside the
// window and come back.
void cmd_disp(uint16_t& pos, uint8_t) {
    SpriteRecord& sprite = take_sprite(pos);
    image_skip(pos);  // the byte after the index
    bitmap_draw(sprite.bmp, sprite.x, sprite.y);
    sprite_move(sprite.y, sprite.dy, sprite.vy);
    sprite_move(sprite.x, sprite.dx, sprite.vx);
}

void cmd_clsn(uint16_t& pos, uint8_t command) {
    const SpriteRecord& a = take_sprite(pos);
    image_skip(pos);
    const SpriteRecord& b = take_sprite(pos);
    image_skip(pos);
    // Compares positions only, not bitmap contents: 10,10 and 17,3 differ by 7 on both axes and
    // give 1, while 10,10 and 18,10 give 0.
    bool hit = distance(a.x, b.x) < collision_distance && distance(a.y, b.y) < collision_distance;
    store_destination(pos, command, hit ? 1 : 0);
}
