// Runs every example program of examples/ headless and compares the last
// frame it shows with the capture checked in beside it.
//
// For examples/NAME.vuk: the examples go into a fresh RAM image with
// `vuk import-examples`, then `vukrun NAME` (the zone name in capitals) runs
// with the key script examples/NAME.keys, when there is one, and must end by
// itself (status 0, no error report) well inside VUK_TIMEOUT_MS. Its last
// frame (VUK_SCREEN_TEXT) must equal examples/NAME.screen.txt.
//
// On a mismatch the frame is written to BUILD/examples-actual/NAME.screen.txt
// and NAME.png for a look. VUK_UPDATE_CAPTURES=1 in the test's environment
// writes it over the checked-in capture instead; look at the PNG before
// committing a capture made that way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const std::string examples_dir = VUK_SOURCE_DIR "/examples";
const std::string actual_dir = (fs::path(VUK_BIN_DIR).parent_path() / "examples-actual").string();

// Long enough for the longest example, short enough that a hang fails fast.
const char* const timeout_ms = "120000";

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples_dir, error)) {
        if (entry.path().extension() == ".vuk") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string zone_of(const std::string& name) {
    std::string zone = name;
    for (char& c : zone) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return zone;
}

// A RAM image in a temporary folder holding every example.
struct ExampleImage {
    TempDir dir;
    std::string ram = dir.file("ram.img");
    RunResult imported = run_program({"vuk", "import-examples", examples_dir}, {{"VUK_RAM", ram}});
};

struct ExampleRun {
    RunResult result;
    std::string screen;  // the capture; empty when no frame was shown
    std::string png;     // path of the same frame as a PNG
};

ExampleRun run_example(const ExampleImage& image, const std::string& name,
                       const std::string& keys) {
    ExampleRun run;
    std::string text = image.dir.file(name + ".screen.txt");
    run.png = image.dir.file(name + ".png");
    std::map<std::string, std::string> env = {{"VUK_RAM", image.ram},
                                              {"VUK_TIMEOUT_MS", timeout_ms},
                                              {"VUK_SCREEN_TEXT", text},
                                              {"VUK_SCREEN_PNG", run.png}};
    if (!keys.empty()) env["VUK_KEYS"] = keys;
    run.result = run_program({"vukrun", zone_of(name)}, env);
    if (file_exists(text)) run.screen = read_file(text);
    return run;
}

// Where two captures first differ, and in how many pixels.
std::string screen_difference(const std::string& want, const std::string& got) {
    int pixels = 0;
    int first_row = -1;
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        if (want[i] == got[i]) continue;
        ++pixels;
        if (first_row < 0) first_row = static_cast<int>(i / 129);
    }
    std::string text = std::to_string(pixels) + " pixels differ";
    if (want.size() != got.size())
        text += "; sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    if (first_row >= 0) {
        size_t at = static_cast<size_t>(first_row) * 129;
        text += "; first at row " + std::to_string(first_row) + ":\n  want " +
                want.substr(at, 128) + "\n  got  " + got.substr(at, 128);
    }
    return text;
}

// The value of save slot k in a save zone's data (sign byte, then the
// magnitude high byte first); bytes past the end read as 0.
int slot_value(const std::string& data, int k) {
    auto byte = [&](size_t i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0; };
    size_t at = static_cast<size_t>(k) * 3;
    int magnitude = byte(at + 1) * 256 + byte(at + 2);
    return byte(at) == 0 ? magnitude : -magnitude;
}

// Keeps the frame a run showed in BUILD/examples-actual, to be looked at.
void keep_frame(const std::string& name, const ExampleRun& run) {
    fs::create_directories(actual_dir);
    write_file(actual_dir + "/" + name + ".screen.txt", run.screen);
    fs::copy_file(run.png, actual_dir + "/" + name + ".png", fs::copy_options::overwrite_existing);
}

class ExampleCapture : public testing::TestWithParam<std::string> {};

TEST_P(ExampleCapture, LastFrameIsTheCheckedInOne) {
    const std::string& name = GetParam();
    ExampleImage image;
    ASSERT_EQ(image.imported.status, 0) << image.imported.err;
    std::string keys = examples_dir + "/" + name + ".keys";
    ExampleRun run = run_example(image, name, file_exists(keys) ? keys : "");
    ASSERT_NE(run.result.status, 3)
        << name << " did not end within " << timeout_ms << " virtual ms";
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.out.find("ERROR"), std::string::npos) << run.result.out;
    EXPECT_EQ(run.result.err, "");
    ASSERT_EQ(run.screen.size(), 64u * 129u) << name << " showed no frame";

    std::string capture = examples_dir + "/" + name + ".screen.txt";
    const char* update = std::getenv("VUK_UPDATE_CAPTURES");
    if (update != nullptr && std::string(update) == "1") {
        write_file(capture, run.screen);
        keep_frame(name, run);
        std::printf("rewrote %s; look at %s/%s.png\n", capture.c_str(), actual_dir.c_str(),
                    name.c_str());
        return;
    }
    ASSERT_TRUE(file_exists(capture)) << capture << " is missing (VUK_UPDATE_CAPTURES=1 makes it)";
    std::string want = read_file(capture);
    if (want == run.screen) return;
    keep_frame(name, run);
    ADD_FAILURE() << name << ": the last frame is not " << capture << " ("
                  << screen_difference(want, run.screen) << ")\nthe frame shown is in "
                  << actual_dir;
}

// No example ends by itself: without its key script it is still on its
// screen when the time runs out. And the program writes on the screen which
// key ends it (EXE, F1 or the break key).
TEST_P(ExampleCapture, WaitsForTheKeyItNames) {
    const std::string& name = GetParam();
    ExampleImage image;
    ASSERT_EQ(image.imported.status, 0) << image.imported.err;
    RunResult run = run_program({"vukrun", zone_of(name)},
                                {{"VUK_RAM", image.ram}, {"VUK_TIMEOUT_MS", "20000"}});
    EXPECT_EQ(run.status, 3) << name << " ended by itself: " << run.out;
    std::string source = read_file(examples_dir + "/" + name + ".vuk");
    bool named = false;
    size_t at = 0;
    while (!named && (at = source.find("#TEXT", at)) != std::string::npos) {
        std::string line = source.substr(at, source.find('\n', at) - at);
        named = line.find("end") != std::string::npos &&
                (line.find("EXE") != std::string::npos || line.find("F1") != std::string::npos ||
                 line.find("BREAK") != std::string::npos);
        ++at;
    }
    EXPECT_TRUE(named) << name << " does not say which key ends it";
}

// Each example is a test of its own, named after it.
std::string example_test_name(const testing::TestParamInfo<std::string>& param) {
    return param.param;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleCapture, testing::ValuesIn(example_names()),
                         example_test_name);

TEST(ExamplesFolder, HoldsTheExamplesWithTheirFiles) {
    std::vector<std::string> names = example_names();
    for (const char* wanted : {"hello", "draw", "keytest", "game", "scroller", "life"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The zone name is the file name in capitals, so it must fit one.
        EXPECT_LE(name.size(), 8u);
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c)) ||
                   std::isdigit(static_cast<unsigned char>(c));
        }));
    }
    // No key script or capture is left behind without its program.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples_dir, error)) {
        std::string file = entry.path().filename().string();
        std::string stem = file.substr(0, file.find('.'));
        if (file == "README.md" || entry.path().extension() == ".vuk") continue;
        EXPECT_NE(std::find(names.begin(), names.end(), stem), names.end()) << file;
    }
}

// The game keeps its best score in save slot 0: a better game raises it, a
// worse one leaves it.
TEST(GameExample, KeepsTheBestScoreBetweenRuns) {
    ExampleImage image;
    ASSERT_EQ(image.imported.status, 0) << image.imported.err;
    auto best = [&] {
        RunResult saved =
            run_program({"vuk", "get", "~GAME", "-", "--raw"}, {{"VUK_RAM", image.ram}});
        EXPECT_EQ(saved.status, 0) << saved.err;
        return slot_value(saved.out, 0);
    };
    ExampleRun played = run_example(image, "game", examples_dir + "/game.keys");
    ASSERT_EQ(played.result.status, 0) << played.result.err;
    int first = best();
    EXPECT_GT(first, 5);

    // Standing still: a rock soon ends the game, with a lower score.
    std::string idle = image.dir.file("idle.keys");
    write_file(idle, "wait 60000\ntap F1\n");
    ExampleRun idled = run_example(image, "game", idle);
    ASSERT_EQ(idled.result.status, 0) << idled.result.err;
    EXPECT_EQ(best(), first);
}

}  // namespace
