// PNG files for the art commands: whole pictures as 8-bit RGBA, with the
// text chunks that label a sheet. libpng does the work.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RgbaPicture {
    int width = 0;
    int height = 0;
    // The pixels, row after row: width * height * 4, or after png_read_kept
    // only those of the rows and columns kept (kept_rows.size() rows of
    // kept_columns.size() pixels).
    std::vector<uint8_t> rgba;
    std::map<std::string, std::string> text;  // tEXt / zTXt / iTXt chunks by keyword
    // A text chunk was left out: larger than png_text_max_bytes, or one
    // more than the reader keeps.
    bool text_left_out = false;
    // After png_read_kept: the rows and columns held, ascending.
    std::vector<int> kept_rows;
    std::vector<int> kept_columns;
    bool kept = false;

    // The 4 bytes of the pixel at x, y; null outside the picture or where
    // the pixel was not kept.
    const uint8_t* pixel(int x, int y) const;
};

// Limit on each side of a picture read, far above any sheet of bitmaps
// (so a hostile header cannot ask for gigabytes).
constexpr int png_side_max = 4096;
// Limits of a read: a chunk other than the pixels is refused when it is
// longer than png_text_max_bytes (before anything is made of it); a text
// chunk longer once decompressed is left out, and so is every text chunk
// after the first png_text_chunks_max.
constexpr size_t png_text_max_bytes = 8000000;
constexpr int png_text_chunks_max = 7;

// Every pixel and the text. False with a reason ("is not a PNG file", ...)
// when the file cannot be read.
bool png_read_rgba(const std::string& path, RgbaPicture* picture, std::string* error);

// The size and the text (before and after the pixels), the pixels passed
// over: rgba stays empty. Damage after the header does not fail it (the
// text then is what came before); png_read_kept finds it.
bool png_read_header(const std::string& path, RgbaPicture* picture, std::string* error);

// The text and only the pixels of `rows` x `columns` (each ascending,
// inside the picture), so that reading a few cells of a large sheet needs
// little more memory than they do. A picture whose size is not
// `width` x `height` (the file changed since its header was read) fails.
bool png_read_kept(const std::string& path, int width, int height, const std::vector<int>& rows,
                   const std::vector<int>& columns, RgbaPicture* picture, std::string* error);

// Writes the picture and its text chunks; false with a reason. The file is
// replaced whole or left as it was (tools/output_file.h).
bool png_write_rgba(const std::string& path, const RgbaPicture& picture, std::string* error);
