// The programs under hostile limits and files: a file-size limit, a capture
// that cannot be written or would block, an image behind a dangling link.
// Each says why on standard error, writes the image where it can, and
// never leaves a temporary file or a replaced link behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/host/probe_output.h"
#include "tests/host/spawn.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

// Runs argv under `ulimit -f BLOCKS` (512-byte blocks) through the shell.
RunResult run_limited(int blocks, const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env) {
    std::vector<std::string> shell = {
        "/bin/sh", "-c", "ulimit -f " + std::to_string(blocks) + "; exec \"$@\"", "sh"};
    shell.push_back(program_path(argv[0]));
    shell.insert(shell.end(), argv.begin() + 1, argv.end());
    return run_program(shell, env);
}

// The 1 MiB image does not fit under a 512 KiB file-size limit: the write
// fails (no SIGXFSZ), the old image stays, the temporary file is removed.
TEST(HostLimits, AFileSizeLimitFailsTheWriteBackWithAMessage) {
    VukImage image;
    write_file(image.dir.file("hello.vuk"), "VUK:\n#FNCT MAIN\n#FEND\n");
    RunResult put =
        run_limited(1024, {"vuk", "put", "NEW", image.dir.file("hello.vuk")}, image.env());
    EXPECT_EQ(put.status, 1);
    EXPECT_NE(put.err.find("File too large"), std::string::npos) << put.err;
    EXPECT_FALSE(file_exists(image.ram));
    EXPECT_FALSE(file_exists(image.ram + ".tmp"));

    ASSERT_TRUE(image.put("HELLO", "VUK:\r#FNCT MAIN\r#FEND\r"));
    std::string before = read_file(image.ram);
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"vuk", "put", "NEW", image.dir.file("hello.vuk")}, {"vukrun", "HELLO"}}) {
        SCOPED_TRACE(argv[0]);
        RunResult run = run_limited(1024, argv, image.env());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(image.ram + ".tmp: cannot write: File too large"), std::string::npos)
            << run.err;
        EXPECT_TRUE(read_file(image.ram) == before);
        EXPECT_FALSE(file_exists(image.ram + ".tmp"));
    }
}

// A frame log that cannot take its frames says so once, and the run ends
// with status 1 and its image written.
TEST(HostLimits, AFrameLogThatCannotBeWrittenSaysWhy) {
    TempDir dir;
    RunResult run =
        run_program({"host_probe", "grey", "draw", "1", "draw", "2", "poke", "20000", "a5"},
                    {{"VUK_RAM", dir.file("ram.img")}, {"VUK_FRAMES", "/dev/full"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vuk: /dev/full: No space left on device\n");
    std::string image = read_file(dir.file("ram.img"));
    ASSERT_EQ(image.size(), 1u << 20);
    EXPECT_EQ(static_cast<unsigned char>(image[0x20000]), 0xa5);
}

// A capture that grows past the file-size limit while the image still fits
// under it: the write fails (no SIGXFSZ), it is said once, the capture
// stops, and the run ends with status 1 and its save slots written back.
TEST(HostLimits, ACaptureGrowingPastTheFileSizeLimitEndsTheRunWithItsSlots) {
    VukImage image;
    // 2500 frames, each with one pixel more: the frame log passes the
    // limit within 150 frames, the GIF (about 600 bytes a frame) by the end.
    ASSERT_TRUE(image.put("FR",
                          "VUK:\r#FNCT MAIN\r#WRTE .0 .77\r%I=.0\r#FRUN L\r#WRTE .1 .88\r#FEND\r"
                          "#FNCT L\r#CLRS\r#PIXL %I/.20 %I/.40 .3\r#DRAW\r%I=%I+.1\r"
                          "#IIFF %I<.2500\r#FGOB\r#FEND\r"));
    // 2100 blocks of 512 bytes: room for the 1 MiB image, not for more.
    for (const char* variable : {"VUK_FRAMES", "VUK_GIF"}) {
        SCOPED_TRACE(variable);
        std::string capture = image.dir.file(std::string(variable) + ".out");
        RunResult run = run_limited(2100, {"vukrun", "FR"}, image.env({{variable, capture}}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "vuk: " + capture + ": File too large\n");
        EXPECT_LE(read_file(capture).size(), 2100u * 512);
        RunResult slots = run_program({"vuk", "slots", "FR"}, image.env());
        EXPECT_EQ(slots.out.substr(0, 10), "0 77\n1 88\n") << slots.err;
        ASSERT_EQ(run_program({"vuk", "rm", "~FR"}, image.env()).status, 0);
    }
}

// VUK_RAM naming a link to a file not made yet: the first write-back makes
// the file the link names, and the link stays.
TEST(HostLimits, ADanglingLinkAsTheImageGetsItsTarget) {
    TempDir dir;
    std::string link = dir.file("ram.img");
    ASSERT_EQ(symlink("store.img", link.c_str()), 0);
    RunResult put = run_program({"vuk", "put", "HELLO", "-"}, {{"VUK_RAM", link}}, "VUK:\n");
    ASSERT_EQ(put.status, 0) << put.err;
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(dir.file("store.img")).size(), 1u << 20);
    RunResult get = run_program({"vuk", "get", "HELLO"}, {{"VUK_RAM", dir.file("store.img")}});
    EXPECT_EQ(get.out, "VUK:\n");
}

// A FIFO as a capture: nobody reading it is said at once (the frame log
// at the start, exit 2; the last frame at the end, exit 1 with the image
// written); a reader that stops reading holds the program only until a
// signal, which still ends it with its image written.
TEST(HostLimits, AFifoCaptureNeverHoldsTheProgram) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")}};
    auto image_byte = [&] {
        std::string image = read_file(dir.file("ram.img"));
        return image.size() > 0x20000 ? static_cast<unsigned char>(image[0x20000]) : -1;
    };

    env["VUK_FRAMES"] = fifo;
    RunResult run = run_program({"host_probe", "grey", "draw", "1"}, env);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vuk: " + fifo + ": no program reads this FIFO\n");
    env.erase("VUK_FRAMES");
    // A recording is rewritten in place: never into a FIFO.
    env["VUK_GIF"] = fifo;
    run = run_program({"host_probe", "grey", "draw", "1"}, env);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vuk: " + fifo + ": not a file a recording can be written to\n");
    env.erase("VUK_GIF");

    for (const char* variable : {"VUK_SCREEN_TEXT", "VUK_SCREEN_PNG"}) {
        SCOPED_TRACE(variable);
        env[variable] = fifo;
        run = run_program({"host_probe", "grey", "draw", "1", "poke", "20000", "a5"}, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "vuk: " + fifo + ": no program reads this FIFO\n");
        EXPECT_EQ(image_byte(), 0xa5);
        env.erase(variable);
    }

    // A reader that never reads: the pipe fills at the eighth frame.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    env["VUK_FRAMES"] = fifo;
    std::vector<std::string> argv = {"host_probe", "grey", "poke", "20000", "5a"};
    for (int i = 0; i < 12; ++i) argv.insert(argv.end(), {"draw", std::to_string(i % 5)});
    argv.push_back("loop");
    Spawned program = spawn_program(argv, env);
    // The first frame in the pipe: the program has started (its signals
    // are caught); it then fills the pipe and waits.
    pollfd first = {reader, POLLIN, 0};
    ASSERT_EQ(poll(&first, 1, 20000), 1);
    EXPECT_FALSE(wait_for_output(program, "looping\n", 300)) << "the frame log did not block";
    kill(program.pid, SIGTERM);
    RunResult ended = finish_program(program, 20000);
    close(reader);
    EXPECT_EQ(ended.status, 128 + SIGTERM);
    EXPECT_EQ(ended.err, "vuk: " + fifo + ": interrupted\n");
    EXPECT_EQ(image_byte(), 0x5a);
}

}  // namespace
