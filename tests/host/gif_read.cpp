/*
 * Decodes a whole GIF through giflib into plain vectors, so a test can look at sizes, colours and
 * delays without library types. The pixels and colours of each saved image are copied before the
 * handle is closed, because they belong to it. A failed open or decode leaves ok false and a
 * message that starts with the path; without giflib that is the one outcome.
 */
#include "tests/host/gif_read.h"

#ifdef VUK_HAVE_GIF

#include <gif_lib.h>

namespace {

std::vector<uint32_t> colours_of(const ColorMapObject* map) {
    std::vector<uint32_t> colours;
    if (map == nullptr) return colours;
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        colours.push_back(static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 |
                          c.Blue);
    }
    return colours;
}

}  // namespace

GifRead gif_read_file(const std::string& path) {
    GifRead read;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        read.error = path + ": " + GifErrorString(code);
        return read;
    }
    // The file is already open here, so a failed decode must close it too. The message is built
    // first, since gif->Error is gone once the handle is closed.
    if (DGifSlurp(gif) != GIF_OK) {
        read.error = path + ": " + GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return read;
    }
    read.width = gif->SWidth;
    read.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GifFrameRead frame;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.pixels.assign(image.RasterBits,
                            image.RasterBits + static_cast<size_t>(frame.width * frame.height));
        frame.colours = colours_of(image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap
                                                                       : gif->SColorMap);
        GraphicsControlBlock control;
        // delay_cs stays -1 when the image has no graphics control block, which keeps a missing
        // delay apart from a delay of 0.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
        read.frames.push_back(frame);
    }
    read.ok = true;
    DGifCloseFile(gif, &code);
    return read;
}

#else

GifRead gif_read_file(const std::string& path) {
    GifRead read;
    read.error = path + ": built without giflib";
    return read;
}

#endif
