/*
 * Reads a file into a string block by block; a system error, a folder or an excess over the limit
 * comes back as a reason text, and an empty text means success.
 */
#include "host/input/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string input_file_read(const std::string& path, size_t max_bytes, const char* what_limit,
                            std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        // Opening a folder read-only succeeds, so it is refused here before any read.
        reason = std::strerror(EISDIR);
    }
    char buffer[16384];
    while (reason.empty()) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) reason = std::strerror(errno);
        if (n <= 0) break;
        // Checked before the append: with a limit of 10, ten bytes pass and eleven fail.
        if (text->size() + static_cast<size_t>(n) > max_bytes) {
            reason = "larger than " + std::to_string(max_bytes) + " bytes" + what_limit;
            break;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reason;
}
