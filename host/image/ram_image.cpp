#include "host/image/ram_image.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"

static_assert(ram_image_bytes == ram_bytes, "the image is the whole machine RAM");
static_assert((ram_image_fresh_paragraph + zone_directory_paragraph_offset) * 16 ==
              ram_image_fresh_directory);
static_assert(ram_image_fresh_directory + 101 <= ram_image_fresh_area_start);
static_assert(ram_image_fresh_limit - ram_image_fresh_area_start >= 128 * 1024);
static_assert(ram_image_fresh_limit + 2 < ram_image_bytes, "room for the final zero size word");

namespace {

constexpr uint32_t directory_bytes = 101;  // slot 19 ends at byte 100
constexpr int slot_last_in_use = 17;
constexpr int slot_copy = 18;
constexpr int slot_limit = 19;

struct ImageState {
    std::string path;       // the image file, symbolic links resolved
    int lock_fd = -1;       // open and locked while held
    bool writable = false;  // machine_ram holds a store that may be written back
};

ImageState state;

std::string env_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string errno_text() {
    return std::strerror(errno);
}

void set_error(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", static_cast<unsigned>(value));
    return text;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p of the image's folder; new folders are private to the user.
bool make_folders(const std::string& folder, std::string* error) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            set_error(error, "cannot create the folder " + part + ": " + errno_text());
            return false;
        }
    }
    return true;
}

// A symbolic link to the image is followed, so the write-back replaces the
// file it names rather than the link; a link whose target does not exist
// yet names the file the first write-back creates. The result is the
// canonical path, so every program locks the same file.
std::string resolve(const std::string& path) {
    std::string at = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        char target[PATH_MAX];
        ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) break;
        target[length] = '\0';
        at = target[0] == '/' ? std::string(target) : folder_of(at) + "/" + target;
    }
    if (at == path) return path;
    char real[PATH_MAX];
    if (realpath(at.c_str(), real) != nullptr) return real;
    if (realpath(folder_of(at).c_str(), real) == nullptr) return at;
    return std::string(real) + at.substr(at.rfind('/'));
}

// Directory slot `slot` of a store whose directory starts at `directory`.
uint32_t slot_address(const unsigned char* image, uint32_t directory, int slot) {
    uint32_t at = directory + static_cast<uint32_t>(slot <= 16 ? 5 * slot : 5 * slot + 1);
    uint32_t w = static_cast<uint32_t>(image[at] | (image[at + 1] << 8));
    return image[at + 2] * 4096u + w;
}

void set_slot(uint32_t directory, int slot, uint32_t address) {
    uint32_t at = directory + static_cast<uint32_t>(slot <= 16 ? 5 * slot : 5 * slot + 1);
    ram_set_word(at, static_cast<uint16_t>(address & 0xFFFF));
    ram_set_byte(at + 2, static_cast<uint8_t>((address >> 16) << 4));
}

bool read_all(int fd, uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads the image file into `buffer`; 1 when read, 0 when missing, -1 when
// it cannot be used (reason in *error).
int read_image(const std::string& path, std::vector<uint8_t>* buffer, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return 0;
    if (fd < 0) {
        set_error(error, path + ": cannot read: " + errno_text());
        return -1;
    }
    struct stat info;
    int result = -1;
    if (fstat(fd, &info) != 0) {
        set_error(error, path + ": cannot read: " + errno_text());
    } else if (!S_ISREG(info.st_mode)) {
        set_error(error, path + ": not a RAM image: not a regular file");
    } else if (static_cast<unsigned long long>(info.st_size) != ram_image_bytes) {
        set_error(error, path + ": not a RAM image: " + std::to_string(info.st_size) +
                             " bytes, expected " + std::to_string(ram_image_bytes));
    } else {
        buffer->resize(ram_image_bytes);
        if (read_all(fd, buffer->data(), ram_image_bytes)) {
            result = 1;
        } else {
            set_error(error, path + ": cannot read the whole image");
        }
    }
    close(fd);
    return result;
}

bool sync_folder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool done = fsync(fd) == 0;
    close(fd);
    return done;
}

// Mode for the new image: the old file's, or what the umask allows.
mode_t image_mode(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file-size limit (ulimit -f) must make the write fail (EFBIG), not kill
// the program with SIGXFSZ before it can remove the temporary file and say
// why; the signal is ignored while the image is written.
struct FileSizeSignalIgnored {
    struct sigaction saved = {};
    FileSizeSignalIgnored() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
};

bool write_temp(const std::string& temp, mode_t mode, std::string* error) {
    FileSizeSignalIgnored file_size_signal;
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        set_error(error, temp + ": cannot create: " + errno_text());
        return false;
    }
    bool done =
        write_all(fd, machine_ram, ram_image_bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (!done) set_error(error, temp + ": cannot write: " + errno_text());
    if (close(fd) != 0 && done) {
        set_error(error, temp + ": cannot write: " + errno_text());
        done = false;
    }
    if (!done) unlink(temp.c_str());
    return done;
}

}  // namespace

std::string ram_image_path() {
    std::string ram = env_value("VUK_RAM");
    if (!ram.empty()) return ram;
    std::string data = env_value("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/') return data + "/vuk/ram.img";
    std::string home = env_value("HOME");
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid())) {
            if (user->pw_dir != nullptr) home = user->pw_dir;
        }
    }
    if (home.empty()) return std::string();
    return home + "/.local/share/vuk/ram.img";
}

bool ram_image_lock(std::string* error) {
    if (state.lock_fd >= 0) return true;
    std::string path = ram_image_path();
    if (path.empty()) {
        set_error(error, "no home folder for the RAM image (set VUK_RAM)");
        return false;
    }
    if (!make_folders(folder_of(path), error)) return false;
    path = resolve(path);
    std::string lock_path = path + ".lock";
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        set_error(error, lock_path + ": cannot open the lock: " + errno_text());
        return false;
    }
    int locked;
    do {
        locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        set_error(error, lock_path + ": cannot lock: " + errno_text());
        close(fd);
        return false;
    }
    state.path = path;
    state.lock_fd = fd;
    // Only a holder of the lock writes the temporary file, so one found now
    // is left over from a write-back that was killed.
    unlink((path + ".tmp").c_str());
    return true;
}

bool ram_image_load(std::string* error) {
    state.writable = false;
    if (!ram_image_lock(error)) return false;
    std::vector<uint8_t> buffer;
    int found = read_image(state.path, &buffer, error);
    if (found < 0) {
        ram_image_unlock();
        return false;
    }
    if (found == 0) {
        ram_image_format();
        return true;
    }
    std::string reason;
    if (!ram_image_valid(buffer.data(), &reason)) {
        set_error(error, state.path + ": " + reason);
        ram_image_unlock();
        return false;
    }
    std::memcpy(machine_ram, buffer.data(), ram_image_bytes);
    zone_store_reset();
    state.writable = true;
    return true;
}

bool ram_image_save(std::string* error) {
    if (!state.writable) {
        set_error(error, "no RAM image loaded to write back");
        return false;
    }
    if (!ram_image_lock(error)) return false;
    std::string temp = state.path + ".tmp";
    if (!write_temp(temp, image_mode(state.path), error)) return false;
    if (rename(temp.c_str(), state.path.c_str()) != 0) {
        set_error(error, state.path + ": cannot replace: " + errno_text());
        unlink(temp.c_str());
        return false;
    }
    if (!sync_folder(folder_of(state.path))) {
        set_error(error, folder_of(state.path) + ": cannot flush the folder: " + errno_text());
        return false;
    }
    return true;
}

bool ram_image_save() {
    return ram_image_save(nullptr);
}

void ram_image_unlock() {
    state.writable = false;
    if (state.lock_fd < 0) return;
    flock(state.lock_fd, LOCK_UN);
    close(state.lock_fd);
    state.lock_fd = -1;
}

bool ram_image_valid(const unsigned char* image, std::string* error) {
    uint32_t paragraph =
        static_cast<uint32_t>(image[ram_directory_word] | (image[ram_directory_word + 1] << 8));
    uint32_t directory = (paragraph + zone_directory_paragraph_offset) * 16;
    if (directory + directory_bytes > ram_image_bytes) {
        set_error(error, "not a RAM image: the zone directory at " + hex(directory) +
                             " lies outside the image");
        return false;
    }
    for (int slot = 1; slot <= slot_limit; ++slot) {
        if (slot == slot_copy) continue;
        uint32_t address = slot_address(image, directory, slot);
        if (address >= ram_image_bytes) {
            set_error(error, "not a RAM image: directory slot " + std::to_string(slot) + " holds " +
                                 hex(address) + ", outside the image");
            return false;
        }
    }
    uint32_t last = slot_address(image, directory, slot_last_in_use);
    uint32_t limit = slot_address(image, directory, slot_limit);
    if (last > limit) {
        set_error(error, "not a RAM image: the last byte in use " + hex(last) +
                             " is above the limit " + hex(limit));
        return false;
    }
    // The zone area, from the first type's start up to the limit, is what a
    // change moves and zeroes: a directory (or the word that places it)
    // there would be overwritten by the first change.
    uint32_t area = limit;
    for (int slot = 1; slot <= 16; ++slot) {
        uint32_t start = slot_address(image, directory, slot);
        if (start < area) area = start;
    }
    auto overlaps = [&](uint32_t at, uint32_t bytes) { return at <= limit && at + bytes > area; };
    std::string inside;
    if (overlaps(directory, directory_bytes)) {
        inside = "the zone directory at " + hex(directory);
    } else if (overlaps(ram_directory_word, 2)) {
        inside = "the directory word at " + hex(ram_directory_word);
    }
    if (!inside.empty()) {
        set_error(error, "not a RAM image: " + inside + " lies inside the zone area " + hex(area) +
                             " - " + hex(limit));
        return false;
    }
    return true;
}

void ram_image_format() {
    std::memset(machine_ram, 0, sizeof machine_ram);
    ram_set_word(ram_directory_word, ram_image_fresh_paragraph);
    uint32_t directory = ram_image_fresh_directory;
    for (int type = 1; type <= 16; ++type) set_slot(directory, type, ram_image_fresh_area_start);
    set_slot(directory, slot_last_in_use, ram_image_fresh_area_start - 1);
    set_slot(directory, slot_copy, ram_image_fresh_area_start);
    set_slot(directory, slot_limit, ram_image_fresh_limit);
    zone_store_reset();
    state.writable = true;
}
