// VUK_INTERP: the decoded form (the default) and the byte loop alone run
// every example to the same end: the same frames, the same save slots, the
// same output and the same virtual clock, which a program hands to the one
// it starts (VUK_RESUME, read here by a stand-in return program).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/spawn.h"
#include "tests/support/vuk_image.h"

namespace fs = std::filesystem;

namespace {

const std::string examples_dir = VUK_SOURCE_DIR "/examples";

struct Ending {
    RunResult result;
    std::string frames;
    std::string resume;  // VUK_RESUME as the return program saw it
    std::string save;    // the save zone's data
};

// Runs examples/NAME.vuk (with its key script) on a fresh image, with a
// return program that keeps the VUK_RESUME it was started with.
Ending run_example(const std::string& name, const std::string& interp) {
    VukImage image;
    EXPECT_EQ(run_program({"vuk", "import-examples", examples_dir}, image.env()).status, 0);
    std::string recorder = image.dir.file("rec");
    write_file(recorder, "#!/bin/sh\nprintf '%s' \"$VUK_RESUME\" > \"$(dirname \"$0\")/resume\"\n");
    chmod(recorder.c_str(), 0755);
    std::string zone = name;
    for (char& c : zone) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto env = image.env({{"VUK_FRAMES", image.dir.file("frames.txt")},
                          {"VUK_DRIVE_L", image.dir.path},
                          {"VUK_TIMEOUT_MS", "120000"}});
    if (!interp.empty()) env["VUK_INTERP"] = interp;
    std::string keys = examples_dir + "/" + name + ".keys";
    if (file_exists(keys)) env["VUK_KEYS"] = keys;
    Ending ending;
    ending.result = run_program({"vukrun", zone, "REC"}, env);
    if (file_exists(image.dir.file("frames.txt")))
        ending.frames = read_file(image.dir.file("frames.txt"));
    if (file_exists(image.dir.file("resume"))) ending.resume = read_file(image.dir.file("resume"));
    ending.save = image.get("~" + zone.substr(0, 7));
    return ending;
}

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples_dir)) {
        if (entry.path().extension() == ".vuk") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VukInterp, DecodedAndByteLoopEndEveryExampleAlike) {
    for (const std::string& name : example_names()) {
        SCOPED_TRACE(name);
        Ending decoded = run_example(name, "");
        Ending bytes = run_example(name, "bytes");
        ASSERT_EQ(bytes.result.status, 0) << bytes.result.err;
        EXPECT_EQ(decoded.result.status, bytes.result.status);
        EXPECT_EQ(decoded.result.out, bytes.result.out);
        EXPECT_EQ(decoded.result.err, bytes.result.err);
        EXPECT_FALSE(bytes.resume.empty());
        EXPECT_EQ(decoded.resume, bytes.resume);
        EXPECT_FALSE(bytes.frames.empty());
        EXPECT_TRUE(decoded.frames == bytes.frames) << "the frames differ";
        EXPECT_EQ(decoded.save, bytes.save);
    }
}

// A loop the decoded form runs whole, cut by the time limit: the same
// frames up to the cut, and the same slot written last.
TEST(VukInterp, TimeLimitCutsBothAtTheSameStatement) {
    const std::string program =
        "VUK:\n#FNCT MAIN\n%I=%I+.1\n%S=%S+%I*.3|.7\n#IIFF %I|.500=.0\n#FRUN SHOW\n#FGOB\n#FEND\n"
        "#FNCT SHOW\n#WRTE .0 %I\n#PIXL %I/.500|.128 .5 .3\n#DRAW\n#FEND\n";
    std::string frames[2];
    std::string saves[2];
    const char* interps[2] = {"decoded", "bytes"};
    for (int k = 0; k < 2; ++k) {
        VukImage image;
        ASSERT_TRUE(image.put("CUT", program));
        RunResult result = run_program({"vukrun", "CUT"},
                                       image.env({{"VUK_INTERP", interps[k]},
                                                  {"VUK_TIMEOUT_MS", "2345"},
                                                  {"VUK_FRAMES", image.dir.file("frames.txt")}}));
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_EQ(result.err, "vuk: time limit reached\n");
        frames[k] = read_file(image.dir.file("frames.txt"));
        saves[k] = image.get("~CUT");
    }
    EXPECT_NE(frames[0].find("frame 2\n"), std::string::npos);
    EXPECT_TRUE(frames[0] == frames[1]) << "the frames differ";
    EXPECT_EQ(saves[0], saves[1]);
}

TEST(VukInterp, UnknownChoiceIsRefused) {
    VukImage image;
    ASSERT_TRUE(image.put("P", "VUK:\n#FNCT MAIN\n#FEND\n"));
    RunResult result = run_program({"vukrun", "P"}, image.env({{"VUK_INTERP", "fast"}}));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "vuk: VUK_INTERP: unknown interpreter 'fast' (decoded or bytes)\n");
}

// A signal reaches a program that runs in the decoded form only: it ends
// at once with the signal's status and its image written back.
TEST(VukInterp, SignalEndsAnEndlessDecodedLoop) {
    for (const char* interp : {"decoded", "bytes"}) {
        SCOPED_TRACE(interp);
        VukImage image;
        ASSERT_TRUE(image.put("SPIN",
                              "VUK:\n#FNCT MAIN\n#WRTE .0 .77\n#DRAW\n#FRUN LOOP\n#FEND\n"
                              "#FNCT LOOP\n%I=%I+.1\n%J=%J*.3|.7\n#FGOB\n#FEND\n"));
        std::string frames = image.dir.file("frames.txt");
        Spawned program =
            spawn_program({"vukrun", "SPIN"}, image.env({{"VUK_INTERP", interp},
                                                         {"VUK_TIMEOUT_MS", "100000000000"},
                                                         {"VUK_FRAMES", frames}}));
        // The banner is frame 1; frame 2 is shown just before the loop.
        for (int waited = 0; waited < 20000; waited += 10) {
            if (file_exists(frames) && read_file(frames).find("frame 2\n") != std::string::npos) {
                break;
            }
            usleep(10000);
        }
        usleep(50000);
        kill(program.pid, SIGTERM);
        RunResult result = finish_program(program, 20000);
        EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
        EXPECT_EQ(image.get("~SPIN").substr(0, 3), std::string("\0\0\x4d", 3));
    }
}

// vukrun in the terminal front end on a pseudo-terminal, where time is
// real and the budget is the statements until the next look at the clock;
// the exit status, or -1 when it did not end within 20 s.
int run_in_terminal(const VukImage& image, const std::string& zone, const std::string& interp) {
    ProgramLaunch launch;
    program_launch_prepare({"vukrun", zone},
                           {{"VUK_DISPLAY", "term"},
                            {"TERM", "xterm-256color"},
                            {"VUK_RAM", image.ram},
                            {"VUK_INTERP", interp}},
                           &launch);
    int master = -1;
    pid_t pid = program_launch_on_terminal(launch, 40, 140, &master);
    int status = -1;
    for (int waited = 0; waited < 20000; waited += 10) {
        pollfd fd = {master, POLLIN, 0};
        char buffer[4096];
        while (poll(&fd, 1, 0) > 0 && read(master, buffer, sizeof buffer) > 0) {
        }
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        usleep(10000);
    }
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    return status;
}

TEST(VukInterp, TerminalRunsBothToTheSameEnd) {
    const std::string program =
        "VUK:\n#FNCT MAIN\n#FRUN LOOP\n#WRTE .0 %S\n#WRTE .1 %I\n#FEND\n"
        "#FNCT LOOP\n%S=%S+%I*.3|.7\n%I=%I+.1\n#IIFF %I|.1000=.0\n#WAIT .1\n#IIFF %I<.20000\n"
        "#FGOB\n#FEND\n";
    // (S + I) * 3 wraps to 16 bits once I passes 10919.
    int16_t s = 0;
    for (int i = 0; i < 20000; ++i) {
        s = static_cast<int16_t>(static_cast<int16_t>(static_cast<int16_t>(s + i) * 3) % 7);
    }
    auto slot = [](int16_t v) {
        int magnitude = v > 0 ? v : -v;
        return std::string(1, v > 0 ? '\0' : '\1') + static_cast<char>(magnitude >> 8) +
               static_cast<char>(magnitude & 0xFF);
    };
    const std::string want = slot(s) + slot(20000);
    for (const char* interp : {"decoded", "bytes"}) {
        SCOPED_TRACE(interp);
        VukImage image;
        ASSERT_TRUE(image.put("TERM", program));
        EXPECT_EQ(run_in_terminal(image, "TERM", interp), 0);
        EXPECT_EQ(image.get("~TERM").substr(0, 6), want);
    }
}

}  // namespace
