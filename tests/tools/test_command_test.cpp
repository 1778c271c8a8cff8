// `vuk test`: key scripts and recordings in a folder played headless and
// held against the expectations beside them; --update writes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/run.h"

namespace {

// Keeps a count of its runs in slot 0, shows it, and waits for EXE.
const char* const program =
    "#FNCT MAIN\n#READ .0 %R\n%R=%R+.1\n#WRTE .0 %R\n#WRTE .5 .-7\n#CLRS\n"
    "#TEXT .4 .4 \"Run\" .3\n#PIXL .3 .2 .3\n#DRAW\n#PAUS\n#FEND\n";

// Gives each test a folder of its own with one complete case in it: count.vuk and the key script
// count.keys, paired by their common name. The tests let --update write the expectations from a
// real run, then change files in that folder and check the status and the lines `vuk test` prints.
struct VukTest : ::testing::Test {
    TempDir dir;
    // Has to stay below dir: members are initialised in order, and this path is made from it. The
    // folder itself exists only after SetUp.
    std::string cases = dir.file("cases");

    void SetUp() override {
        ASSERT_EQ(mkdir(cases.c_str(), 0755), 0);
        write_file(cases + "/count.vuk", program);
        write_file(cases + "/count.keys", "wait 200\ntap EXE\n");
    }
    RunResult vuk_test(std::vector<std::string> words,
                       std::map<std::string, std::string> env = {}) const {
        words.insert(words.begin(), {"vuk", "test"});
        // Set last, so the user's image is this path whatever env a test passes. Nothing here
        // creates the file, so a test can check that it is still absent.
        env["VUK_RAM"] = dir.file("user.img");
        return run_program(words, env);
    }
};

TEST_F(VukTest, UpdateWritesWhatTheRunEndsWithAndEachChangeFails) {
    RunResult updated = vuk_test({cases, "--update"});
    ASSERT_EQ(updated.status, 0) << updated.out << updated.err;
    EXPECT_EQ(updated.out, "updated " + cases + "/count.keys\n1 updated, 0 failed\n");
    // A line is the save zone, the slot and the value. Slot 0 had nothing saved, read as 0 and
    // became 1; `.-7` went to slot 5.
    EXPECT_EQ(read_file(cases + "/count.slots.txt"), "~COUNT 0 1\n~COUNT 5 -7\n");
    EXPECT_FALSE(file_exists(cases + "/count.status")) << "status 0 needs no file";
    EXPECT_FALSE(file_exists(cases + "/count.console.txt"));
    std::string screen = read_file(cases + "/count.screen.txt");
    // 64 rows of 128 characters, with a line feed after each row: 8256 bytes.
    ASSERT_EQ(screen.size(), 64u * 129u);

    // Passing means the count ended at 1 again, so this run did not start from the save of the
    // update's run; that would give ~COUNT 0 2.
    RunResult passed = vuk_test({cases});
    EXPECT_EQ(passed.status, 0) << passed.out << passed.err;
    EXPECT_EQ(passed.out, "pass " + cases + "/count.keys\n1 passed, 0 failed\n");

    std::string one_pixel = screen;
    // Row 2, column 3, both counted from 0, is at 2 * 129 + 3 = 261. Choosing the new digit by the
    // old one makes sure the pixel changes.
    one_pixel[2 * 129 + 3] = one_pixel[2 * 129 + 3] == '0' ? '4' : '0';
    struct Change {
        const char* file;
        std::string text;
        const char* said;
    };
    // Two entries alter files that --update wrote, two add files it left out. One thing is wrong
    // at a time, so the FAIL line can be compared whole.
    const Change changes[] = {
        {"count.screen.txt", one_pixel, "the screen differs in 1 pixels, the first in row 2"},
        {"count.slots.txt", "~COUNT 0 2\n~COUNT 5 -7\n", "the save slots differ at line 1"},
        {"count.status", "4\n", "exit status 0, expected 4"},
        {"count.console.txt", "hello\n", "the console text differs at line 1"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.file);
        std::string path = cases + "/" + change.file;
        bool had = file_exists(path);
        std::string before = had ? read_file(path) : "";
        write_file(path, change.text);
        RunResult failed = vuk_test({cases + "/count.keys"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.out,
                  "FAIL " + cases + "/count.keys: " + change.said + "\n0 passed, 1 failed\n");
        if (had) {
            write_file(path, before);
        } else {
            // A count.status left behind would make the next round fail over the exit status as
            // well.
            unlink(path.c_str());
        }
    }
    EXPECT_EQ(vuk_test({cases}).status, 0) << "every expectation is back";
}

TEST_F(VukTest, RecordingIsReplayedAndHeldToItsExpectations) {
    std::string recording = cases + "/count.played.vukrec";
    // --with-image puts the image into the recording, which lets the replay find COUNT without
    // being given rec.img.
    RunResult recorded =
        run_program({"vuk", "run", cases + "/count.vuk", "--record", recording, "--with-image"},
                    {{"VUK_RAM", dir.file("rec.img")}, {"VUK_KEYS", cases + "/count.keys"}});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_EQ(vuk_test({recording, "--update"}).status, 0);
    // The replay ran on the recording's image, not on the user's.
    EXPECT_EQ(read_file(cases + "/count.played.slots.txt"), "~COUNT 0 1\n~COUNT 5 -7\n");
    EXPECT_FALSE(file_exists(dir.file("user.img")));
    // Both cases of the folder, in name order, under either interpreter.
    ASSERT_EQ(vuk_test({cases + "/count.keys", "--update"}).status, 0);
    EXPECT_TRUE(read_file(cases + "/count.played.screen.txt") ==
                read_file(cases + "/count.screen.txt"))
        << "the recorded run ends as the key script's run does";
    for (const char* interp : {"decoded", "bytes"}) {
        RunResult both = vuk_test({cases}, {{"VUK_INTERP", interp}});
        EXPECT_EQ(both.status, 0) << both.out << both.err;
        EXPECT_EQ(both.out,
                  "pass " + cases + "/count.keys\npass " + recording + "\n2 passed, 0 failed\n");
    }
    // A damaged recording is one failed case, said with its offset; the
    // other cases still run.
    std::string bytes = read_file(recording);
    bytes[bytes.size() - 3] ^= 0x40;
    write_file(recording, bytes);
    RunResult damaged = vuk_test({cases});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("pass " + cases + "/count.keys\n"), std::string::npos);
    // The path stands twice, once as the name of the case and once in the message about the
    // damage; the offset itself is left open.
    EXPECT_NE(damaged.out.find("FAIL " + recording + ": " + recording + ": damaged at offset "),
              std::string::npos)
        << damaged.out;
    EXPECT_NE(damaged.out.find("1 passed, 1 failed\n"), std::string::npos);
}

TEST_F(VukTest, CasesThatCannotBeHeldToAnythingFail) {
    // No expectations yet; a key script without its program; a recording
    // whose image the replay does not have.
    write_file(cases + "/lost.keys", "tap EXE\n");
    std::string recording = cases + "/other.vukrec";
    ASSERT_EQ(run_program({"vuk", "run", cases + "/count.vuk", "--record", recording},
                          {{"VUK_RAM", dir.file("rec.img")}, {"VUK_KEYS", cases + "/count.keys"}})
                  .status,
              0);
    // With an expectation beside it, the recording gets past the check that stops count.keys, and
    // its replay is tried.
    write_file(cases + "/other.status", "0\n");
    RunResult run = vuk_test({cases});
    EXPECT_EQ(run.status, 1);
    // lost.keys has no expectations either, but its missing program is what gets reported.
    EXPECT_EQ(run.out, "FAIL " + cases +
                           "/count.keys: no expectations beside it (vuk test --update " +
                           "writes them)\n" + "FAIL " + cases + "/lost.keys: no program " + cases +
                           "/lost.vuk beside it\n" + "FAIL " + cases +
                           "/other.vukrec: replay: there is no program COUNT in the image; --force "
                           "replays it anyway\n" +
                           "0 passed, 3 failed\n");
    EXPECT_FALSE(file_exists(cases + "/other.screen.txt"));

    RunResult not_a_case = vuk_test({cases + "/count.vuk"});
    EXPECT_EQ(not_a_case.status, 1);
    EXPECT_NE(not_a_case.err.find("is not a folder, a key script (.keys) or a recording"),
              std::string::npos);
}

}  // namespace
