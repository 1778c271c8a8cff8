#include "host/image/image_users.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace {

constexpr size_t table_max_bytes = 4096;

std::string command_name(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// A recorded process that still runs the program it recorded. The comm name
// is cut to 15 bytes by the kernel, so only that much is compared.
bool alive(const ImageUser& user) {
    if (user.pid <= 0) return false;
    if (kill(static_cast<pid_t>(user.pid), 0) != 0 && errno != EPERM) return false;
    std::string running = command_name(user.pid);
    if (running.empty()) return true;  // no /proc: trust the pid
    return running == user.name.substr(0, 15);
}

// Every well-formed line, dead or alive; a line torn by a concurrent write
// is left out.
std::vector<ImageUser> parse(const std::string& text) {
    std::vector<ImageUser> users;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t first = line.find(' ');
        size_t last = line.rfind(' ');
        if (first == std::string::npos || last == first) continue;
        char* stop = nullptr;
        errno = 0;
        long pid = std::strtol(line.c_str(), &stop, 10);
        // A process number a pid_t holds, or the line is not one of ours (a
        // larger one would name another process once cut to a pid_t).
        if (stop != line.c_str() + first || errno != 0 || pid <= 0 ||
            pid > std::numeric_limits<pid_t>::max()) {
            continue;
        }
        std::string state = line.substr(last + 1);
        if (state != "holds" && state != "open") continue;
        ImageUser user;
        user.pid = pid;
        user.name = line.substr(first + 1, last - first - 1);
        user.holds = state == "holds";
        // The name reaches the terminal in messages: printable bytes only.
        bool printable = !user.name.empty();
        for (char c : user.name) printable = printable && c > 32 && c < 127;
        if (!printable) continue;
        users.push_back(user);
    }
    return users;
}

std::string read_text(int fd) {
    char buffer[table_max_bytes];
    ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void write_users(int fd, const std::vector<ImageUser>& users) {
    std::string text;
    for (const ImageUser& user : users) {
        std::string line = std::to_string(user.pid) + " " + user.name + " " +
                           (user.holds ? "holds" : "open") + "\n";
        if (text.size() + line.size() > table_max_bytes) break;
        text += line;
    }
    // The lines are a courtesy for messages: a failed write loses nothing.
    if (pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
        if (ftruncate(fd, static_cast<off_t>(text.size())) != 0) return;
    }
}

// The live lines of other processes.
std::vector<ImageUser> others(int fd) {
    std::vector<ImageUser> users;
    for (const ImageUser& user : parse(read_text(fd))) {
        if (user.pid == static_cast<long>(getpid()) || !alive(user)) continue;
        // A read between a write and its truncation may see a line twice.
        bool seen = false;
        for (const ImageUser& other : users) seen = seen || other.pid == user.pid;
        if (!seen) users.push_back(user);
    }
    return users;
}

}  // namespace

const std::string& image_users_self_name() {
    static const std::string name = [] {
        std::string own = command_name(static_cast<long>(getpid()));
        // Spaces would break the line format, other bytes the messages.
        for (char& c : own) {
            if (c <= 32 || c >= 127) c = '_';
        }
        return own.empty() ? std::string("vuk") : own;
    }();
    return name;
}

std::vector<ImageUser> image_users_read(int fd) {
    return others(fd);
}

const ImageUser* image_users_holder(const std::vector<ImageUser>& users) {
    for (const ImageUser& user : users) {
        if (user.holds) return &user;
    }
    return nullptr;
}

void image_users_enter(int fd, bool holds) {
    std::vector<ImageUser> users = others(fd);
    ImageUser self;
    self.pid = static_cast<long>(getpid());
    self.name = image_users_self_name();
    self.holds = holds;
    // The holder first, so that a reader finds it at once.
    users.insert(holds ? users.begin() : users.end(), self);
    write_users(fd, users);
}

void image_users_leave(int fd) {
    write_users(fd, others(fd));
}
