/*
 * Picks a folder and a free file name for a picture of the screen, and writes that picture there
 * as an RGB PNG. The work has two steps that share only the path: snapshot_new_file creates an
 * empty file to claim its name, then snapshot_write_png fills it. The PNG is built whole in memory
 * before the file is opened for writing, so a libpng error leaves no half-written data. Failures
 * come back as "path: reason" text, and a failed write removes the claimed file.
 */
#include "host/capture/snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

constexpr int max_scale = 32;
constexpr int max_tries = 1000;

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on the early returns of png_bytes too, so info may still be null here.
    ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// libpng's own handlers print lines of their own: the caller says why.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) {
    // libpng requires that an error handler does not return; this lands at the setjmp in
    // png_bytes, which then returns false.
    png_longjmp(png, 1);
}

void quiet_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

// The PNG file in memory; false on a libpng error.
bool png_bytes(const ScreenImage& image, int scale, std::string* out) {
    PngWriter writer;
    writer.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    int width = screen_width * scale;
    // Built before the setjmp, as writer is, so that the jump back passes over no destructor and
    // the plain return frees both.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(writer.png)) != 0) return false;
    png_set_write_fn(writer.png, out, append_bytes, no_flush);
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(screen_height * scale), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Dividing by scale widens each pixel: at scale 4, x = 0 to 3 read column 0 and x = 4
            // to 7 column 1.
            const ShadeColour& c = image.colour[image.level[y][x / scale]];
            png_byte* at = &row[static_cast<size_t>(x) * 3];
            at[0] = c.r;
            at[1] = c.g;
            at[2] = c.b;
        }
        // The same row goes out scale times, which makes the pixels square and matches the height
        // given in the header.
        for (int repeat = 0; repeat < scale; ++repeat) png_write_row(writer.png, row.data());
    }
    png_write_end(writer.png, nullptr);
    return true;
}

// The whole of data into the file at path; the reason in errno.
bool write_whole(const std::string& path, const std::string& data) {
    // Without O_CREAT the file must exist already, and O_NOFOLLOW refuses a symbolic link put in
    // its place.
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, and the caller reports errno.
            if (n == 0) errno = EIO;
            // close may change errno, so the reason of the failed write is kept across it.
            int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        // A write may take only part of the data; the next one goes on from there.
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

std::string current_folder() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) return ".";
    return buffer;
}

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string absolute(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : current_folder() + "/" + path;
}

// XDG_PICTURES_DIR as user-dirs.dirs gives it ("$HOME/Pictures" or an
// absolute path in double quotes), or "".
std::string pictures_from_user_dirs(const std::string& home) {
    std::string config = env_text("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    // At most 64 KiB of it: a file far larger than any list of folders
    // (or a link to an endless device) must not be read whole.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string text(64 * 1024, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file ends the read early; gcount tells how much of the buffer is real.
    text.resize(static_cast<size_t>(file.gcount()));
    std::istringstream in(text);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        size_t end = line.find('"', key.size());
        if (end == std::string::npos) return "";
        std::string value = line.substr(key.size(), end - key.size());
        // With home "/home/u", "$HOME/Pictures" becomes "/home/u/Pictures".
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        return !value.empty() && value[0] == '/' ? value : "";
    }
    return "";
}

}  // namespace

// The first source that gives a folder wins: VUK_SHOTS, used without the "/vuk" ending, then
// XDG_PICTURES_DIR from the environment, user-dirs.dirs, Pictures under HOME, and the current
// folder when HOME is unset or empty.
std::string snapshot_folder() {
    std::string shots = env_text("VUK_SHOTS");
    if (!shots.empty()) return absolute(shots);
    std::string home = env_text("HOME");
    std::string pictures = env_text("XDG_PICTURES_DIR");
    if (pictures.empty() || pictures[0] != '/') {
        pictures = home.empty() ? "" : pictures_from_user_dirs(home);
    }
    if (pictures.empty()) pictures = home.empty() ? current_folder() : home + "/Pictures";
    return pictures + "/vuk";
}

std::string snapshot_new_file(const char* extension, time_t when, std::string* error) {
    tm local = {};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "vuk-%Y%m%d-%H%M%S", &local);
    std::string folder = snapshot_folder();
    std::error_code made;
    // A folder that exists already is no error.
    std::filesystem::create_directories(folder, made);
    if (made) {
        *error = folder + ": " + made.message();
        return "";
    }
    for (int n = 1; n <= max_tries; ++n) {
        std::string name = stamp;
        if (n > 1) name += "-" + std::to_string(n);
        name += std::string(".") + extension;
        std::string path = folder + "/" + name;
        // O_EXCL makes the test for a free name and the creation one step, so two programs in the
        // same second cannot get the same file. The second gets EEXIST and tries the name with
        // "-2".
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) {
            *error = path + ": " + std::strerror(errno);
            return "";
        }
    }
    *error = folder + "/" + stamp + ": too many files of that name";
    return "";
}

bool snapshot_write_png(const std::string& path, const ScreenImage& image, int scale,
                        std::string* error) {
    // Scales outside 1 to 32 are clamped, not refused: 0 becomes 1 and 40 becomes 32.
    if (scale < 1) scale = 1;
    if (scale > max_scale) scale = max_scale;
    std::string bytes;
    if (!png_bytes(image, scale, &bytes)) {
        *error = path + ": cannot write the PNG";
        unlink(path.c_str());
        return false;
    }
    if (!write_whole(path, bytes)) {
        *error = path + ": " + std::strerror(errno);
        // The message is made first, since unlink may change errno.
        unlink(path.c_str());
        return false;
    }
    return true;
}
