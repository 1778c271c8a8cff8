// Several programs on one RAM image: the lock makes them take turns, and a
// program killed while it writes the image back leaves the old image or the
// new one.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/image/ram_image.h"
#include "platform/zone.h"
#include "tests/tools/vuk_fixture.h"

namespace {

// Starts `vuk ARGS` with standard input from a file and output discarded;
// returns its pid.
pid_t spawn_vuk(const ToolImage& image, const std::vector<std::string>& args,
                const std::string& input_file) {
    // These strings are built before the fork and must stay alive until execve, because argv and
    // envp hold pointers into them, not copies.
    std::vector<std::string> words = {program_path("vuk")};
    words.insert(words.end(), args.begin(), args.end());
    std::string ram = "VUK_RAM=" + image.path;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input_file.c_str(), O_RDONLY);
        int null = open("/dev/null", O_WRONLY);
        // The child leaves with _exit, so it neither runs the test program's exit handlers nor
        // flushes its copy of the parent's buffered output.
        if (in < 0 || null < 0) _exit(126);
        dup2(in, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // The environment holds VUK_RAM alone, so no other variable set for the test run reaches
        // the program.
        char* envp[] = {ram.data(), nullptr};
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    return pid;
}

// Blocks until the child ends and reaps it, so call it once per pid. Death by a signal becomes 128
// plus its number: SIGKILL (9) gives 137.
int wait_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The same size and seed give the same text, so a test can work out the expected contents again
// instead of storing them.
std::string pattern(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(bytes, '\0');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    return text;
}

TEST(ImageProcesses, ProgramsStartedTogetherAllKeepTheirChanges) {
    ToolImage image;
    std::vector<pid_t> children;
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        std::string name = "Z" + std::to_string(i);
        write_file(image.dir.file(name), pattern(5000, static_cast<unsigned>(i)));
        names.push_back(name);
        children.push_back(spawn_vuk(image, {"put", name, "-"}, image.dir.file(name)));
    }
    // Waiting begins only once all eight are started; waiting inside the loop above would run them
    // one after another.
    for (pid_t child : children) EXPECT_EQ(wait_status(child), 0);
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(zones[names[i]], pattern(5000, static_cast<unsigned>(i)));
    }
}

TEST(ImageProcesses, AWaitingProgramGetsTheImageTheHolderWrote) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "OLD", "-"}, "old").status, 0);
    // There is no O_CREAT: the put above must have left the lock file. O_CLOEXEC matters because a
    // flock lock belongs to the open file description, which the forked child would otherwise go
    // on sharing after execve.
    int lock = open((image.path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    write_file(image.dir.file("in"), "second");
    pid_t child = spawn_vuk(image, {"put", "SECOND", "-"}, image.dir.file("in"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    // With WNOHANG, 0 means the child is still running; its pid would mean that it had already
    // ended.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "it must wait for the lock";

    // As the holder, write an image without OLD but with FIRST, the way a
    // program does (temporary file, rename).
    ram_image_format();
    ASSERT_EQ(zone_change(1, "FIRST", 24 + 5, ZONE_CREATE), 0);
    image_write_machine_ram(image.path + ".new");
    ASSERT_EQ(rename((image.path + ".new").c_str(), image.path.c_str()), 0);
    flock(lock, LOCK_UN);
    close(lock);

    EXPECT_EQ(wait_status(child), 0);
    auto zones = image_zones(image.path);
    // Had the child kept an image read before it got the lock, OLD would be here and FIRST
    // missing.
    EXPECT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones.count("FIRST"), 1u);
    EXPECT_EQ(zones["SECOND"], "second");
}

TEST(ImageProcesses, AKillDuringTheWriteBackLeavesTheOldOrTheNewImage) {
    ToolImage image;
    std::string current = pattern(60000, 0);
    write_file(image.dir.file("in"), current);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_status(spawn_vuk(image, {"put", "BIG", "-"}, image.dir.file("in"))), 0);
    // The length of one undisturbed run, start included, bounds the random delays below so that
    // kills fall anywhere within a run.
    auto one_run = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();

    std::mt19937 random(1234);
    int killed = 0, old_kept = 0, new_taken = 0;
    for (unsigned round = 1; round <= 60; ++round) {
        SCOPED_TRACE(round);
        // Size and seed both change with the round, from 59993 bytes in round 1 to 59580 in round
        // 60, so old and new data can't be confused.
        std::string next = pattern(60000 - round * 7, round);
        write_file(image.dir.file("in"), next);
        pid_t child = spawn_vuk(image, {"put", "BIG", "-"}, image.dir.file("in"));
        std::this_thread::sleep_for(
            std::chrono::microseconds(random() % static_cast<unsigned>(one_run + 1)));
        // A child that has already ended stays a zombie until wait_status reaps it, so the pid
        // can't have passed to another process. Such a round isn't counted as killed.
        kill(child, SIGKILL);
        if (wait_status(child) == 128 + SIGKILL) ++killed;

        auto zones = image_zones(image.path);
        ASSERT_EQ(zones.size(), 1u);
        if (zones["BIG"] == next) {
            ++new_taken;
            // The next round's old image is whatever this one left, so current moves on only when
            // the new data got in.
            current = next;
        } else {
            ASSERT_EQ(zones["BIG"], current) << "neither the old data nor the new";
            ++old_kept;
        }
    }
    // If every child finished before its signal, the rounds would have shown nothing about kills.
    EXPECT_GT(killed, 0);
    std::printf("killed %d: old image %d, new image %d\n", killed, old_kept, new_taken);

    // The next program finds a usable image and clears what was left over.
    ASSERT_EQ(image.vuk({"put", "AFTER", "-"}, "x").status, 0);
    EXPECT_FALSE(file_exists(image.path + ".tmp"));
    EXPECT_EQ(image_zones(image.path)["BIG"], current);
}

}  // namespace
