#include "host/image/ram_image.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/image/image_users.h"
#include "host/image/private/image_layout.h"
#include "platform/machine.h"
#include "platform/zone.h"

static_assert(ram_image_bytes == ram_bytes, "the image is the whole machine RAM");
static_assert((ram_image_fresh_paragraph + zone_directory_paragraph_offset) * 16 ==
              ram_image_fresh_directory);
static_assert(ram_image_fresh_directory + 101 <= ram_image_fresh_area_start);
static_assert(ram_image_fresh_limit - ram_image_fresh_area_start >= 128 * 1024);
static_assert(ram_image_fresh_limit + 2 < ram_image_bytes, "room for the final zero size word");

namespace {

using namespace image_layout;

// Pieces of the image compared or merged at a time.
constexpr size_t chunk_bytes = 16384;
static_assert(ram_image_bytes % chunk_bytes == 0);

// A writer that finds the lock held polls a moment before it says anything
// or gives up: a `vuk` command holds it for milliseconds (up to a second
// on a slow disk), a program that shares the image for as long as it saves.
// A program that runs holds it for good, and 0.2 s still reads as at once.
constexpr int quiet_polls_for_tool = 100;
constexpr int quiet_polls_for_program = 20;
constexpr long quiet_poll_ns = 10 * 1000 * 1000;

void print_notice(const std::string& line) {
    std::fprintf(stderr, "vuk: %s\n", line.c_str());
    std::fflush(stderr);
}

struct ImageState {
    std::string path;       // the image file, symbolic links resolved
    int lock_fd = -1;       // the lock file, open while the image is held or shared
    bool locked = false;    // the flock is held
    bool shared = false;    // given back by ram_image_release, to be taken again
    bool writable = false;  // machine_ram holds a store that may be written back
    // The image file itself, flocked while the lock is held (-1: no file, or
    // a file system without flock). A newcomer that finds the lock file free
    // because someone removed it still finds this one held.
    int image_lock_fd = -1;
    // The image file machine_ram was last read from or written to, kept open
    // so that its bytes stay readable (and its inode number unique) whatever
    // replaces it; -1 for a fresh store that has no file yet.
    int base_fd = -1;
    // The base's bytes as they were read or written. Whether the program
    // changed anything is told by these, not by the file: a foreign tool
    // that writes the same file in place (a backup copied back) changes what
    // base_fd reads, and neither the inode nor the size nor the modification
    // time need tell (a write within the file system's time resolution, or a
    // tool that restores the time). Empty without a file.
    std::vector<uint8_t> base_bytes;
    bool wait = true;
    void (*notice)(const std::string& line) = print_notice;
    bool (*keep_waiting)() = nullptr;
    RamImageFailure failure = RAM_IMAGE_NOT_VALID;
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

bool fail(std::string* error, RamImageFailure failure, const std::string& text) {
    set_error(error, text);
    state.failure = failure;
    return false;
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

bool read_at(int fd, uint8_t* out, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, out + done, count - done, offset + static_cast<off_t>(done));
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

// Opens the image file and checks it before anything is read into RAM: a
// regular file of the right size whose directory word and directory pass.
// 1 with *fd open, 0 when missing, -1 when it cannot be used (reason in
// *error, which names the file).
int open_image(const std::string& path, int* fd_out, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return 0;
    if (fd < 0) {
        set_error(error, path + ": cannot read: " + errno_text());
        return -1;
    }
    struct stat info;
    std::string reason;
    uint8_t word[2];
    ImageHead head;
    if (fstat(fd, &info) != 0) {
        reason = "cannot read: " + errno_text();
    } else if (!S_ISREG(info.st_mode)) {
        reason = "not a RAM image: not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) != ram_image_bytes) {
        reason = "not a RAM image: " + std::to_string(info.st_size) + " bytes, expected " +
                 std::to_string(ram_image_bytes);
    } else if (!read_at(fd, word, 2, ram_directory_word)) {
        reason = "cannot read the whole image";
    } else {
        head.directory = directory_of(static_cast<uint16_t>(word[0] | (word[1] << 8)));
        if (head.directory + directory_bytes <= ram_image_bytes &&
            !read_at(fd, head.slots, directory_bytes, head.directory)) {
            reason = "cannot read the whole image";
        } else {
            head_valid(head, &reason);
        }
    }
    if (!reason.empty()) {
        set_error(error, path + ": " + reason);
        close(fd);
        return -1;
    }
    *fd_out = fd;
    return 1;
}

void forget_base() {
    if (state.base_fd >= 0) close(state.base_fd);
    state.base_fd = -1;
    state.base_bytes.clear();
    state.base_bytes.shrink_to_fit();
}

// `fd`, the image file that holds `bytes` (ram_image_bytes of them), becomes
// the base.
void set_base(int fd, const uint8_t* bytes) {
    forget_base();
    state.base_fd = fd;
    state.base_bytes.assign(bytes, bytes + ram_image_bytes);
}

// The base's bytes at `at` (a chunk): the copy, or those of a fresh store
// (in *scratch) when there is no file.
const uint8_t* base_chunk(uint32_t at, uint8_t* scratch) {
    if (!state.base_bytes.empty()) return state.base_bytes.data() + at;
    fresh_bytes(at, scratch, chunk_bytes);
    return scratch;
}

// Reads a checked image straight into machine_ram and keeps it as the base.
bool take_image(int fd, std::string* error) {
    if (!read_at(fd, machine_ram, ram_image_bytes, 0)) {
        set_error(error, state.path + ": cannot read the whole image");
        close(fd);
        return false;
    }
    set_base(fd, machine_ram);
    zone_store_reset();
    return true;
}

// Whether the file at the image's path no longer holds the base: replaced
// by a rename (another file; the base stays open, so its inode number is
// not given to a new one), or written in place by a foreign tool (the same
// file with other bytes, or cut short). Reading 1 MiB to compare costs
// little next to the key waits it comes after.
bool replaced_since() {
    struct stat now;
    if (stat(state.path.c_str(), &now) != 0) return false;  // gone: ours stays
    if (state.base_fd < 0) return true;
    struct stat base;
    if (fstat(state.base_fd, &base) != 0) return true;
    if (now.st_dev != base.st_dev || now.st_ino != base.st_ino) return true;
    uint8_t chunk[chunk_bytes];
    for (uint32_t at = 0; at < ram_image_bytes; at += chunk_bytes) {
        if (!read_at(state.base_fd, chunk, chunk_bytes, at)) return true;
        if (std::memcmp(chunk, state.base_bytes.data() + at, chunk_bytes) != 0) return true;
    }
    return false;
}

// The system data area (0x40:0x00 to 0x40:0xFF): the bytes programs change
// beside the store (contrast, keyboard buffer), all but the directory word.
constexpr uint32_t system_area_start = 0x400;
constexpr uint32_t system_area_end = 0x500;
static_assert(ram_directory_word >= system_area_start && ram_directory_word + 2 <= system_area_end);

bool outside_store(uint32_t at) {
    return at >= system_area_start && at < system_area_end && at != ram_directory_word &&
           at != ram_directory_word + 1;
}

// Whether there is nothing to write: machine_ram holds the bytes last read
// from or written to the image file (with `store_only`, the bytes of the
// system data area may differ) and a file is still there. What the file
// holds now is not asked: a file written in place by a foreign tool
// meanwhile (a backup copied back) is not written over by a program that
// changed nothing, and a program that shares the image takes it in at its
// next take.
bool unchanged_since_base(bool store_only) {
    // A file removed or moved away meanwhile holds nothing: ours is written
    // again rather than lost with it.
    struct stat now;
    if (state.base_fd >= 0 && stat(state.path.c_str(), &now) != 0) return false;
    // Without a file a fresh store is written at the first save, and given
    // back untouched without one.
    if (state.base_fd < 0 && !store_only) return false;
    uint8_t scratch[chunk_bytes];
    for (uint32_t at = 0; at < ram_image_bytes; at += chunk_bytes) {
        const uint8_t* chunk = base_chunk(at, scratch);
        if (std::memcmp(chunk, machine_ram + at, chunk_bytes) == 0) continue;
        if (!store_only) return false;
        for (uint32_t i = 0; i < chunk_bytes; ++i) {
            if (chunk[i] != machine_ram[at + i] && !outside_store(at + i)) return false;
        }
    }
    return true;
}

// Takes the image another program wrote (open on `fd`, checked) into
// machine_ram: a byte this program changed since the base keeps its value,
// every other byte takes the new one. While the lock was given back the
// program changed nothing in the zone store, so the store comes whole from
// the new image; should the kept bytes still make an invalid store, the
// new image is taken as it is. The same holds for an image written in place
// (the same file): the base's bytes are this program's own copy.
bool merge_image(int fd, std::string* error) {
    std::vector<uint8_t> theirs(ram_image_bytes);
    if (!read_at(fd, theirs.data(), ram_image_bytes, 0)) {
        close(fd);
        state.writable = false;
        set_error(error, state.path + ": cannot read the whole image");
        return false;
    }
    uint8_t scratch[chunk_bytes];
    for (uint32_t at = 0; at < ram_image_bytes; at += chunk_bytes) {
        const uint8_t* base = base_chunk(at, scratch);
        uint8_t* ours = machine_ram + at;
        for (size_t i = 0; i < chunk_bytes; ++i) {
            if (ours[i] == base[i]) ours[i] = theirs[at + i];
        }
    }
    if (!ram_image_valid(machine_ram, nullptr)) return take_image(fd, error);
    set_base(fd, theirs.data());
    zone_store_reset();
    return true;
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

// Writes machine_ram to the temporary file and flushes it to disk; the open
// descriptor in *fd_out (it becomes the base once renamed).
bool write_temp(const std::string& temp, mode_t mode, int* fd_out, std::string* error) {
    FileSizeSignalIgnored file_size_signal;
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        set_error(error, temp + ": cannot create: " + errno_text());
        return false;
    }
    // One fsync, of the file's bytes, before the rename: a crash after the
    // rename then finds the new bytes under the name. The folder itself is
    // not flushed: a rename is atomic in the file system's journal, so after
    // a crash the name holds the old file or the new one, never a mix; a
    // folder flush would only make the new one certain to survive a power
    // cut, which the promise does not ask for.
    bool done =
        write_all(fd, machine_ram, ram_image_bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (!done) {
        set_error(error, temp + ": cannot write: " + errno_text());
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    *fd_out = fd;
    return true;
}

void pause_quietly() {
    timespec pause = {0, quiet_poll_ns};
    nanosleep(&pause, nullptr);
}

// Takes the flock on `fd` (the lock file, or the image file itself). When
// it stays held beyond the quiet moment, the holder is named on standard
// error with how to give up; without waiting allowed the call gives up
// instead. 1 locked; 0 given up (the failure set); -1 flock failed (errno).
int flock_waiting(int fd, std::string* error) {
    for (int poll = 0;; ++poll) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno != EWOULDBLOCK && errno != EINTR) return -1;
        std::vector<ImageUser> users = image_users_read(state.lock_fd);
        const ImageUser* holder = image_users_holder(users);
        bool program = holder != nullptr && holder->name != "vuk";
        if (poll >= (program ? quiet_polls_for_program : quiet_polls_for_tool)) break;
        if (state.keep_waiting != nullptr && !state.keep_waiting()) break;
        pause_quietly();
    }
    std::vector<ImageUser> users = image_users_read(state.lock_fd);
    const ImageUser* holder = image_users_holder(users);
    std::string who = holder != nullptr ? image_user_text(*holder) : "another program";
    if (state.keep_waiting != nullptr && !state.keep_waiting()) {
        fail(error, RAM_IMAGE_BUSY, state.path + ": gave up waiting for " + who);
        return 0;
    }
    if (!state.wait) {
        fail(error, RAM_IMAGE_BUSY,
             state.path + ": in use by " + who + "; not waiting (--no-wait)");
        return 0;
    }
    state.notice("waiting for " + who + ", which has the image open (Ctrl+C to give up)");
    if (state.keep_waiting == nullptr) {
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        return locked == 0 ? 1 : -1;
    }
    // A program polls, so that it can still hear that it is to end.
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno != EWOULDBLOCK && errno != EINTR) return -1;
        if (!state.keep_waiting()) {
            fail(error, RAM_IMAGE_BUSY, state.path + ": gave up waiting for " + who);
            return 0;
        }
        pause_quietly();
    }
}

// Whether `fd` is the file at `path` now (not removed, not replaced).
bool names(int fd, const std::string& path) {
    struct stat open_file, named;
    return fstat(fd, &open_file) == 0 && lstat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// A lock taken on a file that is no longer at its name keeps nobody out, so
// a lock is taken again on the file found there; a name that keeps changing
// under every try (something removing it in a loop) ends the tries.
constexpr int lock_tries = 100;

int open_lock_file(const std::string& lock_path) {
    // Not through a link: the lock file is written (the lines of who has the
    // image), and its name is known to anyone who can write in the folder.
    return open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
}

// The flock on the lock file open on state.lock_fd, once that is the file
// at the lock file's name.
bool lock_the_lock_file(std::string* error) {
    std::string lock_path = state.path + ".lock";
    for (int tries = 0; tries < lock_tries; ++tries) {
        int locked = flock_waiting(state.lock_fd, error);
        if (locked == 0) return false;
        if (locked < 0) {
            return fail(error, RAM_IMAGE_NO_LOCK, lock_path + ": cannot lock: " + errno_text());
        }
        if (names(state.lock_fd, lock_path)) return true;
        // Removed (or replaced) since it was opened: another program that
        // comes now opens the file at the name, so that is the one to lock.
        flock(state.lock_fd, LOCK_UN);
        int fd = open_lock_file(lock_path);
        if (fd < 0) {
            return fail(error, RAM_IMAGE_NO_LOCK,
                        lock_path + ": cannot make the lock file: " + errno_text());
        }
        close(state.lock_fd);
        state.lock_fd = fd;
    }
    return fail(error, RAM_IMAGE_NO_LOCK,
                lock_path + ": cannot lock: the file keeps being removed");
}

// Unlocked before it is closed: after a write-back the base shares the
// lock's open file, and would keep the lock alive.
void unlock_image_file() {
    if (state.image_lock_fd < 0) return;
    flock(state.image_lock_fd, LOCK_UN);
    close(state.image_lock_fd);
    state.image_lock_fd = -1;
}

// The flock on the image file, with the lock file's held: a program that
// holds the image keeps both, so one that finds the lock file removed (and
// makes and locks a new one) is still kept out until the holder is done.
// Nothing to lock without a file; a file system that has no flock for it
// leaves the lock file's alone, as before.
bool lock_image_file(std::string* error) {
    unlock_image_file();
    for (int tries = 0; tries < lock_tries; ++tries) {
        int fd = open(state.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) return true;  // none (or none to use: the load says why)
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            return true;
        }
        int locked = flock_waiting(fd, error);
        if (locked <= 0) {
            close(fd);
            return locked < 0;
        }
        // The holder replaces the image by a rename, the new file locked
        // before it takes the name: a lock on the file it replaced is stale.
        struct stat named;
        if (stat(state.path.c_str(), &named) != 0 ||
            (named.st_dev == info.st_dev && named.st_ino == info.st_ino)) {
            state.image_lock_fd = fd;
            return true;
        }
        close(fd);
    }
    return fail(error, RAM_IMAGE_NO_LOCK,
                state.path + ": cannot lock: the file keeps being replaced");
}

// The lock: the lock file's flock, then the image file's.
bool acquire(std::string* error) {
    if (!lock_the_lock_file(error)) return false;
    if (lock_image_file(error)) return true;
    flock(state.lock_fd, LOCK_UN);
    return false;
}

// Gives the lock back (both flocks), the lock file kept open.
void give_back() {
    unlock_image_file();
    flock(state.lock_fd, LOCK_UN);
    state.locked = false;
}

// Holds the lock from now on: the lines of who has the image, and the
// temporary file that only a killed holder can have left (with both flocks
// held no live program is writing it).
void now_holding() {
    state.locked = true;
    state.shared = false;
    image_users_enter(state.lock_fd, true);
    unlink((state.path + ".tmp").c_str());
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

RamImageFailure ram_image_failure() {
    return state.failure;
}

void ram_image_set_wait(bool wait) {
    state.wait = wait;
}

void ram_image_set_notice(void (*notice)(const std::string& line)) {
    state.notice = notice != nullptr ? notice : print_notice;
}

void ram_image_set_wait_check(bool (*keep_waiting)()) {
    state.keep_waiting = keep_waiting;
}

bool ram_image_lock(std::string* error) {
    if (state.locked) return true;
    if (state.shared) return ram_image_take(error);
    std::string path = ram_image_path();
    if (path.empty()) {
        return fail(error, RAM_IMAGE_NO_LOCK, "no home folder for the RAM image (set VUK_RAM)");
    }
    if (!make_folders(folder_of(path), error)) {
        state.failure = RAM_IMAGE_NO_LOCK;
        return false;
    }
    path = resolve(path);
    std::string lock_path = path + ".lock";
    int fd = open_lock_file(lock_path);
    if (fd < 0) {
        return fail(error, RAM_IMAGE_NO_LOCK,
                    lock_path + ": cannot make the lock file: " + errno_text());
    }
    state.path = path;
    state.lock_fd = fd;
    if (!acquire(error)) {
        close(state.lock_fd);
        state.lock_fd = -1;
        return false;
    }
    now_holding();
    return true;
}

bool ram_image_load(std::string* error) {
    if (state.shared) {
        if (!ram_image_take(error)) return false;
        state.writable = true;
        return true;
    }
    state.writable = false;
    std::string path = ram_image_path();
    // A file that is not an image is refused before any folder or lock
    // file is made for it.
    int probe = -1;
    if (!path.empty() && open_image(resolve(path), &probe, error) < 0) {
        state.failure = RAM_IMAGE_NOT_VALID;
        return false;
    }
    if (probe >= 0) close(probe);
    if (!ram_image_lock(error)) return false;
    int fd = -1;
    int found = open_image(state.path, &fd, error);
    if (found < 0) {
        ram_image_unlock();
        state.failure = RAM_IMAGE_NOT_VALID;
        return false;
    }
    if (found == 0) {
        forget_base();
        ram_image_format();
        return true;
    }
    if (!take_image(fd, error)) {
        ram_image_unlock();
        state.failure = RAM_IMAGE_NOT_VALID;
        return false;
    }
    state.writable = true;
    return true;
}

bool ram_image_read(std::string* error) {
    std::string path = ram_image_path();
    if (path.empty()) {
        return fail(error, RAM_IMAGE_NOT_VALID, "no home folder for the RAM image (set VUK_RAM)");
    }
    path = resolve(path);
    int fd = -1;
    int found = open_image(path, &fd, error);
    if (found < 0) {
        state.failure = RAM_IMAGE_NOT_VALID;
        return false;
    }
    if (found == 0) {
        ram_image_format();
    } else {
        bool read = read_at(fd, machine_ram, ram_image_bytes, 0);
        close(fd);
        if (!read) return fail(error, RAM_IMAGE_NOT_VALID, path + ": cannot read the whole image");
        zone_store_reset();
    }
    state.writable = false;
    return true;
}

std::string ram_image_users() {
    std::string path = ram_image_path();
    if (path.empty()) return std::string();
    int fd = open((resolve(path) + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    // A `vuk` command has the image for a moment only: not worth a word.
    std::vector<ImageUser> programs;
    for (const ImageUser& user : image_users_read(fd)) {
        if (user.name != "vuk") programs.push_back(user);
    }
    close(fd);
    return image_users_text(programs);
}

bool ram_image_release(std::string* error) {
    if (state.shared) return true;
    if (!state.locked || !state.writable) {
        set_error(error, "no RAM image loaded to share");
        return false;
    }
    // The store must be the file's; the system data area stays this
    // program's own and is kept when the lock is taken again.
    if (!unchanged_since_base(true) && !ram_image_save(error)) return false;
    image_users_enter(state.lock_fd, false);
    give_back();
    state.shared = true;
    return true;
}

bool ram_image_take(std::string* error) {
    if (state.locked) return true;
    if (!state.shared) {
        set_error(error, "no RAM image loaded to take back");
        return false;
    }
    bool saved_wait = state.wait;
    state.wait = true;  // a program keeps its changes: it always waits
    bool got = acquire(error);
    state.wait = saved_wait;
    if (!got) return false;
    now_holding();
    // After a refused take the base is still the last image taken in, so the
    // refused file reads as replaced until a valid image (or none: ours
    // stays) takes its place; from then on the store may be written again.
    state.writable = true;
    if (!replaced_since()) return true;
    int fd = -1;
    int found = open_image(state.path, &fd, error);
    if (found == 0) return true;
    if (found < 0) {
        // Not ours to overwrite, and not a store to go on with; nor a reason
        // to keep the others (a mending vuk init) waiting. Still shared: a
        // later take looks again.
        state.writable = false;
        state.failure = RAM_IMAGE_NOT_VALID;
        image_users_enter(state.lock_fd, false);
        give_back();
        state.shared = true;
        return false;
    }
    return merge_image(fd, error);
}

bool ram_image_save(std::string* error) {
    if (!state.writable && !state.shared) {
        set_error(error, "no RAM image loaded to write back");
        return false;
    }
    if (!ram_image_lock(error)) return false;
    if (!state.writable) {
        set_error(error, "no RAM image loaded to write back");
        return false;
    }
    if (unchanged_since_base(false)) return true;
    std::string temp = state.path + ".tmp";
    int fd = -1;
    if (!write_temp(temp, image_mode(state.path), &fd, error)) return false;
    // The new file is locked before it takes the name, so the image file at
    // the name is locked throughout.
    int new_lock = flock(fd, LOCK_EX | LOCK_NB) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (rename(temp.c_str(), state.path.c_str()) != 0) {
        set_error(error, state.path + ": cannot replace: " + errno_text());
        if (new_lock >= 0) close(new_lock);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    unlock_image_file();
    state.image_lock_fd = new_lock;
    set_base(fd, machine_ram);
    return true;
}

bool ram_image_save() {
    return ram_image_save(nullptr);
}

bool ram_image_holding() {
    return state.locked && state.writable;
}

void ram_image_unlock() {
    state.writable = false;
    forget_base();
    unlock_image_file();
    if (state.lock_fd < 0) return;
    // A program that shared the image takes the lock for a moment to strike
    // its line; if another holds it, the line dies with this process.
    if (state.locked || flock(state.lock_fd, LOCK_EX | LOCK_NB) == 0) {
        image_users_leave(state.lock_fd);
        flock(state.lock_fd, LOCK_UN);
    }
    close(state.lock_fd);
    state.lock_fd = -1;
    state.locked = false;
    state.shared = false;
}

void ram_image_format() {
    std::memset(machine_ram, 0, sizeof machine_ram);
    ram_set_word(ram_directory_word, ram_image_fresh_paragraph);
    std::memcpy(machine_ram + ram_image_fresh_directory, fresh_directory(), directory_bytes);
    zone_store_reset();
    state.writable = true;
}
