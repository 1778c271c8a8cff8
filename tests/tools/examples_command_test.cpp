// `vuk import-examples` end to end: every FOLDER/*.vuk into its zone, zones
// already up to date or holding other text, files that cannot be imported,
// the default folder, and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/background.h"
#include "tests/tools/vuk_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const program = "VUK:\n#FNCT MAIN\n#FEND\n";

std::string folder_with(const TempDir& dir,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    std::string folder = dir.file("examples");
    fs::create_directory(folder);
    for (const auto& [name, text] : files) write_file(folder + "/" + name, text);
    return folder;
}

TEST(ImportExamples, PutsEveryVukFileInTheZoneVukRunWouldUse) {
    ToolImage image;
    std::string folder = folder_with(image.dir, {
                                                    {"hello.vuk", program},
                                                    {"Space-Race.vuk", "#FNCT MAIN\r\n#FEND\r\n"},
                                                    {"notes.txt", program},
                                                    {".draft.vuk", program},
                                                });
    fs::create_directory(folder + "/sub.vuk");
    RunResult r = image.vuk({"import-examples", folder});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> zones = image_zones(image.path);
    EXPECT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones["HELLO"], program);
    // The VUK: line put in front, CR LF pairs folded.
    EXPECT_EQ(zones["SPACE-RA"], "VUK:\n#FNCT MAIN\n#FEND\n");
    EXPECT_NE(r.out.find("SPACE-RA Space-Race.vuk: imported"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 imported, 0 up to date, 0 skipped"), std::string::npos) << r.out;
}

TEST(ImportExamples, LeavesZonesWithOtherTextUnlessForced) {
    ToolImage image;
    std::string folder = folder_with(
        image.dir, {{"same.vuk", program}, {"ran.vuk", program}, {"mine.vuk", program}});
    ASSERT_EQ(image.vuk({"put", "SAME", "-"}, program).status, 0);
    // A run has turned the line ends of this one into CR: still the same program.
    ASSERT_EQ(image.vuk({"put", "RAN", "-", "--raw"}, "VUK:\r#FNCT MAIN\r#FEND\r").status, 0);
    ASSERT_EQ(image.vuk({"put", "MINE", "-"}, "VUK:\nmy own\n").status, 0);

    // Leaving the user's own text alone is no failure.
    RunResult r = image.vuk({"import-examples", folder});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("zone MINE holds other text"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("0 imported, 2 up to date, 1 skipped"), std::string::npos) << r.out;
    std::map<std::string, std::string> zones = image_zones(image.path);
    EXPECT_EQ(zones["MINE"], "VUK:\nmy own\n");
    EXPECT_EQ(zones["RAN"], "VUK:\r#FNCT MAIN\r#FEND\r");

    r = image.vuk({"import-examples", folder, "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(image_zones(image.path)["MINE"], program);
}

// The first look (without the lock) only tells what to do; whether a zone
// still is the example's or free is seen again under the lock: a program
// the user stored meanwhile (here while the import waited for a program
// that held the image) is kept.
TEST(ImportExamples, AZoneFilledWhileTheImportWaitsIsKept) {
    ToolImage image;
    std::string folder = folder_with(image.dir, {{"game.vuk", program}});
    ASSERT_EQ(image.vuk({"ls"}).status, 0);
    int lock = open((image.path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);  // a program holds the image
    Background import({"vuk", "import-examples", folder}, {{"VUK_RAM", image.path}});
    ASSERT_TRUE(import.wait_for_err("vuk: waiting for"));
    // Meanwhile the holder stores the user's own GAME (as vuk put would).
    ToolImage other;
    ASSERT_EQ(other.vuk({"put", "GAME", "-"}, "my own game").status, 0);
    ASSERT_EQ(rename(other.path.c_str(), image.path.c_str()), 0);
    close(lock);
    EXPECT_EQ(import.finish(), 0) << import.err;
    EXPECT_NE(import.err.find("zone GAME holds other text; game.vuk skipped"), std::string::npos)
        << import.err;
    EXPECT_EQ(image_zones(image.path)["GAME"], "my own game");
}

TEST(ImportExamples, SkipsWhatCannotBeImportedAndImportsTheRest) {
    ToolImage image;
    std::string folder = folder_with(image.dir, {
                                                    {"good.vuk", program},
                                                    {"GAME.vuk", program},
                                                    {"game.vuk", "VUK:\nthe other\n"},
                                                    {"my game.vuk", program},
                                                    {"big.vuk", std::string(70000, 'x')},
                                                    {"~vuktmp~.vuk", program},
                                                    {"\x1b]0;t\x07.vuk", program},
                                                });
    RunResult r = image.vuk({"import-examples", folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("GAME.vuk and game.vuk would both be zone GAME"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("my game.vuk: zone name 'MY\\x20GAME'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("big.vuk is too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("~vuktmp~.vuk: zone name '~VUKTMP~' is the interpreter's temporary zone"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\\x1B]0;t\\x07.vuk: zone name '\\x1B]0;T\\x07' holds the byte \\x1B"),
              std::string::npos)
        << r.err;
    for (char c : r.err) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << r.err;
    std::map<std::string, std::string> zones = image_zones(image.path);
    EXPECT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones["GOOD"], program);
    EXPECT_EQ(zones["GAME"], program);  // the first in name order
}

TEST(ImportExamples, DefaultFolderIsTheInstalledOneElseTheSourceTree) {
    ToolImage image;
    RunResult r = image.vuk({"import-examples"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> zones = image_zones(image.path);
    EXPECT_EQ(zones["HELLO"], read_file(VUK_SOURCE_DIR "/examples/hello.vuk"));
    EXPECT_EQ(zones.count("GAME"), 1u);

    // An installed vuk reads BIN/../share/vuk/examples.
    std::string bin = image.dir.file("prefix/bin");
    std::string share = image.dir.file("prefix/share/vuk/examples");
    fs::create_directories(bin);
    fs::create_directories(share);
    fs::copy_file(program_path("vuk"), bin + "/vuk");
    write_file(share + "/only.vuk", program);
    std::string other = image.dir.file("other.img");
    r = run_program({bin + "/vuk", "import-examples"}, {{"VUK_RAM", other}});
    ASSERT_EQ(r.status, 0) << r.err;
    zones = image_zones(other);
    EXPECT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones["ONLY"], program);
}

TEST(ImportExamples, Refusals) {
    ToolImage image;
    std::string empty = image.dir.file("empty");
    fs::create_directory(empty);
    write_file(empty + "/readme.txt", "no programs here");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"import-examples", image.dir.file("missing")}, 1, "is not a folder"},
        {{"import-examples", empty}, 1, "no .vuk files in"},
        {{"import-examples", empty, empty}, 1, "usage: vuk import-examples"},
        {{"import-examples", "--all"}, 1, "--all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult r = image.vuk(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(file_exists(image.path));

    // A file that is not a RAM image is refused and left as it was.
    std::string bad(1000, '\x01');
    write_file(image.path, bad);
    RunResult r = image.vuk({"import-examples", VUK_SOURCE_DIR "/examples"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(image.path), bad);
}

}  // namespace
