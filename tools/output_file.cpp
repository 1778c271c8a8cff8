#include "tools/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int max_links = 40;

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a chain of symbolic links ends at: the file a write through
// them reaches (a dangling link names the file to make). *open_file tells
// that the chain passed through /proc (/dev/stdout, /dev/fd/N): such a
// link stands for a file already open, not for a name to replace.
std::string link_target(const std::string& path, bool* open_file) {
    std::string at = path;
    *open_file = false;
    for (int depth = 0; depth < max_links; ++depth) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        if (at.rfind("/proc/", 0) == 0) *open_file = true;
        char target[PATH_MAX];
        ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) break;
        target[length] = '\0';
        at = target[0] == '/' ? std::string(target) : folder_of(at) + "/" + target;
    }
    return at;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes into what is at `path` without replacing it; the reason in errno.
bool write_in_place(const std::string& path, int flags, const std::string& data) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) return false;
    bool ok = write_all(fd, data);
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

// Root writing another user's file keeps it theirs; anyone else cannot, and
// the file becomes the writer's as a new one would.
bool keep_owner(int fd, const struct stat& info) {
    return fchown(fd, info.st_uid, info.st_gid) == 0;
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool output_file_write(const std::string& path, const std::string& data, std::string* error) {
    struct stat info;
    bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        // A loop of links, a folder that cannot be searched.
        *error = std::strerror(errno);
        return false;
    }
    bool open_file = false;
    std::string at = link_target(path, &open_file);
    if (exists && (!S_ISREG(info.st_mode) || open_file)) {
        // A device, a FIFO, a terminal (or a folder, which open refuses);
        // a file the caller has open, truncated as `>` would.
        if (write_in_place(path, S_ISREG(info.st_mode) ? O_TRUNC : 0, data)) return true;
        *error = std::strerror(errno);
        return false;
    }
    // Hidden, and short enough for any name the folder takes.
    std::string temp = folder_of(at) + "/." + base_of(at).substr(0, 200) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // A file the user may write in a folder they may not: written in
        // place, as before there were temporary files.
        if (exists && (errno == EACCES || errno == EPERM) && write_in_place(at, O_TRUNC, data)) {
            return true;
        }
        *error = std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, data);
    if (ok && exists && info.st_uid != geteuid()) keep_owner(fd, info);
    ok = ok && fchmod(fd, exists ? info.st_mode & 0777 : new_file_mode()) == 0 && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), at.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        *error = std::strerror(saved);
    }
    return ok;
}
