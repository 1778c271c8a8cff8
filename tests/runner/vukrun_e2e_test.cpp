// vukrun end to end: the zones of a run, the fatal reports, and the start of
// the return program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/vuk_image.h"

namespace {

// Lines in this program end in \r, and its MAIN is empty, so a run shows nothing and waits for no
// key; what a test sees comes from the start and end of a run.
const std::string ends_at_once = "VUK:\r#FNCT MAIN\r#FEND\r";

// A stand-in program that records its arguments into args.txt beside it.
std::string write_recorder(const TempDir& dir, const std::string& name) {
    std::string path = dir.file(name);
    // The script finds its own directory from $0, so args.txt lands beside it whatever the working
    // directory is. Started without arguments, echo still writes a lone newline, which tells
    // "started bare" from "never started".
    write_file(path, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    // Without the execute bits the file could not be started as a program.
    chmod(path.c_str(), 0755);
    return path;
}

TEST(Vukrun, RunsAProgramAndCleansUp) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", ends_at_once));
    RunResult run = run_program({"vukrun", "HELLO"}, image.env());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(image.has("~VUKTMP~"));
    // A new save zone holds 33 slots, 0 to 32, of 3 bytes each: 33 * 3 = 99 zero bytes. The length
    // is given explicitly because a string made from a literal would end at its first zero byte.
    EXPECT_EQ(image.get("~HELLO"), std::string(99, '\0'));
    EXPECT_NE(image.ls().find("vuksave"), std::string::npos) << image.ls();
}

TEST(Vukrun, WithoutAnArgumentReportsNoInputFileAndCreatesNothing) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", ends_at_once));
    std::string before = image.ls();
    // A fatal report waits for ESC, so the script has to supply the key or the run would not end
    // by itself.
    RunResult run = run_program({"vukrun"}, image.env({{"VUK_KEYS", image.keys("tap ESC\n")}}));
    EXPECT_EQ(run.status, 0);
    // The two spaces after the colon are the ones on either side of the name, which is empty here;
    // with a name the text reads "ERROR: ABC No input file".
    EXPECT_NE(run.out.find("ERROR:  No input file\n[ESC]"), std::string::npos) << run.out;
    EXPECT_EQ(image.ls(), before);
}

TEST(Vukrun, MissingSourceKeepsTheNewSaveZone) {
    VukImage image;
    ASSERT_TRUE(image.put("OTHER", ends_at_once));
    RunResult run =
        run_program({"vukrun", "ABC"}, image.env({{"VUK_KEYS", image.keys("tap ESC\n")}}));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("ERROR: ABC No input file\n[ESC]"), std::string::npos) << run.out;
    // The save zone is made even though the source cannot be found, and the fatal end does not
    // take it back; only the temporary zone must be gone.
    EXPECT_TRUE(image.has("~ABC"));
    EXPECT_FALSE(image.has("~VUKTMP~"));
}

// PROGRAMSXYZ is cut twice: its first eight characters, PROGRAMS, name the source, and "~" with
// its first seven gives ~PROGRAM, so both stay within eight characters.
TEST(Vukrun, LongNamesUseTheirFirstEightAndSevenCharacters) {
    VukImage image;
    ASSERT_TRUE(image.put("PROGRAMS", ends_at_once));
    RunResult run = run_program({"vukrun", "PROGRAMSXYZ"}, image.env());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(image.has("~PROGRAM"));
}

TEST(Vukrun, StaleTemporaryZoneIsReplacedAndSaveDataKept) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", ends_at_once));
    ASSERT_TRUE(image.plant("~VUKTMP~", std::string(500, 'x')));
    // The first and last bytes are set so that a save zone that was recreated, cleared or cut
    // short would differ from this one.
    std::string saved(99, '\0');
    saved[0] = 1;
    saved[98] = 7;
    ASSERT_TRUE(image.put("~HELLO", saved));
    RunResult run = run_program({"vukrun", "HELLO"}, image.env());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(image.has("~VUKTMP~"));
    EXPECT_EQ(image.get("~HELLO"), saved);
}

TEST(Vukrun, ShowsTheBannerWhileTokenizing) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", ends_at_once));
    std::string frames = image.dir.file("frames.txt");
    RunResult run = run_program({"vukrun", "HELLO"}, image.env({{"VUK_FRAMES", frames}}));
    ASSERT_EQ(run.status, 0) << run.out;
    std::string text = read_file(frames);
    // First frame: the banner; black text in the top lines, dark grey at 30.
    ASSERT_EQ(text.rfind("frame 1\n", 0), 0u) << text.substr(0, 200);
    // The header "frame 1\n" takes 8 characters. Each of the 64 rows is 128 digits and a newline,
    // 129 in all, so row y starts at y * 129, and taking 128 characters leaves the newline out.
    std::string frame = text.substr(8, 64 * 129);
    auto row = [&](int y) { return frame.substr(y * 129, 128); };
    bool black = false, dark = false;
    for (int y = 1; y < 24; ++y) black |= row(y).find('4') != std::string::npos;
    for (int y = 30; y < 35; ++y) dark |= row(y).find('3') != std::string::npos;
    EXPECT_TRUE(black);
    EXPECT_TRUE(dark);
    // The next frame is blank: the display is cleared before the run.
    ASSERT_NE(text.find("frame 2\n"), std::string::npos);
    std::string blank = text.substr(text.find("frame 2\n") + 8, 64 * 129);
    // Finding nothing but '0' and newlines means that no pixel is set.
    EXPECT_EQ(blank.find_first_not_of("0\n"), std::string::npos);
}

TEST(Vukrun, StartsTheReturnProgramFromTheFirstDriveThatHoldsIt) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", ends_at_once));
    TempDir empty_l, empty_m, drive_n;
    // The file is called vukmenu while the argument says VUKMENU.EXE: the lookup has to match the
    // lower-case name without its extension.
    write_recorder(drive_n, "vukmenu");
    RunResult run =
        run_program({"vukrun", "HELLO", "VUKMENU.EXE"}, image.env({{"VUK_DRIVE_L", empty_l.path},
                                                                   {"VUK_DRIVE_M", empty_m.path},
                                                                   {"VUK_DRIVE_N", drive_n.path}}));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // A single newline shows that the recorder ran and that it was given no arguments.
    EXPECT_EQ(read_file(drive_n.file("args.txt")), "\n");
    EXPECT_FALSE(image.has("~VUKTMP~"));
}

TEST(Vukrun, EndsQuietlyWhenNoDriveHoldsTheReturnProgram) {
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", ends_at_once));
    TempDir empty;
    RunResult run =
        run_program({"vukrun", "HELLO", "NOWHERE.EXE"}, image.env({{"VUK_DRIVE_L", empty.path}}));
    EXPECT_EQ(run.status, 0);
    // A return program that cannot be found is no error to the user: no report is printed, and no
    // key has to be scripted.
    EXPECT_EQ(run.out, "");
}

}  // namespace
