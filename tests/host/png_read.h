// Reading a PNG back in tests (8-bit greyscale or RGB, as libpng gives it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;  // rows top first, `channels` bytes a pixel
};

PngImage png_read_file(const std::string& path);
