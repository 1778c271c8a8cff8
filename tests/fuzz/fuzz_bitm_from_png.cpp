// Random PNG files and sheet labels through bitm-from-png's reading.
//
// The first byte chooses. Its lowest bit: 0, the rest is a PNG file as it
// is; 1, the next two bytes give a sheet's size (1 to 64 x 1 to 64 pixels)
// and the rest its label (the "VUK bitmaps" text) of a sheet libpng writes,
// since random bytes seldom make a text chunk whose CRC holds. Its other bits: the NAME given
// (none, A, SPR or ABCDE) and --size (none, 8 or 16); for a sheet, its label compressed (zTXt),
// after the pixels, the pixels interlaced.
//
// The file lies in a memory file read through its /proc path, twice, as a
// regular file is. After every input:
// - a refusal is one line; a success gives 1 to 50 bitmaps of 8 x 8 or
//   16 x 16, each of the five pixel values, named as a program names them;
// - the picture read whole and the pixels read for some rows and columns
//   agree, and a read that fails fails both ways.
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tools/bitm_commands.h"
#include "tools/bitm_text.h"
#include "tools/png_file.h"

namespace {

int memory_file = -1;

std::string file_path() {
    if (memory_file < 0) memory_file = memfd_create("fuzz.png", 0);
    if (memory_file < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(memory_file);
}

void put_file(const std::string& bytes) {
    if (ftruncate(memory_file, 0) != 0) std::abort();
    if (pwrite(memory_file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
}

// libpng writes the sheet into a string; errors end the input.
struct Sheet {
    std::string bytes;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    std::string label;
    png_text text = {};
};

void append(png_structp png, png_bytep data, size_t length) {
    static_cast<Sheet*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}

void flush(png_structp) {}

bool write_sheet(Sheet* s, int width, int height, bool compressed, bool text_last,
                 bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, s, append, flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    s->text.compression = compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    s->text.key = const_cast<char*>(png_label_key);
    s->text.text = s->label.data();
    s->text.text_length = s->label.size();
    if (!text_last) png_set_text(png, info, &s->text, 1);
    png_write_info(png, info);
    png_write_image(png, s->rows.data());
    if (text_last) png_set_text(png, info, &s->text, 1);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A sheet with the label from the input, its pixels from the label's bytes
// so that shades and alphas vary.
bool sheet_with_label(const uint8_t* data, size_t size, uint8_t choice, std::string* bytes) {
    if (size < 2) return false;
    Sheet s;
    int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    s.label.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    s.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < s.rgba.size(); ++i) {
        s.rgba[i] = size > 2 ? static_cast<uint8_t>(data[2 + i % (size - 2)] * 37 + i) : 0;
    }
    for (int y = 0; y < height; ++y) s.rows.push_back(&s.rgba[size_t(y) * size_t(width) * 4]);
    if (!write_sheet(&s, width, height, choice & 0x20, choice & 0x40, choice & 0x80)) return false;
    *bytes = std::move(s.bytes);
    return true;
}

void check_bitmaps(bool done, const std::vector<Bitm>& bitmaps, const std::string& why) {
    if (!done) {
        if (why.empty() || why.find('\n') != std::string::npos) std::abort();
        return;
    }
    if (bitmaps.empty() || bitmaps.size() > 50) std::abort();
    for (const Bitm& b : bitmaps) {
        if ((b.size != 8 && b.size != 16) || !bitm_name_problem(b.name).empty()) std::abort();
        for (int i = 0; i < b.size * b.size; ++i) {
            uint8_t v = b.pixels[i];
            if (v != PIXEL_WHITE && v != PIXEL_GREY && v != PIXEL_DARK_GREY && v != PIXEL_BLACK &&
                v != PIXEL_TRANSPARENT) {
                std::abort();
            }
        }
    }
}

// Some rows and columns of the picture, from its size: the first, the
// last, and a few between.
std::vector<int> some_of(int count) {
    std::vector<int> some;
    for (int at : {0, 1, count / 3, count / 2, count - 2, count - 1}) {
        if (at >= 0 && at < count && (some.empty() || at > some.back())) some.push_back(at);
    }
    return some;
}

constexpr size_t whole_pixels_max = 1 << 20;

void check_kept_against_whole(const std::string& path) {
    RgbaPicture whole, header, kept;
    std::string error;
    if (!png_read_header(path, &header, &error)) {
        if (png_read_rgba(path, &whole, &error)) std::abort();
        return;
    }
    // A picture held whole is at most 64 MB; past a million pixels the
    // fuzzer's memory would go to a few of them.
    if (size_t(header.width) * size_t(header.height) > whole_pixels_max) return;
    std::vector<int> rows = some_of(header.height), columns = some_of(header.width);
    bool whole_read = png_read_rgba(path, &whole, &error);
    bool kept_read = png_read_kept(path, header.width, header.height, rows, columns, &kept, &error);
    if (kept_read != whole_read) std::abort();
    if (!kept_read) return;
    if (whole.rgba.size() != size_t(whole.width) * size_t(whole.height) * 4) std::abort();
    for (int y : rows) {
        for (int x : columns) {
            const uint8_t* a = kept.pixel(x, y);
            const uint8_t* b = whole.pixel(x, y);
            if (a == nullptr || b == nullptr) std::abort();
            for (int i = 0; i < 4; ++i) {
                if (a[i] != b[i]) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string path = file_path();
    uint8_t choice = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((choice & 1) != 0 && !sheet_with_label(data + 1, size - 1, choice, &bytes)) return 0;
    put_file(bytes);
    static const char* const names[] = {"", "A", "SPR", "ABCDE"};
    static const int sizes[] = {0, 8, 16, 0};
    std::vector<Bitm> bitmaps;
    std::string why;
    bool done =
        bitm_from_png(path, names[(choice >> 1) & 3], sizes[(choice >> 3) & 3], &bitmaps, &why);
    check_bitmaps(done, bitmaps, why);
    check_kept_against_whole(path);
    return 0;
}
