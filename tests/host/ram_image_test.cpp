// The RAM image file: where it lives, the fresh store, what is refused (and
// left untouched), the write-back and the lock.
#include "host/image/ram_image.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/zone.h"
#include "tests/support/run.h"

namespace {

// Saves the variables the path rule reads and puts them back afterwards.
struct EnvGuard {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    EnvGuard() {
        for (const char* name : {"VUK_RAM", "XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
};

void set_or_unset(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Byte offset of directory slot `slot` in a fresh store.
uint32_t fresh_slot(int slot) {
    return ram_image_fresh_directory + static_cast<uint32_t>(slot <= 16 ? 5 * slot : 5 * slot + 1);
}

void put_slot(std::vector<uint8_t>& image, uint32_t directory, int slot, uint32_t address) {
    uint32_t at = directory + static_cast<uint32_t>(slot <= 16 ? 5 * slot : 5 * slot + 1);
    image[at] = static_cast<uint8_t>(address);
    image[at + 1] = static_cast<uint8_t>(address >> 8);
    image[at + 2] = static_cast<uint8_t>((address >> 16) << 4);
}

// Slot words as they are, for addresses no normalised form can hold.
void put_slot_raw(std::vector<uint8_t>& image, int slot, uint16_t w, uint8_t b) {
    uint32_t at = fresh_slot(slot);
    image[at] = static_cast<uint8_t>(w);
    image[at + 1] = static_cast<uint8_t>(w >> 8);
    image[at + 2] = b;
}

std::vector<uint8_t> fresh_image() {
    ram_image_format();
    return std::vector<uint8_t>(machine_ram, machine_ram + ram_bytes);
}

std::string as_text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Whether another open file description could take the lock right now.
bool lock_free(const std::string& lock_path) {
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool got = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return got;
}

struct RamImageTest : testing::Test {
    EnvGuard env;
    TempDir dir;
    std::string image = dir.file("ram.img");
    void SetUp() override { setenv("VUK_RAM", image.c_str(), 1); }
    void TearDown() override { ram_image_unlock(); }
};

TEST(RamImagePath, FollowsTheVariablesInOrder) {
    EnvGuard env;
    struct Case {
        const char* vuk_ram;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/my.img", "/data", "/home/u", "/x/my.img"},
        {nullptr, "/data", "/home/u", "/data/vuk/ram.img"},
        {"", "/data", "/home/u", "/data/vuk/ram.img"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/vuk/ram.img"},
        {nullptr, "", "/home/u", "/home/u/.local/share/vuk/ram.img"},
        {nullptr, "relative/data", "/home/u", "/home/u/.local/share/vuk/ram.img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        set_or_unset("VUK_RAM", c.vuk_ram);
        set_or_unset("XDG_DATA_HOME", c.xdg);
        set_or_unset("HOME", c.home);
        EXPECT_EQ(ram_image_path(), c.expected);
    }
}

TEST_F(RamImageTest, MissingFileBecomesAnEmptyStoreInANewFolder) {
    std::string nested = dir.file("a/b/ram.img");
    setenv("VUK_RAM", nested.c_str(), 1);
    std::memset(machine_ram, 0x5A, sizeof machine_ram);
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    EXPECT_TRUE(file_exists(dir.file("a/b")));
    EXPECT_TRUE(ram_image_valid(machine_ram, &error)) << error;

    // Nothing but P and the directory is set: low memory, the model byte and
    // the whole zone area are zero.
    EXPECT_EQ(ram_word(ram_directory_word), ram_image_fresh_paragraph);
    for (uint32_t at = 0; at < ram_bytes; ++at) {
        if (at == ram_directory_word || at == ram_directory_word + 1) continue;
        if (at >= ram_image_fresh_directory && at < ram_image_fresh_directory + 101) continue;
        ASSERT_EQ(machine_ram[at], 0) << "byte " << at;
    }
    ZoneDesc desc;
    for (uint16_t type = 1; type <= 16; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(zone_first(&desc, type), -1);
        EXPECT_EQ(far_to_linear(zone_type_start(type)), ram_image_fresh_area_start);
    }
    EXPECT_GE(zone_free_bytes(), 128 * 1024);

    // The whole free room can be taken, in zones of at most 65,535 bytes, up
    // to the limit and not a byte further.
    int32_t free_bytes = zone_free_bytes();
    char name[2] = {'A', 0};
    while (free_bytes > 0) {
        int32_t size = free_bytes <= 65535 ? free_bytes : std::min(65535, free_bytes - 24);
        ASSERT_GE(size, zone_overhead_type1);
        ASSERT_EQ(zone_change(1, name, static_cast<uint16_t>(size), ZONE_CREATE), 0) << name;
        free_bytes -= size;
        ++name[0];
    }
    EXPECT_EQ(zone_free_bytes(), 0);
    EXPECT_EQ(zone_change(1, "LAST", zone_overhead_type1, ZONE_CREATE), -2);
    EXPECT_TRUE(ram_image_valid(machine_ram, &error)) << error;
}

TEST_F(RamImageTest, SaveWritesTheStoreAndLoadReadsItBack) {
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    EXPECT_FALSE(file_exists(image)) << "a store is written only by a save";
    ASSERT_EQ(zone_change(1, "HELLO", 24 + 5, ZONE_CREATE), 0);
    ZoneDesc desc;
    ASSERT_GE(zone_find(1, "HELLO", &desc), 0);
    zone_write(&desc, reinterpret_cast<const uint8_t*>("VUK:x"), 0, 5);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    EXPECT_EQ(read_file(image), std::string(reinterpret_cast<char*>(machine_ram), ram_bytes));

    // A second save keeps the file's mode; a temporary file left by a killed
    // write-back goes at the next load.
    ASSERT_EQ(chmod(image.c_str(), 0640), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    struct stat info;
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ram_image_unlock();
    write_file(image + ".tmp", "left over");

    std::memset(machine_ram, 0, sizeof machine_ram);
    ASSERT_TRUE(ram_image_load(&error)) << error;
    EXPECT_FALSE(file_exists(image + ".tmp"));
    ASSERT_EQ(zone_find(1, "HELLO", &desc), 24 + 5);
    EXPECT_EQ(std::memcmp(zone_data(desc), "VUK:x", 5), 0);

    // Loading again while the lock is held reuses it (a failed exec reloads).
    ASSERT_TRUE(ram_image_load(&error)) << error;
    EXPECT_EQ(zone_find(1, "HELLO", &desc), 24 + 5);
}

TEST_F(RamImageTest, SaveThroughASymbolicLinkReplacesTheTarget) {
    std::string target = dir.file("real.img");
    ASSERT_EQ(symlink(target.c_str(), image.c_str()), 0);
    write_file(target, as_text(fresh_image()));
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_EQ(zone_change(1, "A", 30, ZONE_CREATE), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    struct stat info;
    ASSERT_EQ(lstat(image.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(target), std::string(reinterpret_cast<char*>(machine_ram), ram_bytes));
}

TEST_F(RamImageTest, SaveThroughADanglingLinkCreatesItsTarget) {
    // Relative, through a second link and a "..": the target is made where
    // the chain ends, and both links stay links.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("sub/../middle", image.c_str()), 0);
    ASSERT_EQ(symlink("sub/new.img", dir.file("middle").c_str()), 0);
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_EQ(zone_change(1, "A", 30, ZONE_CREATE), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    struct stat info;
    ASSERT_EQ(lstat(image.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(dir.file("middle").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(dir.file("sub/new.img")),
              std::string(reinterpret_cast<char*>(machine_ram), ram_bytes));
    EXPECT_FALSE(file_exists(dir.file("sub/new.img.tmp")));
    EXPECT_FALSE(file_exists(image + ".tmp"));
}

TEST_F(RamImageTest, BadImagesAreRefusedAndNeverWritten) {
    const std::vector<uint8_t> good = fresh_image();
    struct Case {
        const char* what;
        std::function<std::string()> make;
        const char* reason;
    };
    auto mutated = [&](std::function<void(std::vector<uint8_t>&)> change) {
        return [=] {
            std::vector<uint8_t> bytes = good;
            change(bytes);
            return as_text(bytes);
        };
    };
    const Case cases[] = {
        {"empty file", [] { return std::string(); }, "0 bytes, expected 1048576"},
        {"short", [&] { return as_text(good).substr(0, ram_bytes - 1); }, "1048575 bytes"},
        {"long", [&] { return as_text(good) + "x"; }, "1048577 bytes"},
        {"directory past the end", mutated([](auto& b) { b[0x4E0] = 0xFF, b[0x4E1] = 0xFF; }),
         "zone directory"},
        // Directory at 0xFFFF0: it starts inside the image but runs past it.
        {"directory straddles the end", mutated([](auto& b) { b[0x4E0] = 0x2D, b[0x4E1] = 0xFE; }),
         "zone directory"},
        {"slot 5 outside", mutated([](auto& b) { put_slot_raw(b, 5, 0xFFFF, 0xFF); }), "slot 5"},
        // 0xFF * 4096 + 0x1000: the first address past the image.
        {"slot 17 outside", mutated([](auto& b) { put_slot_raw(b, 17, 0x1000, 0xFF); }), "slot 17"},
        {"limit outside", mutated([](auto& b) { put_slot_raw(b, 19, 0x1000, 0xFF); }), "slot 19"},
        {"last byte in use above the limit", mutated([&](auto& b) {
             put_slot(b, ram_image_fresh_directory, 17, ram_image_fresh_limit + 1);
         }),
         "above the limit"},
        // A change moves and zeroes the zone area up to the limit: a
        // directory there (in a zone's data, or in the free room) or the
        // word that places it would be overwritten.
        {"directory in the zone area", mutated([&](auto& b) {
             // The directory moves to 0x20000, in the free room.
             std::memmove(b.data() + 0x20000, b.data() + ram_image_fresh_directory, 101);
             b[0x4E0] = 0x2E, b[0x4E1] = 0x1E;
         }),
         "the zone directory at 0x20000 lies inside the zone area 0x10080 - 0x8FFFF"},
        {"directory just reaching the first zone", mutated([&](auto& b) {
             for (int slot = 1; slot <= 16; ++slot) {
                 put_slot(b, ram_image_fresh_directory, slot, ram_image_fresh_directory + 100);
             }
             put_slot(b, ram_image_fresh_directory, 17, ram_image_fresh_directory + 99);
         }),
         "lies inside the zone area 0x10064"},
        {"directory word in the zone area", mutated([&](auto& b) {
             for (int slot = 1; slot <= 16; ++slot) {
                 put_slot(b, ram_image_fresh_directory, slot, 0x400);
             }
             put_slot(b, ram_image_fresh_directory, 17, 0x3FF);
             put_slot(b, ram_image_fresh_directory, 19, 0x8000);
         }),
         "the directory word at 0x004E0 lies inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.make();
        write_file(image, bytes);
        struct stat before;
        ASSERT_EQ(stat(image.c_str(), &before), 0);
        std::memset(machine_ram, 0x77, sizeof machine_ram);

        std::string error;
        EXPECT_FALSE(ram_image_load(&error));
        EXPECT_NE(error.find(image), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(machine_ram[0], 0x77);
        EXPECT_EQ(machine_ram[ram_bytes - 1], 0x77);
        EXPECT_TRUE(lock_free(image + ".lock")) << "a refused image is not kept locked";

        // Even a save asked for after the refusal leaves the file alone.
        EXPECT_FALSE(ram_image_save());
        ram_image_unlock();
        struct stat after;
        ASSERT_EQ(stat(image.c_str(), &after), 0);
        EXPECT_EQ(read_file(image), bytes);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }

    std::remove(image.c_str());
    ASSERT_EQ(mkdir(image.c_str(), 0700), 0);
    std::string error;
    EXPECT_FALSE(ram_image_load(&error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(RamImageTest, AnyLayoutInsideTheImageIsAccepted) {
    struct Case {
        const char* what;
        uint16_t paragraph;
        uint32_t area;
        uint32_t limit;
        uint32_t last;  // last byte in use
    };
    const Case cases[] = {
        {"low directory", 0x0100, 0x3000, 0x23000, 0x2FFF},
        {"full to the limit", 0x0100, 0x3000, 0x23000, 0x23000},
        // Directory at 0xFFF90, as high as its 101 bytes can go; zones below.
        {"directory at the top", 0xFE27, 0x20000, 0x40000, 0x1FFFF},
        {"limit on the last byte", 0x0E2E, 0x10080, 0xFFFFF, 0x1007F},
        // Directory at 0x40000, the byte after the limit; zones below it.
        {"directory just past the limit", 0x3E2E, 0x20000, 0x3FFFF, 0x1FFFF},
        // Directory at 0x2D20 .. 0x2D84, the first zone at the next byte.
        {"zones right behind the directory", 0x0100, 0x2D85, 0x23000, 0x2D84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(ram_bytes, 0);
        bytes[0x4E0] = static_cast<uint8_t>(c.paragraph);
        bytes[0x4E1] = static_cast<uint8_t>(c.paragraph >> 8);
        uint32_t directory = (c.paragraph + 0x1D2u) * 16;
        for (int slot = 1; slot <= 16; ++slot) put_slot(bytes, directory, slot, c.area);
        put_slot(bytes, directory, 17, c.last);
        put_slot(bytes, directory, 19, c.limit);
        // Slots 0 and 18 are not the store's: anything may be there.
        put_slot(bytes, directory, 0, 0xFFFFF);
        bytes[directory + 91 + 2] = 0xFF;
        write_file(image, as_text(bytes));
        std::string error;
        EXPECT_TRUE(ram_image_load(&error)) << error;
        EXPECT_EQ(far_to_linear(zone_type_start(1)), c.area);
        ram_image_unlock();
    }
}

TEST_F(RamImageTest, LockIsHeldFromLoadToUnlockAndNotPassedToExec) {
    std::string lock = image + ".lock";
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    EXPECT_FALSE(lock_free(lock));

    // The descriptor that holds the lock is closed on exec.
    int found = 0;
    DIR* fds = opendir("/proc/self/fd");
    ASSERT_NE(fds, nullptr);
    while (dirent* entry = readdir(fds)) {
        char target[4096] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0 || lock != target) continue;
        ++found;
        int flags = fcntl(std::atoi(entry->d_name), F_GETFD);
        EXPECT_NE(flags & FD_CLOEXEC, 0);
    }
    closedir(fds);
    EXPECT_EQ(found, 1);

    ram_image_unlock();
    EXPECT_TRUE(lock_free(lock));
    ram_image_unlock();  // twice is harmless
}

TEST_F(RamImageTest, NoSaveAfterUnlockUntilTheNextLoad) {
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_TRUE(ram_image_save(&error)) << error;
    std::string saved = read_file(image);
    ram_image_unlock();
    // Another program may change the image now; ours is out of date.
    ASSERT_EQ(zone_change(1, "STALE", 30, ZONE_CREATE), 0);
    EXPECT_FALSE(ram_image_save(&error));
    EXPECT_EQ(read_file(image), saved);
}

}  // namespace

namespace {

struct stat stat_of(const std::string& path) {
    struct stat info = {};
    stat(path.c_str(), &info);
    return info;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Another program's change, made through the real tool.
void vuk_put(const std::string& image, const std::string& name, const std::string& text) {
    RunResult put = run_program({"vuk", "put", "--no-wait", name, "-"}, {{"VUK_RAM", image}}, text);
    ASSERT_EQ(put.status, 0) << put.err;
}

std::string zone_text(const char* name) {
    ZoneDesc desc;
    if (zone_find(1, name, &desc) < 0) return "<missing>";
    return std::string(reinterpret_cast<const char*>(zone_data(desc)), desc.data_length);
}

TEST_F(RamImageTest, ASaveThatWouldChangeNothingWritesNothing) {
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_TRUE(ram_image_save(&error)) << error;  // a fresh store is written once
    struct stat first = stat_of(image);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    EXPECT_TRUE(same_file(stat_of(image), first));
    ram_image_unlock();

    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_TRUE(ram_image_save(&error)) << error;
    EXPECT_TRUE(same_file(stat_of(image), first)) << "loaded and saved unchanged";
    machine_ram[ram_contrast_byte] ^= 1;
    ASSERT_TRUE(ram_image_save(&error)) << error;
    EXPECT_NE(stat_of(image).st_ino, first.st_ino) << "one byte changed: written anew";
    EXPECT_EQ(static_cast<uint8_t>(read_file(image)[ram_contrast_byte]),
              machine_ram[ram_contrast_byte]);
}

// "Nothing to write" means the file holds these bytes: a file removed (or
// moved away) while the program ran holds nothing, and the program's image
// is written again rather than lost with it.
TEST_F(RamImageTest, AnImageRemovedWhileTheProgramRunsIsWrittenAgain) {
    vuk_put(image, "A", "a");
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_EQ(rename(image.c_str(), (image + ".moved").c_str()), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    ram_image_unlock();
    ASSERT_TRUE(file_exists(image));
    ASSERT_TRUE(ram_image_read(&error)) << error;
    EXPECT_EQ(zone_text("A"), "a");

    // The same for a program that shares the image.
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_TRUE(ram_image_release(&error)) << error;
    ASSERT_EQ(unlink(image.c_str()), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    ram_image_unlock();
    EXPECT_TRUE(file_exists(image));
}

TEST_F(RamImageTest, AProgramThatSharesTheImageTakesInOthersChangesAndKeepsItsOwn) {
    ASSERT_EQ(run_program({"vuk", "put", "A", "-"}, {{"VUK_RAM", image}}, "a").status, 0);
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    struct stat loaded = stat_of(image);
    // Contrast and keyboard buffer are the program's own, outside the store.
    machine_ram[ram_contrast_byte] = 0x33;
    ASSERT_TRUE(ram_image_release(&error)) << error;
    EXPECT_TRUE(lock_free(image + ".lock"));
    EXPECT_TRUE(same_file(stat_of(image), loaded)) << "the store had not changed";

    vuk_put(image, "B", "b");
    machine_ram[ram_key_buffer_tail] = 0x44;
    ASSERT_TRUE(ram_image_take(&error)) << error;
    EXPECT_FALSE(lock_free(image + ".lock"));
    EXPECT_EQ(zone_text("A"), "a");
    EXPECT_EQ(zone_text("B"), "b") << "the other program's zone is taken in";
    EXPECT_EQ(machine_ram[ram_contrast_byte], 0x33) << "our own bytes are kept";
    EXPECT_EQ(machine_ram[ram_key_buffer_tail], 0x44);

    // A change of the store made while holding the lock is written back when
    // the lock is given back, and the next change of the others keeps it.
    ASSERT_EQ(zone_change(1, "C", 30, ZONE_CREATE), 0);
    ASSERT_TRUE(ram_image_release(&error)) << error;
    vuk_put(image, "D", "d");
    ASSERT_TRUE(ram_image_save(&error)) << error;  // takes the lock back first
    ram_image_unlock();
    ASSERT_TRUE(ram_image_read(&error)) << error;
    for (const char* name : {"A", "B", "C", "D"}) EXPECT_NE(zone_text(name), "<missing>") << name;
    EXPECT_EQ(machine_ram[ram_contrast_byte], 0x33);
}

TEST_F(RamImageTest, AProgramOnAMissingImageTakesInTheImageAnotherMade) {
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    machine_ram[ram_contrast_byte] = 0x21;
    ASSERT_TRUE(ram_image_release(&error)) << error;
    EXPECT_FALSE(file_exists(image)) << "a fresh store changed only outside the store";
    vuk_put(image, "B", "b");
    ASSERT_TRUE(ram_image_take(&error)) << error;
    EXPECT_EQ(zone_text("B"), "b");
    EXPECT_EQ(machine_ram[ram_contrast_byte], 0x21);
}

TEST_F(RamImageTest, AReplacedImageThatIsNotValidIsNeitherTakenNorOverwritten) {
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_EQ(zone_change(1, "MINE", 30, ZONE_CREATE), 0);
    ASSERT_TRUE(ram_image_release(&error)) << error;
    std::string bad(ram_bytes, '\xFF');
    write_file(image + ".other", bad);
    ASSERT_EQ(rename((image + ".other").c_str(), image.c_str()), 0);

    EXPECT_FALSE(ram_image_take(&error));
    EXPECT_NE(error.find("not a RAM image"), std::string::npos) << error;
    // A program that cannot go on with the image does not keep others from
    // it (vuk init --force mends it while the program still runs).
    EXPECT_TRUE(lock_free(image + ".lock"));
    EXPECT_NE(zone_text("MINE"), "<missing>") << "machine RAM stays as it was";
    EXPECT_FALSE(ram_image_save(&error));
    EXPECT_EQ(read_file(image), bad);
    EXPECT_TRUE(lock_free(image + ".lock")) << "a failed save does not keep the lock either";

    // Mended meanwhile by another program (here: a valid store with zone
    // GOOD): the next take takes it in, and the store is written again.
    vuk_put(dir.file("good.img"), "GOOD", "good");
    ASSERT_EQ(rename(dir.file("good.img").c_str(), image.c_str()), 0);
    ASSERT_TRUE(ram_image_take(&error)) << error;
    EXPECT_EQ(zone_text("GOOD"), "good");
    EXPECT_EQ(zone_text("MINE"), "<missing>") << "the store comes from the mended image";
    ASSERT_EQ(zone_change(1, "LATER", 30, ZONE_CREATE), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    ram_image_unlock();
    ASSERT_TRUE(ram_image_read(&error)) << error;
    EXPECT_EQ(zone_text("GOOD"), "good");
    EXPECT_NE(zone_text("LATER"), "<missing>");
}

// A foreign tool may write the image in place (cp backup.img ram.img): the
// file keeps its inode, so the bytes the program last read are gone from it.
// The program must take the new image, not keep its old one for every byte
// that differs and write that back over the copy. Neither the size nor the
// modification time need tell: a write within the file system's time
// resolution leaves the time as it was, and so does a tool that restores it.
TEST_F(RamImageTest, AnImageWrittenInPlaceWhileSharedIsTakenWhole) {
    for (bool time_restored : {false, true}) {
        SCOPED_TRACE(time_restored ? "modification time restored" : "a new modification time");
        unlink(image.c_str());
        vuk_put(image, "OLD", "old");
        std::string error;
        ASSERT_TRUE(ram_image_load(&error)) << error;
        machine_ram[ram_contrast_byte] = 0x33;
        ASSERT_TRUE(ram_image_release(&error)) << error;

        // The backup: another store, with zone NEW only.
        std::string other = dir.file("other.img");
        unlink(other.c_str());
        setenv("VUK_RAM", other.c_str(), 1);
        vuk_put(other, "NEW", "new");
        std::string backup = read_file(other);
        setenv("VUK_RAM", image.c_str(), 1);
        struct stat before = stat_of(image);
        int fd = open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, backup.data(), backup.size(), 0), static_cast<ssize_t>(backup.size()));
        timespec times[2] = {{1, 0}, {1, 0}};  // a time no save of ours has
        if (time_restored) times[0] = times[1] = before.st_mtim;
        ASSERT_EQ(futimens(fd, times), 0);
        close(fd);
        struct stat after = stat_of(image);
        ASSERT_EQ(after.st_ino, before.st_ino) << "written in place";
        ASSERT_EQ(after.st_size, before.st_size);
        if (time_restored) {
            ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }

        ASSERT_TRUE(ram_image_take(&error)) << error;
        EXPECT_EQ(zone_text("NEW"), "new");
        EXPECT_EQ(zone_text("OLD"), "<missing>");
        EXPECT_EQ(machine_ram[ram_contrast_byte], 0x33) << "our own bytes are kept";
        // The program's own change goes into the new image.
        ASSERT_EQ(zone_change(1, "MINE", 30, ZONE_CREATE), 0);
        ASSERT_TRUE(ram_image_save(&error)) << error;
        ram_image_unlock();
        ASSERT_TRUE(ram_image_read(&error)) << error;
        EXPECT_EQ(zone_text("NEW"), "new") << "the copy is not written over";
        EXPECT_EQ(zone_text("OLD"), "<missing>");
        EXPECT_NE(zone_text("MINE"), "<missing>");
    }
}

// The same for a program that gives the lock back and later writes back
// without taking anything in itself (the shell at its end).
TEST_F(RamImageTest, AnImageWrittenInPlaceWithItsTimeRestoredIsNotWrittenOver) {
    vuk_put(image, "OLD", "old");
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_TRUE(ram_image_release(&error)) << error;
    // One byte of OLD's data, changed in place at the same size and time.
    std::string bytes = read_file(image);
    size_t at = bytes.find("old");
    ASSERT_NE(at, std::string::npos);
    struct stat before = stat_of(image);
    int fd = open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "N", 1, static_cast<off_t>(at)), 1);
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
    ASSERT_TRUE(ram_image_save(&error)) << error;  // takes the lock back first
    ram_image_unlock();
    ASSERT_TRUE(ram_image_read(&error)) << error;
    EXPECT_EQ(zone_text("OLD"), "Nld");
}

// What a program changed is told by what it read, not by what the file holds
// now: a backup copied in place while the program ran (cp backup.img
// ram.img) stays when the program changed nothing, and one that shares the
// image takes it in at its next take.
TEST_F(RamImageTest, ARestoreCopiedInPlaceIsNotWrittenOverByAProgramThatChangedNothing) {
    std::string other = dir.file("other.img");
    setenv("VUK_RAM", other.c_str(), 1);
    vuk_put(other, "NEW", "new");
    std::string backup = read_file(other);
    setenv("VUK_RAM", image.c_str(), 1);
    for (bool shares : {false, true}) {
        SCOPED_TRACE(shares ? "gives the lock back (the shell)" : "holds it throughout (vukrun)");
        unlink(image.c_str());
        vuk_put(image, "OLD", "old");
        std::string error;
        ASSERT_TRUE(ram_image_load(&error)) << error;
        int fd = open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, backup.data(), backup.size(), 0), static_cast<ssize_t>(backup.size()));
        close(fd);
        if (shares) {
            ASSERT_TRUE(ram_image_release(&error)) << error;
            ASSERT_TRUE(ram_image_take(&error)) << error;
            EXPECT_EQ(zone_text("NEW"), "new");
            EXPECT_EQ(zone_text("OLD"), "<missing>");
        }
        ASSERT_TRUE(ram_image_save(&error)) << error;
        ram_image_unlock();
        EXPECT_TRUE(read_file(image) == backup) << "the restore is kept";
    }
}

// A lock file removed while a program has the image (a clean-up tool): a
// program taking the lock again locks the file at the name, made anew, not
// the removed one it still has open; and while it holds the image, a writer
// that finds the lock file gone is kept out all the same.
TEST_F(RamImageTest, ALockFileRemovedMeanwhileLetsNobodyIn) {
    vuk_put(image, "A", "a");
    std::string lock = image + ".lock";
    std::string error;
    ASSERT_TRUE(ram_image_load(&error)) << error;
    ASSERT_TRUE(ram_image_release(&error)) << error;
    ASSERT_EQ(unlink(lock.c_str()), 0);
    ASSERT_TRUE(ram_image_take(&error)) << error;
    ASSERT_TRUE(file_exists(lock));
    EXPECT_FALSE(lock_free(lock)) << "the lock is on the file at the name";

    ASSERT_EQ(unlink(lock.c_str()), 0);
    RunResult put = run_program({"vuk", "put", "--no-wait", "B", "-"}, {{"VUK_RAM", image}}, "b");
    EXPECT_EQ(put.status, 6) << put.err;
    ASSERT_EQ(zone_change(1, "MINE", 30, ZONE_CREATE), 0);
    ASSERT_TRUE(ram_image_save(&error)) << error;
    ram_image_unlock();
    ASSERT_TRUE(ram_image_read(&error)) << error;
    EXPECT_EQ(zone_text("A"), "a");
    EXPECT_NE(zone_text("MINE"), "<missing>");
    EXPECT_EQ(zone_text("B"), "<missing>");
}

TEST_F(RamImageTest, ReadersReadWithoutTheLock) {
    ASSERT_EQ(run_program({"vuk", "put", "A", "-"}, {{"VUK_RAM", image}}, "a").status, 0);
    int lock = open((image + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);  // another program holds the image
    std::string error;
    ASSERT_TRUE(ram_image_read(&error)) << error;
    EXPECT_EQ(zone_text("A"), "a");
    EXPECT_FALSE(ram_image_save(&error)) << "what a reader read is never written back";
    close(lock);

    // A reader of a missing image gets an empty store and makes nothing.
    std::string missing = dir.file("none/ram.img");
    setenv("VUK_RAM", missing.c_str(), 1);
    ASSERT_TRUE(ram_image_read(&error)) << error;
    EXPECT_EQ(zone_text("A"), "<missing>");
    EXPECT_FALSE(file_exists(dir.file("none")));
}

}  // namespace
