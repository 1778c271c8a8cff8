// The host end to end: the probe program run headless with key scripts,
// captures, time limits, signals and program starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/host/png_read.h"
#include "tests/host/probe_output.h"
#include "tests/host/spawn.h"
#include "tests/support/run.h"

namespace {

// Runs host_probe with an environment that lasts as long as the test, so a test can change one
// setting and run again on the same image. The arguments are steps that the probe carries out in
// order.
struct Probe {
    TempDir dir;
    std::map<std::string, std::string> env;
    // The image lives in this test's own temporary folder, so no test sees memory written by
    // another.
    Probe() { env["VUK_RAM"] = dir.file("ram.img"); }
    RunResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"host_probe"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, env);
    }
    // A second call overwrites the same file, so the next run reads only the newest script.
    void keys(const std::string& script) {
        write_file(dir.file("keys.txt"), script);
        env["VUK_KEYS"] = dir.file("keys.txt");
    }
    // The byte at `address` of the RAM image file.
    int image_byte(size_t address) {
        // Read from disk again on each call, so the answer is what the finished run wrote back.
        std::string image = read_file(dir.file("ram.img"));
        // Without the cast a byte such as 0xa5 could come out negative where char is signed; -1
        // has to mean only that the image is too short.
        return image.size() > address ? static_cast<unsigned char>(image[address]) : -1;
    }
};

TEST(HostRun, CapturesTheLastGreyFrameAndLogsEveryFrame) {
    Probe probe;
    probe.env["VUK_SCREEN_TEXT"] = probe.dir.file("screen.txt");
    probe.env["VUK_SCREEN_PNG"] = probe.dir.file("screen.png");
    probe.env["VUK_FRAMES"] = probe.dir.file("frames.txt");
    // The third draw follows "ungrey", so it must appear neither in the captures nor in the frame
    // log. The captures keep frame 2, the log keeps frames 1 and 2.
    RunResult result =
        probe.run({"front", "grey", "draw", "1", "draw", "2", "ungrey", "draw", "3"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "front none\n");
    EXPECT_EQ(read_file(probe.dir.file("screen.txt")), pattern_text(2));
    EXPECT_EQ(read_file(probe.dir.file("frames.txt")),
              "frame 1\n" + pattern_text(1) + "frame 2\n" + pattern_text(2));
    PngImage png = png_read_file(probe.dir.file("screen.png"));
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.pixels.size(), 128u * 64u);
    std::string text = pattern_text(2);
    // Indexed by the digit in the text capture: '0' is white (255), '4' is black (0), and '1'
    // becomes 191.
    const uint8_t grey[5] = {255, 191, 127, 63, 0};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // A text row is one character longer than a pixel row. Pixel (0,1) is therefore
            // png.pixels[128] but text[129].
            ASSERT_EQ(png.pixels[static_cast<size_t>(y * 128 + x)],
                      grey[text[static_cast<size_t>(y * 129 + x)] - '0'])
                << x << "," << y;
        }
    }
}

TEST(HostRun, NoGreyFrameWritesNoScreenCapture) {
    Probe probe;
    probe.env["VUK_SCREEN_TEXT"] = probe.dir.file("screen.txt");
    probe.env["VUK_SCREEN_PNG"] = probe.dir.file("screen.png");
    // The only draw comes before "grey", and nothing is drawn between "grey" and "ungrey". With no
    // grey frame to save, neither file may even be created.
    RunResult result = probe.run({"draw", "1", "grey", "ungrey"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(file_exists(probe.dir.file("screen.txt")));
    EXPECT_FALSE(file_exists(probe.dir.file("screen.png")));
}

TEST(HostRun, KeyScriptTapsHoldsAndWaitsInVirtualTime) {
    Probe probe;
    probe.keys("tap EXE 2   # two tests\nwait 100\nhold UP\nwait 50\n");
    // Two taps of EXE answer the first two of three tests at 1,2, giving 110. "until" then runs on
    // to the hold of UP at 9,5. The further wait of 100 outlasts the script's final 50, so UP
    // tests as 0 and the read finds no key.
    RunResult result = probe.run({"keys", "1,2", "3", "until", "9,5", "500", "wait", "100", "keys",
                                  "9,5", "1", "read", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "keys 1,2: 110\nheld 9,5\nkeys 9,5: 0\nread: 0\n");
}

TEST(HostRun, TicksTestKeysToo) {
    Probe probe;
    probe.keys("tap BREAK\ntap EXE\n");
    // "hook" has to come before the wait, since the tick must be running to test the break key
    // during it. 95 is the code of EXE.
    RunResult result = probe.run({"hook", "wait", "100", "stop", "read", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The tick's test of the break key took the tap; the next step's key is
    // then read by the program's scan.
    EXPECT_EQ(result.out, "stop 1\nread: 95\n");
}

TEST(HostRun, VirtualTicksAndSeed) {
    Probe probe;
    probe.env["VUK_SEED"] = "12345";
    // At 18.2 ticks a second, 1000 ms holds 18 whole ticks. The count can be compared exactly
    // because the time is virtual, and "time" gives the seed back unchanged.
    RunResult result = probe.run({"ticks", "1000", "time"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ticks 18\ntime 12345\n");
}

// VUK_RESUME is what the program before handed on: a clock (virtual
// microseconds) and the key script's place. Anything else is refused before
// the program starts; a clock up to the largest limit keeps its ticks.
TEST(HostRun, HandedOnStateIsCheckedAndKeepsTheTicks) {
    const std::string clock_range =
        " (0 to 9223372036854775807 microseconds; it is set by the program that starts this one)\n";
    // One value for each way to fail: a sign, no digits, a trailing letter, a leading blank, one
    // past 2^63-1, 2^64 (which would wrap to 0 in 64 bits) and a number longer than 64 bits can
    // hold.
    const char* bad_clocks[] = {"-1",
                                "x",
                                "1x",
                                " 1",
                                "9223372036854775808",
                                "18446744073709551616",
                                "99999999999999999999999"};
    for (const char* clock : bad_clocks) {
        SCOPED_TRACE(clock);
        Probe probe;
        // The fourteen zeros are the script's place, left plain so that the clock is the part at
        // fault.
        probe.env["VUK_RESUME"] = std::string(clock) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
        RunResult result = probe.run({"console", "ran"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The message quotes the text up to the first blank. For " 1" that is the empty word, so
        // '' is expected; the other values have no blank and are quoted whole.
        const std::string word = std::string(clock).substr(0, std::string(clock).find(' '));
        EXPECT_EQ(result.err, "vuk: VUK_RESUME: bad clock '" + word + "'" + clock_range);
    }
    // The script's place: numbers in range that fit the script.
    const char* bad_places[] = {"0 -1 0 0 0 0 0 0 0 0 0 0 0 0",
                                "0 99999999999999999999 0 0 0 0 0 0 0 0 0 0 0 0",
                                "0 9223372036854775808 0 0 0 0 0 0 0 0 0 0 0 0",
                                "5 0 0 0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0 0 0 0 +1"};
    for (const char* place : bad_places) {
        SCOPED_TRACE(place);
        Probe probe;
        probe.keys("wait 10\n");
        // The clock 7 is valid, so the check gets as far as the place.
        probe.env["VUK_RESUME"] = std::string("7 ") + place;
        RunResult result = probe.run({"console", "ran"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "vuk: VUK_RESUME: the key script's place '" + std::string(place) +
                                  "' does not fit the key script (1 steps)\n");
    }
    // A clock at the top of the range, under the largest limit, ticks 18.2
    // times a second as at 0; past the limit, the run ends at once.
    for (const char* clock : {"0", "100000000000000000", "9223372036850000000"}) {
        SCOPED_TRACE(clock);
        Probe probe;
        // A clock with no place after it is accepted too.
        probe.env["VUK_RESUME"] = clock;
        // The largest limit taken: times 1000 it is 9223372036854775000 microseconds, just under
        // 2^63-1. The highest clock above plus one second is 9223372036851000000, still below it.
        probe.env["VUK_TIMEOUT_MS"] = "9223372036854775";
        RunResult result = probe.run({"ticks", "1000"});
        EXPECT_EQ(result.status, 0) << result.err;
        // One second spans 18.2 ticks, so it crosses 18 or 19 tick boundaries depending on where
        // within a tick the clock starts.
        EXPECT_TRUE(result.out == "ticks 18\n" || result.out == "ticks 19\n") << result.out;
    }
    Probe late;
    // This clock is valid in itself but 807 microseconds past the limit, so the run ends with the
    // time limit's status 3 and not with the 2 of a refused setting.
    late.env["VUK_RESUME"] = "9223372036854775807";
    late.env["VUK_TIMEOUT_MS"] = "9223372036854775";
    RunResult result = late.run({"ticks", "1000"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "vuk: time limit reached\n");
}

TEST(HostRun, ConsoleGoesToStandardOutput) {
    Probe probe;
    // Clearing the console must leave no trace in the output, neither control bytes nor an empty
    // line.
    RunResult result = probe.run({"console", "hello", "clear", "console", "world"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "hello\nworld\n");
}

TEST(HostRun, BadKeyScriptIsRefusedWithItsLine) {
    Probe probe;
    probe.keys("tap EXE\n\nhold NOPE\n");
    // The step would print "ran", so empty output shows that the script was refused before the
    // program began. Other tests here use the same step for this.
    RunResult result = probe.run({"console", "ran"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vuk: " + probe.dir.file("keys.txt") + ":3: unknown key 'NOPE'\n");
    probe.env["VUK_KEYS"] = probe.dir.file("missing.txt");
    result = probe.run({});
    EXPECT_EQ(result.status, 2);
    // rfind from position 0 tests how the message starts; the reason after it is left open.
    EXPECT_EQ(result.err.rfind("vuk: " + probe.dir.file("missing.txt") + ": cannot read", 0), 0u)
        << result.err;
    // A folder, and a script larger than the limit (an endless device among
    // them), cannot be read either.
    write_file(probe.dir.file("big.txt"), std::string((1u << 20) + 1, '\n'));
    // big.txt is one byte over 1 MiB and holds only blank lines, so its size is its only fault.
    // /dev/zero never ends, so the read has to stop at the limit by itself.
    for (std::string path : {probe.dir.path, std::string("/dev/zero"), probe.dir.file("big.txt")}) {
        SCOPED_TRACE(path);
        probe.env["VUK_KEYS"] = path;
        result = probe.run({"console", "ran"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("vuk: " + path + ": cannot read: ", 0), 0u) << result.err;
    }
    // One of exactly the limit is read.
    write_file(probe.dir.file("big.txt"), std::string(1u << 20, '\n'));
    probe.env["VUK_KEYS"] = probe.dir.file("big.txt");
    EXPECT_EQ(probe.run({"console", "ran"}).status, 0);
    // A bad line is quoted with its bytes escaped.
    probe.keys("tap \x1b]0;x\x07\x1b[2J\n");
    result = probe.run({"console", "ran"});
    EXPECT_EQ(result.status, 2);
    // The doubled backslashes stand for visible text: the escape byte must arrive as the four
    // characters \x1B, with capital hex digits.
    EXPECT_EQ(result.err,
              "vuk: " + probe.dir.file("keys.txt") + ":1: unknown key '\\x1B]0;x\\x07\\x1B[2J'\n");
}

TEST(HostRun, BadSettingsAreRefused) {
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    // Messages are compared whole. 4294967296 is 2^32, one more than 32 bits hold, and
    // 9223372036854776 ms would pass 2^63-1 once turned into microseconds. The palette value is
    // split into two literals because a hex escape would otherwise take in the 2 that follows it.
    const Case cases[] = {
        {"VUK_DISPLAY", "tv", "vuk: VUK_DISPLAY: unknown front end 'tv' (window, term or none)\n"},
        {"VUK_TIMEOUT_MS", "10s", "vuk: VUK_TIMEOUT_MS: bad number '10s'\n"},
        {"VUK_SEED", "99999999999", "vuk: VUK_SEED: bad number '99999999999'\n"},
        {"VUK_SEED", "4294967296", "vuk: VUK_SEED: bad number '4294967296'\n"},
        {"VUK_TIMEOUT_MS", "9223372036854776",
         "vuk: VUK_TIMEOUT_MS: bad number '9223372036854776'\n"},
        {"VUK_TIMEOUT_MS", "18446744073709551616",
         "vuk: VUK_TIMEOUT_MS: bad number '18446744073709551616'\n"},
        {"VUK_TIMEOUT_MS", "-1", "vuk: VUK_TIMEOUT_MS: bad number '-1'\n"},
        // The bytes of a bad value are shown escaped: a title change, a
        // screen clear and a C1 control never reach the terminal.
        {"VUK_DISPLAY", "\x1b]0;x\x07\x1b[2J",
         "vuk: VUK_DISPLAY: unknown front end '\\x1B]0;x\\x07\\x1B[2J' (window, term or none)\n"},
        {"VUK_PALETTE",
         "\x9b"
         "2J",
         "vuk: VUK_PALETTE: unknown palette '\\x9B2J' (grey or lcd)\n"},
        {"VUK_TIMEOUT_MS", "1\x1b[2J", "vuk: VUK_TIMEOUT_MS: bad number '1\\x1B[2J'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.env[c.name] = c.value;
        RunResult result = probe.run({"console", "ran"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
    }
    Probe probe;
    probe.env["VUK_DISPLAY"] = "term";  // standard input is not a terminal
    RunResult result = probe.run({"console", "ran"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
}

TEST(HostRun, InvalidImageIsRefusedAndLeftAlone) {
    Probe probe;
    std::string bad(1000, 'x');
    write_file(probe.dir.file("ram.img"), bad);
    RunResult result = probe.run({"console", "ran"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("vuk: ", 0), 0u);
    // Exactly one newline: the refusal is a single line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(read_file(probe.dir.file("ram.img")), bad);
}

TEST(HostRun, TimeLimitWritesCapturesAndImage) {
    Probe probe;
    probe.env["VUK_TIMEOUT_MS"] = "500";
    probe.env["VUK_SCREEN_TEXT"] = probe.dir.file("screen.txt");
    // "poke" reads its address and value as hexadecimal, so this sets the byte that
    // image_byte(0x20000) reads. "loop" never finishes by itself, which leaves the time limit to
    // end the run.
    RunResult result = probe.run({"grey", "draw", "3", "poke", "20000", "a5", "loop"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "looping\n");
    EXPECT_EQ(result.err, "vuk: time limit reached\n");
    EXPECT_EQ(read_file(probe.dir.file("screen.txt")), pattern_text(3));
    EXPECT_EQ(probe.image_byte(0x20000), 0xa5);
}

TEST(HostRun, SignalsWriteCapturesAndImage) {
    struct Case {
        int signal;
        int status;
    };
    // The status is 128 plus the signal's number, as shells report it: SIGTERM is 15, giving 143.
    for (Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
        SCOPED_TRACE(c.signal);
        Probe probe;
        probe.env["VUK_SCREEN_TEXT"] = probe.dir.file("screen.txt");
        probe.env["VUK_FRAMES"] = probe.dir.file("frames.txt");
        // Probe::run returns only when the program has ended; here it must still be running when
        // the signal is sent.
        Spawned program = spawn_program(
            {"host_probe", "grey", "draw", "4", "poke", "20000", "5a", "loop"}, probe.env);
        // "looping" is printed after the draw and the poke. A signal sent earlier could arrive
        // before there is a frame or a changed byte to save.
        ASSERT_TRUE(wait_for_output(program, "looping\n", 20000)) << program.err;
        kill(program.pid, c.signal);
        RunResult result = finish_program(program, 20000);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(read_file(probe.dir.file("screen.txt")), pattern_text(4));
        EXPECT_EQ(read_file(probe.dir.file("frames.txt")), "frame 1\n" + pattern_text(4));
        EXPECT_EQ(probe.image_byte(0x20000), 0x5a);
    }
}

TEST(HostRun, StartedProgramGetsTheImageAndTheRestOfTheScript) {
    Probe probe;
    // Makes X: the folder of the built programs, so that X:\HOST_PROBE.EXE starts host_probe
    // again. What follows that path below is the new program's own steps.
    probe.env["VUK_DRIVE_X"] = std::string(VUK_BIN_DIR);
    probe.env["VUK_FRAMES"] = probe.dir.file("frames.txt");
    probe.keys("tap EXE 3\nhold F1\n");
    RunResult result =
        probe.run({"grey", "draw", "1", "keys", "1,2", "1", "poke", "20000", "77", "exec",
                   "X:\\HOST_PROBE.EXE", "grey", "draw", "2", "peek", "20000", "keys", "1,2", "3"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The first program's single test uses one of the three taps. The started one finds the other
    // two in its three tests, hence 110, and its peek reads the byte poked before the start.
    EXPECT_EQ(result.out, "keys 1,2: 1\npeek 20000: 77\nkeys 1,2: 110\n");
    // Frame numbers start again in the new program.
    EXPECT_EQ(read_file(probe.dir.file("frames.txt")),
              "frame 1\n" + pattern_text(1) + "frame 1\n" + pattern_text(2));
}

TEST(HostRun, StartedProgramsShareOneTimeLimit) {
    Probe probe;
    probe.env["VUK_DRIVE_X"] = std::string(VUK_BIN_DIR);
    // The first program uses 1000 of the 1500 ms, leaving 500 for the second, whose own wait of
    // 1000 crosses the limit. With a fresh limit for each program, "not reached" would be printed.
    probe.env["VUK_TIMEOUT_MS"] = "1500";
    RunResult result = probe.run({"wait", "1000", "exec", "X:\\HOST_PROBE.EXE", "console",
                                  "started", "wait", "1000", "console", "not reached"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "started\n");
}

TEST(HostRun, FailedStartTakesTheImageBack) {
    Probe probe;
    write_file(probe.dir.file("bad"), "\x01\x02 not a program");
    // The file must be executable, so that the start fails over its contents and not over its
    // permissions. X:\BAD.EXE leads to this file, "bad".
    chmod(probe.dir.file("bad").c_str(), 0755);
    probe.env["VUK_DRIVE_X"] = probe.dir.path;
    RunResult result = probe.run({"poke", "20000", "11", "exec", "X:\\BAD.EXE", "x"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "exec returned\n");
    EXPECT_NE(result.err.find("vuk: X:\\BAD.EXE: cannot start: "), std::string::npos) << result.err;
    // Written before the start, loaded again, and written at the end.
    EXPECT_EQ(probe.image_byte(0x20000), 0x11);
}

TEST(HostRun, StartOfAMissingProgramReturns) {
    Probe probe;
    probe.env["VUK_DRIVE_X"] = std::string(VUK_BIN_DIR);
    // Only X: is given a folder in this test. The start from Q: has to come back to the caller,
    // with the poked byte kept.
    RunResult result = probe.run({"poke", "20000", "42", "exec", "Q:\\HOST_PROBE.EXE", "x"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "exec returned\n");
    EXPECT_EQ(probe.image_byte(0x20000), 0x42);
}

// A reader that went away must not stop the program before its image is
// written back: writes to standard output fail, and the program goes on.
TEST(HostRun, ClosedOutputPipeDoesNotKillTheProgram) {
    Probe probe;
    // These strings are built before the fork, so the child only has to rearrange its descriptors
    // and call execve.
    std::string path = program_path("host_probe");
    std::string ram = "VUK_RAM=" + probe.env["VUK_RAM"];
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Closed before the fork so that the child inherits no read end. With one still open, its
    // writes would land in the pipe and not fail.
    close(fds[0]);  // nobody will ever read
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[1]);
        // execve takes pointers to non-const char, hence the casts. Printing steps stand on both
        // sides of the poke, so the byte is changed amid output that nobody can receive.
        char* argv[] = {path.data(),
                        const_cast<char*>("front"),
                        const_cast<char*>("poke"),
                        const_cast<char*>("20000"),
                        const_cast<char*>("5c"),
                        const_cast<char*>("console"),
                        const_cast<char*>("lost"),
                        nullptr};
        char display[] = "VUK_DISPLAY=none";
        char* envp[] = {display, ram.data(), nullptr};
        execve(argv[0], argv, envp);
        // Reached only if execve fails. _exit skips the exit handlers and buffers copied from the
        // test process, and 127 then fails the status check below.
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A death by SIGPIPE shows up here as a signal, apart from an ordinary exit with a wrong
    // status.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(probe.image_byte(0x20000), 0x5c);
}

}  // namespace
