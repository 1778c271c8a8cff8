// The drawing commands. Each reads its arguments from the token image
// (pos just past the command number, one separator byte skipped after every
// argument but the last) and draws into the display planes; only DRAW makes
// the result visible.
//
//   CLRS | DRAW | STOP | RCLP                      no arguments
//   PIXL x y ink        PIXT x y dest              LINE x1 y1 x2 y2 ink
//   FRCT x1 y1 x2 y2 ink                           SHFT dx dy ink
//   RECT x1 y1 x2 y2 border fill                   (5 = no colour)
//   TEXT x y text mode                             small font, narrow advance
//   DBMP [b x y         SPRT ^s [b                 DISP ^s <byte>
//   CLSN ^a ^b dest
//
// Inks and modes are handed on as their low 8 bits, except SHFT's, which is
// passed whole (a negative ink scrolls with wrap-around). DBMP and DISP draw
// only for -16 < x < 144 and -16 < y < 80, and draw nothing for a bitmap
// slot that no BITM definition filled (or a slot number beyond the table).
// RECT fills nothing for a rectangle one or two columns wide, which has no
// inside (rather than painting the crossed columns over its border).
// CLSN compares the magnitudes of the 16-bit position differences, so a
// difference of -32768 counts as far apart.
#pragma once

#include <cstdint>

#include "platform/display.h"

// Copy of the display planes made by STOP, recalled by RCLP; white at start.
extern uint8_t picture_store[picture_bytes];

void graphics_reset();

// True when a bitmap drawn at (x, y) may show: -16 < x < 144, -16 < y < 80.
bool in_visibility_window(int16_t x, int16_t y);
// Draws the image of bitmap slot `bitmap` at (x, y) in SPRITE_COVER mode when
// the slot is filled and (x, y) is in the visibility window.
void bitmap_draw(int16_t bitmap, int16_t x, int16_t y);
// DISP's motion: the fraction gains the speed and whole hundredths move the
// position, leaving the fraction in -99..99.
void sprite_move(int16_t& position, int16_t& fraction, int16_t speed);

void cmd_clrs(uint16_t& pos, uint8_t command);
void cmd_draw(uint16_t& pos, uint8_t command);
void cmd_stop(uint16_t& pos, uint8_t command);
void cmd_rclp(uint16_t& pos, uint8_t command);
void cmd_pixl(uint16_t& pos, uint8_t command);
void cmd_pixt(uint16_t& pos, uint8_t command);
void cmd_line(uint16_t& pos, uint8_t command);
void cmd_frct(uint16_t& pos, uint8_t command);
void cmd_rect(uint16_t& pos, uint8_t command);
void cmd_shft(uint16_t& pos, uint8_t command);
void cmd_text(uint16_t& pos, uint8_t command);
void cmd_dbmp(uint16_t& pos, uint8_t command);
void cmd_sprt(uint16_t& pos, uint8_t command);
void cmd_disp(uint16_t& pos, uint8_t command);
void cmd_clsn(uint16_t& pos, uint8_t command);
