// Bitmap source text on the desktop side: the `#BITM` lines of DATA
// sections and sprite files, read and written exactly as a program's
// tokenizer and the sprite editor read and write them.
//
//   #BITM [NAME 8        header: "[", a name of 1-5 of 0-9 A-Z, a space,
//   FF00FF00FF00FF00     size '8' (8 x 8) or '6' (any other: 16 x 16)
//   00000000000000FF     G, D and T planes: one line each, two hex digits a
//   0000000000000000     byte, rows from the top (16 x 16: left half first)
//
// A pixel is one of the five values the tokenizer builds: PIXEL_WHITE,
// PIXEL_GREY, PIXEL_DARK_GREY, PIXEL_BLACK or PIXEL_TRANSPARENT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/data_section.h"

constexpr int bitm_name_max_chars = 5;
constexpr int bitm_max_count = 50;  // bitmaps a program can have

struct Bitm {
    std::string name;
    int size = 8;                  // 8 or 16
    uint8_t pixels[16 * 16] = {};  // row after row, `size` pixels a row
    // Under a transparent pixel the G and D planes may still hold bits that
    // draw nothing: kept here as the shade they spell, so text read and
    // written again stays the same.
    uint8_t under[16 * 16] = {};
    int line = 0;  // 1-based line of the header, when read
    uint8_t at(int x, int y) const { return pixels[y * size + x]; }
};

// Empty when NAME can name a bitmap (1 to 5 of 0-9 A-Z), else what is wrong.
std::string bitm_name_problem(const std::string& name);

// The header and the three plane lines, each ended by `line_end`, with
// capital hex digits (the sprite editor's form).
std::string bitm_format(const Bitm& bitmap, const char* line_end);

// "#DATA", every bitmap, "#DEND", lines ended by `line_end`.
std::string bitm_data_section(const std::vector<Bitm>& bitmaps, const char* line_end);

// Every bitmap of a text: each line that begins "#BITM" and the three lines
// after it, read as the tokenizer reads them (any character is a digit:
// code - 48 up to '9', code - 55 above; a line of the wrong length is an
// error). The text of a sprite file (a header and its planes, zero bytes
// after) reads the same. False with `error` ("line N: ...") on a bad one.
bool bitm_parse_all(const std::string& text, std::vector<Bitm>* bitmaps, std::string* error);

// The program text with `bitmaps` put in: a bitmap whose name a header of
// the program already has replaces that header and its three lines (each
// one so named); the others go before the "#DEND" of the first DATA
// section, or into a new DATA section at the end. Line ends are those of
// the program (CR when it uses CR). False with `error` when a header so
// named is cut short.
bool bitm_into_program(const std::string& program, const std::vector<Bitm>& bitmaps,
                       std::string* result, std::string* error);
