// The lines of who has the RAM image open, read back from a lock file that
// anyone may have written.
#include "host/image/image_users.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace {

// The users image_users_read finds in a lock file holding `text`.
std::vector<ImageUser> users_in(const std::string& text) {
    TempDir dir;
    write_file(dir.file("ram.img.lock"), text);
    int fd = open(dir.file("ram.img.lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::vector<ImageUser> users = image_users_read(fd);
    close(fd);
    return users;
}

TEST(ImageUsers, AProcessNumberOutOfRangeIsNoUser) {
    // Cut to a pid_t these would name process 1 (alive, and with no
    // /proc/PID of their own to tell otherwise) or a negative number.
    for (const char* number :
         {"4294967297", "2147483648", "9223372036854775807", "99999999999999999999", "-1"}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(users_in(std::string(number) + " vukrun holds\n").size(), 0u);
    }
}

}  // namespace
