/*
 * Turns the three display bit planes into a grid of grey levels, renders the grid as text or as a
 * PNG, and writes the result to a file or pipe. The two whole-file writers build their complete
 * output in memory first and then share one open, write and close path. Log entries go to a
 * descriptor that the caller opened earlier and still owns. Failures come back as false or -1,
 * with the reason in the caller's error string.
 */
#include "host/capture/capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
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
    // Runs on each return from png_bytes. The info pointer is passed only if it was created, so a
    // half-built writer is released too.
    ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

void png_append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

// Output goes to a string, so there is nothing to flush. Passing null instead would select
// libpng's default flush, which expects a FILE.
void png_no_flush(png_structp) {}

// The PNG file in memory; false on any libpng error.
bool png_bytes(const ScreenFrame& frame, std::string* out) {
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    png_byte rows[screen_height][screen_width];
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) rows[y][x] = level_grey(frame.level[y][x]);
    }
    // libpng reports errors by jumping back here. The writer and the rows are set up before this
    // point, so the jump skips no destructor and the return still frees the libpng structures.
    if (setjmp(png_jmpbuf(writer.png)) != 0) return false;
    png_set_write_fn(writer.png, out, png_append, png_no_flush);
    png_set_IHDR(writer.png, writer.info, screen_width, screen_height, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (auto& row : rows) png_write_row(writer.png, row);
    png_write_end(writer.png, nullptr);
    return true;
}
#endif

// Replaces the file at path with data.
bool write_whole(const std::string& path, const std::string& data, CaptureGiveUp give_up,
                 std::string* error) {
    int fd = capture_open(path, false, error);
    if (fd < 0) return false;
    bool ok = capture_write(fd, path, data, give_up, error);
    // The descriptor is closed even after a failed write, but a close error is reported only if
    // the write succeeded, so the first reason is kept.
    if (close(fd) != 0 && ok) {
        *error = reason(path);
        ok = false;
    }
    return ok;
}

}  // namespace

void frame_from_planes(const uint8_t planes[plane_count][plane_bytes], ScreenFrame* frame) {
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            int index = plane_index(x, y);
            uint8_t bit = plane_bit(x);
            int p0 = (planes[0][index] & bit) != 0;
            int p1 = (planes[1][index] & bit) != 0;
            int p2 = (planes[2][index] & bit) != 0;
            // Planes 0 and 2 weigh one and plane 1 weighs two, giving 0 to 4. Bits 1, 0, 1 and
            // bits 0, 1, 0 both give level 2.
            frame->level[y][x] = static_cast<uint8_t>(p0 + 2 * p1 + p2);
        }
    }
}

uint8_t level_grey(int level) {
    if (level < 0) level = 0;
    if (level > 4) level = 4;
    // Multiplying before dividing keeps the precision: level 1 gives 3 * 255 / 4 = 191.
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

int capture_open(const std::string& path, bool append, std::string* error) {
    // O_NONBLOCK makes opening a FIFO without a reader fail with ENXIO. It also stays in force for
    // later writes, which is why capture_write handles EAGAIN.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        *error = errno == ENXIO ? path + ": no program reads this FIFO" : reason(path);
    }
    return fd;
}

bool capture_write(int fd, const std::string& path, const std::string& data, CaptureGiveUp give_up,
                   std::string* error) {
    size_t done = 0;
    // A short write advances `done` and the loop sends the remainder. Empty data succeeds without
    // any write.
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = reason(path);
            return false;
        }
        if (give_up != nullptr && give_up()) {
            *error = path + ": interrupted";
            return false;
        }
        // After a signal the write is retried at once. Otherwise poll waits at most 50 ms for
        // room, so give_up is asked again soon even if the reader stays stuck.
        if (n == 0 || errno != EINTR) {
            pollfd room = {fd, POLLOUT, 0};
            poll(&room, 1, 50);
        }
    }
    return true;
}

bool frame_write_text(const std::string& path, const ScreenFrame& frame, std::string* error,
                      CaptureGiveUp give_up) {
    return write_whole(path, frame_text(frame), give_up, error);
}

bool frame_write_png(const std::string& path, const ScreenFrame& frame, std::string* error,
                     CaptureGiveUp give_up) {
#ifdef __EMSCRIPTEN__
    (void)frame;
    (void)give_up;
    *error = path + ": no PNG captures in the browser edition";
    return false;
#else
    // Encoding comes before opening, so a libpng failure leaves an existing file at the path
    // untouched.
    std::string bytes;
    if (!png_bytes(frame, &bytes)) {
        *error = path + ": cannot write the PNG";
        return false;
    }
    return write_whole(path, bytes, give_up, error);
#endif
}

bool frame_append(int fd, const std::string& path, uint32_t number, const ScreenFrame& frame,
                  std::string* error, CaptureGiveUp give_up) {
    std::string text = "frame " + std::to_string(number) + "\n" + frame_text(frame);
    return capture_write(fd, path, text, give_up, error);
}
