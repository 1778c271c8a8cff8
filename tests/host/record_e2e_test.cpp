// Recording a run and playing it back: headless with a key script, and in
// real time on a terminal with typed keys and the real clock's ticks, the
// replay gives the same frames, console text, image and exit status under
// the decoded form and the byte loop; a replay whose program text or image
// differs, or whose recording is damaged, does not start and changes
// nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/host/pty_program.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

const std::string examples_dir = VUK_SOURCE_DIR "/examples";

// What a run or its replay left.
struct Outcome {
    RunResult result;
    std::string frames;
    std::string image;
    std::string screen;  // the last screen (VUK_SCREEN_TEXT), of a replay
};

std::string read_if(const std::string& path) {
    return file_exists(path) ? read_file(path) : "";
}

// Replays `recording` with `vuk replay` in `interp`, captures in `dir`.
Outcome replay(const VukImage& image, const std::string& recording, const std::string& interp,
               std::vector<std::string> options = {}) {
    std::string frames = image.dir.file("replay-frames.txt");
    std::string out_image = image.dir.file("replay.img");
    std::string screen = image.dir.file("replay-screen.txt");
    for (const std::string& file : {frames, out_image, screen}) unlink(file.c_str());
    auto env = image.env({{"VUK_FRAMES", frames}, {"VUK_SCREEN_TEXT", screen}});
    if (!interp.empty()) env["VUK_INTERP"] = interp;
    std::vector<std::string> argv = {"vuk", "replay", recording, "--image-out", out_image};
    argv.insert(argv.end(), options.begin(), options.end());
    Outcome outcome;
    outcome.result = run_program(argv, env);
    outcome.frames = read_if(frames);
    outcome.image = read_if(out_image);
    outcome.screen = read_if(screen);
    return outcome;
}

void expect_same(const Outcome& recorded, const Outcome& replayed) {
    EXPECT_EQ(replayed.result.status, recorded.result.status) << replayed.result.err;
    EXPECT_EQ(replayed.result.out, recorded.result.out);
    EXPECT_EQ(replayed.result.err, recorded.result.err);
    EXPECT_FALSE(recorded.frames.empty());
    EXPECT_TRUE(replayed.frames == recorded.frames)
        << "the frames differ: " << recorded.frames.size() << " bytes recorded, "
        << replayed.frames.size() << " replayed";
    EXPECT_TRUE(replayed.image == recorded.image) << "the images differ";
}

struct RecordTest : ::testing::Test {
    VukImage image;
    std::string start;  // the image before the recorded run

    void SetUp() override {
        ASSERT_EQ(run_program({"vuk", "import-examples", examples_dir}, image.env()).status, 0);
        start = read_file(image.ram);
    }
    // Runs example NAME headless with its key script, recorded.
    Outcome record_headless(const std::string& name, const std::string& interp,
                            const std::string& recording, bool with_image) {
        std::string zone = name;
        for (char& c : zone) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string frames = image.dir.file("frames.txt");
        unlink(frames.c_str());
        auto env = image.env({{"VUK_FRAMES", frames},
                              {"VUK_KEYS", examples_dir + "/" + name + ".keys"},
                              {"VUK_RECORD", recording},
                              {"VUK_SEED", "4711"}});
        if (with_image) env["VUK_RECORD_IMAGE"] = "1";
        if (!interp.empty()) env["VUK_INTERP"] = interp;
        Outcome outcome;
        outcome.result = run_program({"vukrun", zone}, env);
        outcome.frames = read_if(frames);
        outcome.image = read_file(image.ram);
        return outcome;
    }
};

TEST_F(RecordTest, HeadlessRunReplaysAlikeUnderBothInterpreters) {
    // game: stars fall with the timer ticks; dice: the seed is the time of
    // day (VUK_SEED headless), which the replay is not given.
    for (const char* name : {"game", "dice"}) {
        for (const char* recorded_in : {"", "bytes"}) {
            SCOPED_TRACE(std::string(name) + " recorded " + recorded_in);
            write_file(image.ram, start);
            std::string recording = image.dir.file("run.vukrec");
            Outcome recorded = record_headless(name, recorded_in, recording, true);
            ASSERT_EQ(recorded.result.status, 0) << recorded.result.err;
            for (const char* replayed_in : {"", "bytes"}) {
                SCOPED_TRACE(std::string("replayed ") + replayed_in);
                expect_same(recorded, replay(image, recording, replayed_in));
            }
        }
    }
}

// The shell starts a game, the game ends and the shell is back: one
// recording, one replay.
TEST_F(RecordTest, ChainFromTheShellAndBackReplays) {
    std::string recording = image.dir.file("chain.vukrec");
    std::string frames = image.dir.file("frames.txt");
    Outcome recorded;
    recorded.result = run_program(
        {"vukmenu"}, image.env({{"VUK_KEYS", image.keys("wait 500\ntap EXE\nwait 1500\ntap "
                                                        "F1\nwait 800\ntap DOWN\nwait 500\n")},
                                {"VUK_FRAMES", frames},
                                {"VUK_TIMEOUT_MS", "5000"},
                                {"VUK_RECORD", recording},
                                {"VUK_RECORD_IMAGE", "1"}}));
    recorded.frames = read_if(frames);
    recorded.image = read_file(image.ram);
    ASSERT_EQ(recorded.result.status, 3) << recorded.result.err;
    ASSERT_TRUE(image.has("~BOUNCE")) << "the game ran";
    ASSERT_GT(recorded.frames.rfind("frame 1\n"), 0u) << "the shell came back";
    for (const char* replayed_in : {"", "bytes"}) {
        SCOPED_TRACE(std::string("replayed ") + replayed_in);
        expect_same(recorded, replay(image, recording, replayed_in));
    }
}

// A program that moves on by the ticks and the delay loops, ended by F1 or
// a signal, played on a terminal in real time.
TEST_F(RecordTest, RealTimeTerminalRunReplaysHeadless) {
    struct Case {
        const char* what;
        bool typed;        // random presses, 15 to 200 ms apart, then F1
        bool signal;       // ended by SIGTERM
        const char* keys;  // a key script in real time
    };
    const Case cases[] = {
        {"typed keys", true, false, nullptr},
        {"a signal", false, true, nullptr},
        {"the key script of game", false, false, "game"},
    };
    std::mt19937 random(24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(image.ram, start);
        std::string recording = image.dir.file("term.vukrec");
        std::string frames = image.dir.file("frames.txt");
        unlink(frames.c_str());
        std::map<std::string, std::string> env = {{"VUK_RAM", image.ram},
                                                  {"VUK_FRAMES", frames},
                                                  {"VUK_RECORD", recording},
                                                  {"VUK_RECORD_IMAGE", "1"}};
        if (c.keys != nullptr) env["VUK_KEYS"] = examples_dir + "/" + c.keys + ".keys";
        Outcome recorded;
        {
            PtyProgram program({"vukrun", c.keys != nullptr ? "GAME" : "BOUNCE"}, env,
                               TermKind::plain);
            ASSERT_TRUE(program.wait_keyboard());
            if (c.typed) {
                const char* presses[] = {"\x1b[A", "\x1b[B", "\x1b[C", "x", " "};
                for (int i = 0; i < 12; ++i) {
                    program.taps(presses[random() % 5], "", 1, 0,
                                 15 + static_cast<int>(random() % 186));
                }
                program.type("\x1bOP");
            }
            if (c.signal) {
                program.read_for(700);
                kill(program.pid, SIGTERM);
            }
            recorded.result.status = program.finish();
        }
        recorded.frames = read_if(frames);
        recorded.image = read_file(image.ram);
        ASSERT_EQ(recorded.result.status, c.signal ? 143 : 0);
        for (const char* replayed_in : {"", "bytes"}) {
            SCOPED_TRACE(std::string("replayed ") + replayed_in);
            Outcome replayed = replay(image, recording, replayed_in);
            // The terminal's picture is not the replay's: standard output
            // and error are compared headless, above.
            EXPECT_EQ(replayed.result.err, "");
            replayed.result.out.clear();
            replayed.result.err.clear();
            expect_same(recorded, replayed);
        }
    }
}

// Shown on a terminal at the recorded pace, a replay shows the headless
// replay's frames and ends as it does, whatever is typed meanwhile; Esc
// ends it early with the frames up to there.
TEST_F(RecordTest, PacedTerminalReplayShowsTheHeadlessFrames) {
    struct Case {
        const char* what;
        const char* keys;  // the recorded run's key script
        bool escape;       // Esc pressed during the replay
    };
    const Case cases[] = {
        {"played to its end", "wait 1500\ntap F1\n", false},
        {"ended by Esc", "wait 30000\ntap F1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(image.ram, start);
        std::string recording = image.dir.file("paced.vukrec");
        RunResult recorded =
            run_program({"vukrun", "BOUNCE"}, image.env({{"VUK_KEYS", image.keys(c.keys)},
                                                         {"VUK_TIMEOUT_MS", "60000"},
                                                         {"VUK_RECORD", recording},
                                                         {"VUK_RECORD_IMAGE", "1"}}));
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        Outcome headless = replay(image, recording, "");
        ASSERT_EQ(headless.result.status, 0) << headless.result.err;
        ASSERT_FALSE(headless.frames.empty());

        std::string frames = image.dir.file("paced-frames.txt");
        unlink(frames.c_str());
        int status = -1;
        std::string shown;
        {
            PtyProgram program({"vuk", "replay", recording, "--term"},
                               {{"VUK_RAM", image.ram}, {"VUK_FRAMES", frames}}, TermKind::plain);
            ASSERT_TRUE(program.wait_keyboard());
            // Keys of the program's own: the replay gives it the recorded ones.
            program.type("\x1b[C\x1b[Dx \x1bOP");
            if (c.escape) {
                program.read_for(800);
                program.type("\x1b");
            }
            status = program.finish();
            shown = program.out;
        }
        std::string paced = read_if(frames);
        EXPECT_EQ(status, 0);
        bool stopped = shown.find("vuk: replay: stopped at step ") != std::string::npos;
        EXPECT_EQ(stopped, c.escape) << shown.substr(shown.size() > 400 ? shown.size() - 400 : 0);
        if (c.escape) {
            // Stopped in its middle: a part of the frames, as the headless
            // replay has them.
            EXPECT_FALSE(paced.empty());
            EXPECT_LT(paced.size(), headless.frames.size());
            EXPECT_EQ(headless.frames.compare(0, paced.size(), paced), 0)
                << "the frames shown are not the headless replay's";
        } else {
            EXPECT_TRUE(paced == headless.frames)
                << "the frames differ: " << headless.frames.size() << " bytes headless, "
                << paced.size() << " paced";
        }
    }
}

TEST_F(RecordTest, ErrorReportAndStrictStatusReplay) {
    std::string source = image.dir.file("broken.vuk");
    write_file(source, "#FNCT MAIN\n#CLRS\n#TEXT .4 .4 \"Before\" .3\n#DRAW\n%A=.1/.0\n#FEND\n");
    std::string recording = image.dir.file("broken.vukrec");
    std::string frames = image.dir.file("frames.txt");
    Outcome recorded;
    recorded.result = run_program(
        {"vuk", "run", source, "--strict", "--record", recording, "--with-image"},
        image.env({{"VUK_FRAMES", frames}, {"VUK_KEYS", image.keys("wait 300\ntap F6\n")}}));
    recorded.frames = read_if(frames);
    recorded.image = read_file(image.ram);
    ASSERT_EQ(recorded.result.status, 4) << recorded.result.err;
    ASSERT_NE(recorded.result.err.find("broken.vuk:5:"), std::string::npos) << recorded.result.err;
    expect_same(recorded, replay(image, recording, ""));
}

// Nothing runs and nothing is written: the image stays as it was, no
// frame is captured, and the line says why.
TEST_F(RecordTest, RefusedReplaysChangeNothing) {
    std::string recording = image.dir.file("run.vukrec");
    ASSERT_EQ(record_headless("keys", "", recording, false).result.status, 0);
    std::string after = read_file(image.ram);
    std::string bytes = read_file(recording);
    struct Case {
        const char* what;
        std::string image;      // the image replayed against
        std::string recording;  // the recording's bytes
        std::string line;
    };
    std::string other_text = image.dir.file("other.img");
    {
        VukImage edited;
        write_file(edited.ram, start);
        ASSERT_TRUE(edited.put("KEYS", "VUK:\n#FNCT MAIN\n#FEND\n"));
        write_file(other_text, read_file(edited.ram));
    }
    size_t body = bytes.find("\nbody\n") + 6;
    std::string damaged = bytes;
    damaged[body + 12] = static_cast<char>(damaged[body + 12] ^ 1);
    const Case cases[] = {
        {"another program text", read_file(other_text), bytes,
         "vuk: replay: the program text of KEYS is not the one recorded; --force replays it "
         "anyway\n"},
        {"another image", after, bytes,
         "vuk: replay: the RAM image is not the one the recorded run started with"},
        {"a damaged recording", start, damaged,
         "vuk: " + recording + ": damaged at offset " + std::to_string(body) +
             ": the block's checksum does not match\n"},
        {"a cut-off recording", start, bytes.substr(0, bytes.size() - 3),
         "vuk: " + recording + ": truncated at offset " + std::to_string(body) +
             ": a block is cut off\n"},
        {"another program", start,
         "VUKREC 1\nprogram sh\nimage 0000000000000000\nbody\n" + bytes.substr(body),
         "vuk: " + recording + ": a run of sh, not of a program of the system\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(image.ram, c.image);
        write_file(recording, c.recording);
        Outcome replayed = replay(image, recording, "");
        EXPECT_NE(replayed.result.status, 0);
        EXPECT_EQ(replayed.result.err.rfind(c.line, 0), 0u) << replayed.result.err;
        EXPECT_EQ(replayed.result.out, "");
        EXPECT_EQ(replayed.frames, "");
        EXPECT_TRUE(replayed.image.empty()) << "an image was written";
        EXPECT_TRUE(read_file(image.ram) == c.image) << "the image changed";
    }
    // --force plays another image all the same (and says so).
    write_file(image.ram, after);
    write_file(recording, bytes);
    Outcome forced = replay(image, recording, "", {"--force"});
    EXPECT_NE(forced.result.err.find("replaying anyway (--force)"), std::string::npos)
        << forced.result.err;
    EXPECT_FALSE(forced.frames.empty());
}

// The frames of a VUK_FRAMES log, each as VUK_SCREEN_TEXT writes it.
std::vector<std::string> frames_of(const std::string& log) {
    std::vector<std::string> frames;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size() - 1;
        std::string line = log.substr(at, end + 1 - at);
        if (line.rfind("frame ", 0) == 0) {
            frames.emplace_back();
        } else if (!frames.empty()) {
            frames.back() += line;
        }
        at = end + 1;
    }
    return frames;
}

// --frame N stops once the Nth frame is shown, --to S at the safe point of
// step S, each with the captures of that moment; the frames before are
// those of the whole replay, under either interpreter.
TEST_F(RecordTest, ReplayStopsAtAFrameOrAStepWithItsCaptures) {
    std::string recording = image.dir.file("run.vukrec");
    Outcome recorded = record_headless("game", "", recording, true);
    ASSERT_EQ(recorded.result.status, 0) << recorded.result.err;
    std::vector<std::string> frames = frames_of(recorded.frames);
    ASSERT_GT(frames.size(), 100u);
    auto stop = [&](const std::string& option, uint64_t value, const std::string& interp) {
        return replay(image, recording, interp, {option, std::to_string(value)});
    };
    // The step and frame a stopped replay names.
    auto stopped_at = [](const Outcome& outcome, uint64_t* step, uint64_t* frame) {
        return std::sscanf(outcome.result.err.c_str(),
                           "vuk: replay: stopped at step %" SCNu64 ", frame %" SCNu64 "\n", step,
                           frame) == 2;
    };
    for (size_t n : {size_t{1}, size_t{100}, frames.size()}) {
        for (const char* interp : {"", "bytes"}) {
            SCOPED_TRACE("frame " + std::to_string(n) + " " + interp);
            Outcome at_frame = stop("--frame", n, interp);
            EXPECT_EQ(at_frame.result.status, 0) << at_frame.result.err;
            EXPECT_TRUE(at_frame.screen == frames[n - 1]);
            std::vector<std::string> shown = frames_of(at_frame.frames);
            ASSERT_EQ(shown.size(), n);
            EXPECT_TRUE(shown.back() == frames[n - 1]);
            EXPECT_FALSE(at_frame.image.empty()) << "--image-out written where it stopped";
            uint64_t step = 0, frame = 0;
            ASSERT_TRUE(stopped_at(at_frame, &step, &frame)) << at_frame.result.err;
            EXPECT_EQ(frame, n);
            // The safe point after it: the frames shown up to there.
            Outcome at_step = stop("--to", step + 1, interp);
            EXPECT_EQ(at_step.result.status, 0);
            uint64_t step_then = 0, frame_then = 0;
            ASSERT_TRUE(stopped_at(at_step, &step_then, &frame_then)) << at_step.result.err;
            EXPECT_EQ(step_then, step + 1);
            ASSERT_GE(frame_then, n);
            EXPECT_TRUE(at_step.screen == frames[frame_then - 1]);
            EXPECT_EQ(frames_of(at_step.frames).size(), frame_then);
        }
    }
    // Past the end: the whole run, as recorded, and a line that says so.
    Outcome past = stop("--to", 1000000000000, "");
    EXPECT_EQ(past.result.status, 0);
    EXPECT_TRUE(past.frames == recorded.frames);
    EXPECT_NE(past.result.err.find("vuk: replay: the run ended at step "), std::string::npos);
    for (const char* bad : {"0", "-3", "x"}) {
        EXPECT_EQ(run_program({"vuk", "replay", recording, "--to", bad}).err,
                  "vuk: --to needs a number from 1 up\n");
    }
}

// --keys writes a key script that, played headless, presses what the
// recorded run saw when it saw it.
TEST_F(RecordTest, KeyScriptFromARecordingPlaysTheSamePresses) {
    for (const char* name : {"keytest", "keys"}) {
        SCOPED_TRACE(name);
        write_file(image.ram, start);
        std::string recording = image.dir.file("run.vukrec");
        Outcome recorded = record_headless(name, "", recording, false);
        ASSERT_EQ(recorded.result.status, 0) << recorded.result.err;
        RunResult keys = run_program({"vuk", "replay", recording, "--keys"});
        ASSERT_EQ(keys.status, 0) << keys.err;
        EXPECT_EQ(keys.out.rfind("# Made by vuk replay --keys from ", 0), 0u);
        std::string script = image.dir.file("made.keys");
        write_file(script, keys.out);
        write_file(image.ram, start);
        std::string zone = name;
        for (char& c : zone) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string frames = image.dir.file("again.txt");
        unlink(frames.c_str());
        RunResult again = run_program({"vukrun", zone},
                                      image.env({{"VUK_KEYS", script}, {"VUK_FRAMES", frames}}));
        EXPECT_EQ(again.status, 0) << again.err;
        std::vector<std::string> want = frames_of(recorded.frames);
        std::vector<std::string> got = frames_of(read_if(frames));
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(got.back() == want.back()) << "the last screens differ";
    }
}

}  // namespace
