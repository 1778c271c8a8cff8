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
    std::vector<uint8_t> rgba;                // width * height * 4, row after row
    std::map<std::string, std::string> text;  // tEXt / iTXt chunks by keyword
};

// Limit on each side of a picture read, far above any sheet of bitmaps
// (so a hostile header cannot ask for gigabytes).
constexpr int png_side_max = 4096;

// False with a reason ("not a PNG file", ...) when the file cannot be read.
bool png_read_rgba(const std::string& path, RgbaPicture* picture, std::string* error);

// Writes the picture and its text chunks; false with a reason. The file is
// replaced whole or left as it was (tools/output_file.h).
bool png_write_rgba(const std::string& path, const RgbaPicture& picture, std::string* error);
