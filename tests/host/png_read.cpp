/*
 * Decodes a whole PNG file through libpng into a PngImage, and reports failure through its ok and
 * error fields.
 */
#include "tests/host/png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

PngImage png_read_file(const std::string& path) {
    PngImage image;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        image.error = "cannot open " + path;
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A libpng error jumps back to this setjmp, so a failure in any later png_ call also ends in
    // this branch. The null tests come first because png_jmpbuf needs a valid png; the destroy
    // call accepts null pointers.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        image.error = "not a readable PNG";
        image.ok = false;
        return image;
    }
    png_init_io(png, in);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bit_depth = png_get_bit_depth(png, info);
    image.color_type = png_get_color_type(png, info);
    image.channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    size_t row_bytes = png_get_rowbytes(png, info);
    // The rows belong to info, so they are copied before the destroy call. An 8-bit RGB row of 10
    // pixels adds 30 bytes.
    for (int y = 0; y < image.height; ++y)
        image.pixels.insert(image.pixels.end(), rows[y], rows[y] + row_bytes);
    image.ok = true;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return image;
}
