// Reading a GIF recording back in tests (giflib builds only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFrameRead {
    int width = 0;
    int height = 0;
    int delay_cs = -1;
    std::vector<uint8_t> pixels;    // colour indexes, rows top first
    std::vector<uint32_t> colours;  // the frame's colour map (local, else global), 0xRRGGBB
    uint32_t rgb(int x, int y) const {
        return colours.at(pixels.at(static_cast<size_t>(y * width + x)));
    }
};

struct GifRead {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<GifFrameRead> frames;
};

GifRead gif_read_file(const std::string& path);
