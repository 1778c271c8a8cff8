/*
 * Records screen images as an animated GIF through giflib, or offers stubs that report failure
 * when built without it. A GIF frame carries its own duration, which is known only when the next
 * image arrives, so the newest image is held back and written by the next frame call or by close.
 * Opening writes the header, or cuts the trailer off an existing recording to continue it. The
 * first error is kept in the recorder, stops further frames, and is reported by close, which also
 * frees the recorder.
 */
#include "host/capture/gif_record.h"

#ifdef VUK_HAVE_GIF

#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

struct GifRecorder {
    std::string path;
    FILE* file = nullptr;
    GifFileType* gif = nullptr;
    bool discard = false;  // header bytes of a continued file go nowhere
    bool failed = false;
    std::string reason;
    int scale = 1;
    int frames = 0;
    // True while `pending` holds an image not yet written; `pending_us` is the time it appeared.
    bool have_pending = false;
    ScreenImage pending;
    uint64_t pending_us = 0;
};

namespace {

constexpr int max_scale = 32;
constexpr int colour_map_size = 8;
constexpr int min_delay_cs = 2;
constexpr int max_delay_cs = 65535;

// giflib's output callback, with the recorder passed through UserData. Under `discard` it claims
// full success so that giflib carries on as if the header had been written. Returning 0 makes the
// calling giflib function fail.
int write_bytes(GifFileType* gif, const GifByteType* data, int size) {
    GifRecorder* recorder = static_cast<GifRecorder*>(gif->UserData);
    if (recorder->discard) return size;
    if (std::fwrite(data, 1, static_cast<size_t>(size), recorder->file) !=
        static_cast<size_t>(size)) {
        if (!recorder->failed) recorder->reason = recorder->path + ": " + std::strerror(errno);
        recorder->failed = true;
        return 0;
    }
    return size;
}

// Keeps only the first failure. When write_bytes has already stored a system error, the more
// general message from the giflib caller is dropped.
void fail(GifRecorder* recorder, const char* what) {
    if (recorder->failed) return;
    recorder->failed = true;
    recorder->reason = recorder->path + ": cannot write the GIF (" + what + ")";
}

// The scale of a recording already in `file` (GIF89a, 128k x 64k, ending in
// a trailer), or 0.
int continued_scale(FILE* file) {
    unsigned char head[10];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 10, file) != 10) return 0;
    if (std::memcmp(head, "GIF89a", 6) != 0) return 0;
    // Width and height are stored low byte first. A 384 x 192 file gives scale 3; a zero width
    // passes the ratio test but is refused by the scale check below.
    int width = head[6] | head[7] << 8;
    int height = head[8] | head[9] << 8;
    if (width % screen_width != 0 || height * 2 != width) return 0;
    int scale = width / screen_width;
    if (scale < 1 || scale > max_scale) return 0;
    if (std::fseek(file, -1, SEEK_END) != 0 || std::fgetc(file) != 0x3B) return 0;
    return scale;
}

ColorMapObject* colour_map(const ScreenImage& image) {
    // giflib accepts only colour maps whose size is a power of two, so entries beyond the shades
    // stay black. The caller must free the returned map.
    GifColorType colours[colour_map_size] = {};
    for (int i = 0; i < shade_levels; ++i) {
        colours[i] = {image.colour[i].r, image.colour[i].g, image.colour[i].b};
    }
    return GifMakeMapObject(colour_map_size, colours);
}

void put_header(GifRecorder* recorder, const ScreenImage& first) {
    int width = screen_width * recorder->scale;
    int height = screen_height * recorder->scale;
    ColorMapObject* map = colour_map(first);
    // Must come before the screen descriptor, which writes the version stamp. continued_scale
    // accepts only GIF89a files.
    EGifSetGifVersion(recorder->gif, true);
    if (EGifPutScreenDesc(recorder->gif, width, height, 8, 0, map) == GIF_ERROR) {
        fail(recorder, "screen");
    }
    GifFreeMapObject(map);
    // A continued file already has its loop block. The screen descriptor above was still needed to
    // bring giflib's own state past the header.
    if (recorder->discard) return;
    // The length 11 passed below leaves out the string's terminating null. The loop count of zero
    // in the next block means repeat without end.
    static const GifByteType app[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(recorder->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(recorder->gif, 11, app) == GIF_ERROR ||
        EGifPutExtensionBlock(recorder->gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(recorder->gif) == GIF_ERROR) {
        fail(recorder, "loop block");
    }
}

void put_frame(GifRecorder* recorder, const ScreenImage& image, uint64_t until_us) {
    if (recorder->failed) return;
    // A clock that stands still or runs backwards counts as zero time instead of wrapping to a
    // huge unsigned value.
    uint64_t shown_us = until_us > recorder->pending_us ? until_us - recorder->pending_us : 0;
    // Converts microseconds to hundredths of a second, rounded to nearest: 54,945 gives 5. A
    // result of 1, as from 12,000, is raised to the minimum of 2; the upper limit is what the
    // 16-bit delay field can hold.
    uint64_t delay = (shown_us + 5000) / 10000;
    if (delay < min_delay_cs) delay = min_delay_cs;
    if (delay > max_delay_cs) delay = max_delay_cs;
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    size_t length = EGifGCBToExtension(&control, block);
    int width = screen_width * recorder->scale;
    int height = screen_height * recorder->scale;
    ColorMapObject* map = colour_map(image);
    // The control block applies to the image that follows it, so it goes first. Each frame brings
    // its own colour map, so colours may change during a recording.
    bool ok = EGifPutExtension(recorder->gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                               block) != GIF_ERROR &&
              EGifPutImageDesc(recorder->gif, 0, 0, width, height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    // Each screen row is stretched once and put `scale` times. At scale 3, output columns 0 to 2
    // all take pixel 0, and the line is written three times.
    for (int y = 0; ok && y < screen_height; ++y) {
        for (int x = 0; x < width; ++x)
            line[static_cast<size_t>(x)] = image.level[y][x / recorder->scale];
        for (int repeat = 0; ok && repeat < recorder->scale; ++repeat) {
            ok = EGifPutLine(recorder->gif, line.data(), width) != GIF_ERROR;
        }
    }
    if (!ok) fail(recorder, "frame");
    ++recorder->frames;
}

}  // namespace

bool gif_record_available() {
    return true;
}

GifRecorder* gif_record_open(const std::string& path, int scale, bool continue_file,
                             std::string* error) {
    GifRecorder* recorder = new GifRecorder;
    recorder->path = path;
    recorder->scale = scale < 1 ? 1 : scale > max_scale ? max_scale : scale;
    if (continue_file) {
        recorder->file = std::fopen(path.c_str(), "r+be");
        int found = recorder->file != nullptr ? continued_scale(recorder->file) : 0;
        // The seek leaves the position on the trailer byte, and the truncation removes it there,
        // so new frames follow the old ones directly. Closing the GIF writes a new trailer.
        if (found != 0 && std::fseek(recorder->file, -1, SEEK_END) == 0 &&
            ftruncate(fileno(recorder->file), std::ftell(recorder->file)) == 0) {
            // The existing file's scale replaces the requested one, since all frames must match
            // its screen size.
            recorder->scale = found;
            recorder->discard = true;
        } else if (recorder->file != nullptr) {
            // A file that cannot be continued is closed here and then replaced by a new recording
            // below.
            std::fclose(recorder->file);
            recorder->file = nullptr;
        }
    }
    if (recorder->file == nullptr) recorder->file = std::fopen(path.c_str(), "wbe");
    if (recorder->file == nullptr) {
        *error = path + ": " + std::strerror(errno);
        delete recorder;
        return nullptr;
    }
    int code = 0;
    recorder->gif = EGifOpen(recorder, write_bytes, &code);
    if (recorder->gif == nullptr) {
        *error = path + ": " + GifErrorString(code);
        std::fclose(recorder->file);
        delete recorder;
        return nullptr;
    }
    ScreenImage blank;
    put_header(recorder, blank);
    // From here on giflib's output really reaches the file.
    recorder->discard = false;
    if (recorder->failed || std::fflush(recorder->file) != 0) {
        // The reason is copied first because gif_record_close deletes the recorder. No image is
        // pending yet, so that call adds no frame.
        std::string reason =
            recorder->failed ? recorder->reason : path + ": " + std::strerror(errno);
        std::string ignored;
        gif_record_close(recorder, 0, &ignored);
        *error = reason;
        return nullptr;
    }
    return recorder;
}

void gif_record_frame(GifRecorder* recorder, const ScreenImage& image, uint64_t now_us) {
    // The arrival of this image ends the previous one. With images at 0 and 50,000 us and a close
    // at 120,000, the delays are 5 and 7 hundredths.
    if (recorder->have_pending) put_frame(recorder, recorder->pending, now_us);
    recorder->pending = image;
    recorder->pending_us = now_us;
    recorder->have_pending = true;
}

int gif_record_frames(const GifRecorder* recorder) {
    // Counts the held image too, as it will be written later.
    return recorder->frames + (recorder->have_pending ? 1 : 0);
}

int gif_record_scale(const GifRecorder* recorder) {
    return recorder->scale;
}

bool gif_record_close(GifRecorder* recorder, uint64_t now_us, std::string* error) {
    // The last image is shown until `now_us`. It must go out before EGifCloseFile writes the
    // trailer, and the file is closed only after that.
    if (recorder->have_pending) put_frame(recorder, recorder->pending, now_us);
    int code = 0;
    if (EGifCloseFile(recorder->gif, &code) == GIF_ERROR) fail(recorder, GifErrorString(code));
    if (std::fclose(recorder->file) != 0 && !recorder->failed) {
        recorder->failed = true;
        recorder->reason = recorder->path + ": " + std::strerror(errno);
    }
    bool ok = !recorder->failed;
    if (!ok) *error = recorder->reason;
    delete recorder;
    return ok;
}

#else

// A complete type, so that the delete in the stub gif_record_close is well defined.
struct GifRecorder {
    int unused = 0;
};

namespace {
constexpr const char* no_giflib = "this build cannot record GIFs (it was built without giflib)";
}  // namespace

bool gif_record_available() {
    return false;
}

GifRecorder* gif_record_open(const std::string&, int, bool, std::string* error) {
    *error = no_giflib;
    return nullptr;
}

void gif_record_frame(GifRecorder*, const ScreenImage&, uint64_t) {}

int gif_record_frames(const GifRecorder*) {
    return 0;
}

int gif_record_scale(const GifRecorder*) {
    return 1;
}

// The stub open returns null, and deleting null does nothing.
bool gif_record_close(GifRecorder* recorder, uint64_t, std::string* error) {
    delete recorder;
    *error = no_giflib;
    return false;
}

#endif
