#include "tools/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/output_file.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteState() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

void quiet_warning(png_structp, png_const_charp) {}

// libpng's own error function prints a line of its own: the caller's one
// line says what went wrong.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void collect_text(png_structp png, png_infop info, RgbaPicture* picture) {
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key == nullptr || texts[i].text == nullptr) continue;
        picture->text[texts[i].key] = std::string(
            texts[i].text, texts[i].itxt_length > 0 ? texts[i].itxt_length : texts[i].text_length);
    }
}

// Decodes after the signature was checked; false on a libpng error.
bool decode(FILE* in, RgbaPicture* picture, std::string* error) {
    ReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (s.png == nullptr) return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return false;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(s.png)) != 0) {
        *error = "is a damaged PNG file";
        return false;
    }
    png_init_io(s.png, in);
    png_set_sig_bytes(s.png, 8);
    png_read_info(s.png, s.info);
    png_uint_32 width = png_get_image_width(s.png, s.info);
    png_uint_32 height = png_get_image_height(s.png, s.info);
    if (width > png_side_max || height > png_side_max) {
        *error = "is larger than 4096 x 4096 pixels";
        return false;
    }
    // Every colour type and depth becomes 8-bit RGBA.
    png_set_expand(s.png);
    png_set_strip_16(s.png);
    png_set_gray_to_rgb(s.png);
    png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &picture->rgba[size_t(y) * width * 4];
    png_read_image(s.png, rows.data());
    png_read_end(s.png, s.info);
    collect_text(s.png, s.info, picture);
    return true;
}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

// The PNG file of the picture and its text chunks, in memory; false on a
// libpng error.
bool encode(const RgbaPicture& picture, std::string* out) {
    WriteState s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (s.png == nullptr) return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    std::vector<std::string> keys, values;
    std::vector<png_text> texts;
    for (const auto& [key, value] : picture.text) {
        keys.push_back(key);
        values.push_back(value);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        png_text t = {};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = keys[i].data();
        t.text = values[i].data();
        t.text_length = values[i].size();
        texts.push_back(t);
    }
    if (setjmp(png_jmpbuf(s.png)) != 0) return false;
    png_set_write_fn(s.png, out, append_bytes, no_flush);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!texts.empty()) png_set_text(s.png, s.info, texts.data(), int(texts.size()));
    png_write_info(s.png, s.info);
    for (int y = 0; y < picture.height; ++y) {
        rows[size_t(y)] = const_cast<png_bytep>(&picture.rgba[size_t(y) * picture.width * 4]);
    }
    png_write_image(s.png, rows.data());
    png_write_end(s.png, nullptr);
    return true;
}

}  // namespace

bool png_read_rgba(const std::string& path, RgbaPicture* picture, std::string* error) {
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        *error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, in.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        *error = "is not a PNG file";
        return false;
    }
    *picture = RgbaPicture();
    if (!decode(in.get(), picture, error)) {
        if (error->empty()) *error = "cannot be decoded";
        return false;
    }
    return true;
}

bool png_write_rgba(const std::string& path, const RgbaPicture& picture, std::string* error) {
    std::string bytes;
    if (!encode(picture, &bytes)) {
        *error = "cannot be written: the picture cannot be encoded";
        return false;
    }
    std::string reason;
    if (!output_file_write(path, bytes, &reason)) {
        *error = "cannot be written: " + reason;
        return false;
    }
    return true;
}
