#include "host/capture/capture.h"

// The browser edition has no libpng: its captures are the text forms.
#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

std::string reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

#ifndef __EMSCRIPTEN__
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// Writes the rows to an open file; false on any libpng error.
bool write_png_rows(FILE* out, const ScreenFrame& frame) {
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    png_byte rows[screen_height][screen_width];
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) rows[y][x] = level_grey(frame.level[y][x]);
    }
    if (setjmp(png_jmpbuf(writer.png)) != 0) return false;
    png_init_io(writer.png, out);
    png_set_IHDR(writer.png, writer.info, screen_width, screen_height, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (auto& row : rows) png_write_row(writer.png, row);
    png_write_end(writer.png, nullptr);
    return true;
}
#endif

}  // namespace

void frame_from_planes(const uint8_t planes[plane_count][plane_bytes], ScreenFrame* frame) {
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            int index = plane_index(x, y);
            uint8_t bit = plane_bit(x);
            int p0 = (planes[0][index] & bit) != 0;
            int p1 = (planes[1][index] & bit) != 0;
            int p2 = (planes[2][index] & bit) != 0;
            frame->level[y][x] = static_cast<uint8_t>(p0 + 2 * p1 + p2);
        }
    }
}

uint8_t level_grey(int level) {
    if (level < 0) level = 0;
    if (level > 4) level = 4;
    return static_cast<uint8_t>((4 - level) * 255 / 4);
}

std::string frame_text(const ScreenFrame& frame) {
    std::string text;
    text.reserve(screen_height * (screen_width + 1));
    for (const auto& row : frame.level) {
        for (uint8_t level : row) text += static_cast<char>('0' + level);
        text += '\n';
    }
    return text;
}

bool frame_write_text(const std::string& path, const ScreenFrame& frame, std::string* error) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        *error = reason(path);
        return false;
    }
    std::string text = frame_text(frame);
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (!ok) *error = reason(path);
    if (std::fclose(out) != 0 && ok) {
        *error = reason(path);
        ok = false;
    }
    return ok;
}

bool frame_write_png(const std::string& path, const ScreenFrame& frame, std::string* error) {
#ifdef __EMSCRIPTEN__
    (void)frame;
    *error = path + ": no PNG captures in the browser edition";
    return false;
#else
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        *error = reason(path);
        return false;
    }
    bool ok = write_png_rows(out, frame);
    if (!ok) *error = path + ": cannot write the PNG";
    if (std::fclose(out) != 0 && ok) {
        *error = reason(path);
        ok = false;
    }
    return ok;
#endif
}

bool frame_append(FILE* out, uint32_t number, const ScreenFrame& frame) {
    std::string text = "frame " + std::to_string(number) + "\n" + frame_text(frame);
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
