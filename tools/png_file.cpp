#include "tools/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "tools/output_file.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // png_destroy_read_struct accepts a null png, and info is passed only once it exists, so this
    // also works after a creation that failed halfway.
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
    // libpng requires that an error function does not return. The 1 is what setjmp yields at the
    // jump target.
    png_longjmp(png, 1);
}

void collect_text(png_structp png, png_infop info, RgbaPicture* picture) {
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key == nullptr || texts[i].text == nullptr) continue;
        // libpng gives the length of an iTXt chunk in itxt_length and leaves text_length at 0,
        // while for the other kinds it is the reverse. A repeated keyword keeps its last text.
        picture->text[texts[i].key] = std::string(
            texts[i].text, texts[i].itxt_length > 0 ? texts[i].itxt_length : texts[i].text_length);
    }
}

// One read. Everything with a destructor lives here, outside the functions
// that call libpng under setjmp, so that libpng's long jump on an error
// passes over no C++ object; those functions allocate nothing.
struct Reader {
    ReadState s;
    FILE* in = nullptr;
    RgbaPicture* picture = nullptr;
    const std::vector<int>* columns = nullptr;  // null: every column
    std::vector<int> row_slot;                  // y: its place among the kept rows, or -1
    std::vector<uint8_t> scratch;               // a row passed over, at full width
    std::vector<uint8_t> held;                  // interlaced: the kept rows at full width
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 1;
    // The chunks as they pass: the bytes of the header read so far, and
    // those of the chunk's data and CRC still to come.
    uint8_t header[8] = {};
    int header_bytes = 0;
    uint64_t chunk_left = 0;
    uint32_t too_large = 0;  // the length of a chunk refused, or 0
};

// libpng allocates a chunk's declared length before it reads the chunk
// (a file of a hundred bytes can declare a text chunk of 2 GB): every
// chunk header is looked at as it passes, before libpng sees it, and a
// chunk other than the pixels' larger than png_text_max_bytes ends the
// read.
void read_bytes(png_structp png, png_bytep data, size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, r->in) != length) png_error(png, "Read Error");
    for (size_t i = 0; i < length;) {
        if (r->chunk_left > 0) {
            size_t passed = std::min<uint64_t>(r->chunk_left, length - i);
            r->chunk_left -= passed;
            i += passed;
            continue;
        }
        r->header[r->header_bytes++] = data[i++];
        if (r->header_bytes < 8) continue;
        r->header_bytes = 0;
        uint32_t size = uint32_t(r->header[0]) << 24 | uint32_t(r->header[1]) << 16 |
                        uint32_t(r->header[2]) << 8 | r->header[3];
        bool pixels = std::memcmp(r->header + 4, "IDAT", 4) == 0;
        if (!pixels && size > png_text_max_bytes) {
            r->too_large = size;
            png_error(png, "chunk too large");
        }
        r->chunk_left = uint64_t(size) + 4;
    }
}

// libpng names the chunk first: a text chunk it leaves out (too large, or
// one more than the reader keeps) is said so by the caller.
void read_warning(png_structp png, png_const_charp message) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    if (reader == nullptr || message == nullptr) return;
    for (const char* name : {"tEXt", "zTXt", "iTXt"}) {
        if (std::strncmp(message, name, 4) == 0) reader->picture->text_left_out = true;
    }
}

// The steps under libpng's error handling, each false after a libpng error.
bool read_start(Reader* r) {
    if (setjmp(png_jmpbuf(r->s.png)) != 0) return false;
    png_set_read_fn(r->s.png, r, read_bytes);
    png_set_sig_bytes(r->s.png, 8);
    png_set_chunk_malloc_max(r->s.png, png_text_max_bytes);
    // libpng counts every chunk it keeps down from this and keeps none
    // from the one that reaches 1.
    png_set_chunk_cache_max(r->s.png, png_text_chunks_max + 2);
    png_read_info(r->s.png, r->s.info);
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

// Every colour type and depth becomes 8-bit RGBA.
bool read_transforms(Reader* r) {
    if (setjmp(png_jmpbuf(r->s.png)) != 0) return false;
    png_set_expand(r->s.png);
    png_set_strip_16(r->s.png);
    png_set_gray_to_rgb(r->s.png);
    png_set_add_alpha(r->s.png, 0xFF, PNG_FILLER_AFTER);
    r->passes = png_set_interlace_handling(r->s.png);
    png_read_update_info(r->s.png, r->s.info);
    return true;
}

void copy_columns(Reader* r, const uint8_t* row, int slot) {
    const std::vector<int>& columns = *r->columns;
    uint8_t* out = &r->picture->rgba[size_t(slot) * columns.size() * 4];
    for (size_t k = 0; k < columns.size(); ++k) {
        std::memcpy(out + k * 4, row + size_t(columns[k]) * 4, 4);
    }
}

// An interlaced picture comes in passes over every row, each filling in
// some pixels of the row it is given: a kept row needs its own buffer
// until the last pass.
bool read_rows(Reader* r) {
    if (setjmp(png_jmpbuf(r->s.png)) != 0) return false;
    bool interlaced = r->passes > 1;
    size_t row_bytes = size_t(r->width) * 4;
    for (int pass = 0; pass < r->passes; ++pass) {
        for (png_uint_32 y = 0; y < r->height; ++y) {
            int slot = r->row_slot[y];
            uint8_t* row = r->scratch.data();
            if (slot >= 0 && r->columns == nullptr) {
                row = &r->picture->rgba[size_t(slot) * row_bytes];
            } else if (slot >= 0 && interlaced) {
                row = &r->held[size_t(slot) * row_bytes];
            }
            png_read_row(r->s.png, row, nullptr);
            if (slot >= 0 && r->columns != nullptr && !interlaced) copy_columns(r, row, slot);
        }
    }
    return true;
}

bool read_end(Reader* r) {
    if (setjmp(png_jmpbuf(r->s.png)) != 0) return false;
    png_read_end(r->s.png, r->s.info);
    return true;
}

bool ascending_below(const std::vector<int>& values, int limit) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < 0 || values[i] >= limit || (i > 0 && values[i] <= values[i - 1])) {
            return false;
        }
    }
    return true;
}

// What is read: the header and text alone, every pixel, or the pixels of
// some rows and columns (null: every one).
struct ReadPlan {
    bool pixels = true;
    const std::vector<int>* rows = nullptr;
    const std::vector<int>* columns = nullptr;
    int width = 0, height = 0;  // what a read of kept pixels expects
};

// Decodes after the signature was checked; false with a reason.
bool decode(FILE* in, const ReadPlan& plan, RgbaPicture* picture, std::string* error) {
    Reader r;
    r.in = in;
    r.picture = picture;
    r.s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, quiet_error, read_warning);
    if (r.s.png == nullptr) return false;
    r.s.info = png_create_info_struct(r.s.png);
    if (r.s.info == nullptr) return false;
    auto damaged = [&r] {
        if (r.too_large == 0) return std::string("is a damaged PNG file");
        return "has a chunk of " + std::to_string(r.too_large) + " bytes, more than the " +
               std::to_string(png_text_max_bytes) + " read";
    };
    if (!read_start(&r)) {
        *error = damaged();
        return false;
    }
    r.width = png_get_image_width(r.s.png, r.s.info);
    r.height = png_get_image_height(r.s.png, r.s.info);
    if (r.width > png_side_max || r.height > png_side_max) {
        *error = "is larger than 4096 x 4096 pixels";
        return false;
    }
    picture->width = static_cast<int>(r.width);
    picture->height = static_cast<int>(r.height);
    if (plan.rows != nullptr &&
        (picture->width != plan.width || picture->height != plan.height ||
         !ascending_below(*plan.rows, picture->height) ||
         (plan.columns != nullptr && !ascending_below(*plan.columns, picture->width)))) {
        *error = "changed while it was read";
        return false;
    }
    if (!read_transforms(&r)) {
        *error = damaged();
        return false;
    }
    if (png_get_rowbytes(r.s.png, r.s.info) != size_t(r.width) * 4) {
        *error = "cannot be decoded";
        return false;
    }
    if (!plan.pixels) {
        // The text after the pixels, which libpng passes over undecoded.
        read_end(&r);
        collect_text(r.s.png, r.s.info, picture);
        return true;
    }
    r.columns = plan.columns;
    r.row_slot.assign(r.height, -1);
    size_t kept_rows = r.height;
    if (plan.rows == nullptr) {
        for (png_uint_32 y = 0; y < r.height; ++y) r.row_slot[y] = static_cast<int>(y);
    } else {
        kept_rows = plan.rows->size();
        for (size_t k = 0; k < kept_rows; ++k) r.row_slot[size_t((*plan.rows)[k])] = int(k);
        picture->kept = true;
        picture->kept_rows = *plan.rows;
        if (plan.columns != nullptr) {
            picture->kept_columns = *plan.columns;
        } else {
            for (int x = 0; x < picture->width; ++x) picture->kept_columns.push_back(x);
        }
    }
    size_t kept_width = plan.columns != nullptr ? plan.columns->size() : r.width;
    picture->rgba.assign(kept_rows * kept_width * 4, 0);
    r.scratch.assign(size_t(r.width) * 4, 0);
    if (plan.columns != nullptr && r.passes > 1) r.held.assign(kept_rows * r.width * 4, 0);
    if (!read_rows(&r)) {
        *error = damaged();
        return false;
    }
    if (plan.columns != nullptr && r.passes > 1) {
        for (size_t k = 0; k < kept_rows; ++k) {
            copy_columns(&r, &r.held[k * size_t(r.width) * 4], static_cast<int>(k));
        }
    }
    if (!read_end(&r)) {
        *error = damaged();
        return false;
    }
    collect_text(r.s.png, r.s.info, picture);
    return true;
}

bool read_png(const std::string& path, const ReadPlan& plan, RgbaPicture* picture,
              std::string* error) {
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
    error->clear();
    try {
        if (decode(in.get(), plan, picture, error)) return true;
    } catch (const std::bad_alloc&) {
        *picture = RgbaPicture();
        *error = "is too large for the memory there is";
        return false;
    }
    if (error->empty()) *error = "cannot be decoded";
    return false;
}

}  // namespace

const uint8_t* RgbaPicture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    size_t row = size_t(y), column = size_t(x), row_width = size_t(width);
    if (kept) {
        auto r = std::lower_bound(kept_rows.begin(), kept_rows.end(), y);
        auto c = std::lower_bound(kept_columns.begin(), kept_columns.end(), x);
        if (r == kept_rows.end() || *r != y || c == kept_columns.end() || *c != x) return nullptr;
        row = size_t(r - kept_rows.begin());
        column = size_t(c - kept_columns.begin());
        row_width = kept_columns.size();
    }
    size_t at = (row * row_width + column) * 4;
    return at + 4 <= rgba.size() ? &rgba[at] : nullptr;
}

bool png_read_rgba(const std::string& path, RgbaPicture* picture, std::string* error) {
    return read_png(path, ReadPlan(), picture, error);
}

bool png_read_header(const std::string& path, RgbaPicture* picture, std::string* error) {
    ReadPlan plan;
    plan.pixels = false;
    return read_png(path, plan, picture, error);
}

bool png_read_kept(const std::string& path, int width, int height, const std::vector<int>& rows,
                   const std::vector<int>& columns, RgbaPicture* picture, std::string* error) {
    ReadPlan plan;
    plan.rows = &rows;
    plan.columns = &columns;
    plan.width = width;
    plan.height = height;
    return read_png(path, plan, picture, error);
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
