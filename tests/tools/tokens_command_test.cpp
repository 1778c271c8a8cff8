// `vuk tokens`: the token image as the interpreter reads it, as golden
// listings, and on every example program.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/vuk_image.h"

namespace fs = std::filesystem;

namespace {

// The file goes into the image's own temporary folder, and a second call with the same image
// overwrites it.
RunResult tokens_of(const VukImage& image, const std::string& text) {
    std::string file = image.dir.file("prog.vuk");
    write_file(file, text);
    return run_program({"vuk", "tokens", file}, image.env());
}

// The listing of a file, with the line numbers of the file (the tokenizer's
// own golden listings are in tests/lang/token_listing_test.cpp).
TEST(VukTokens, GoldenListings) {
    struct Case {
        const char* what;
        const char* text;
        const char* listing;
    };
    const Case cases[] = {
        {"a DATA section leaves only line ends; its bitmaps are listed",
         "VUK:\n#FNCT MAIN\n#DBMP [SHIP .0 .0\n#DBMP [NONE .8 .0\n#FEND\n#DATA\n#BITM [SHIP 8\n"
         "FF00FF00FF00FF00\n00000000000000FF\n0000000000000000\n#DEND\n",
         "  pos  line  statement\n"
         "    1     2  #FNCT MAIN\n"
         "    5     3  #DBMP [SHIP 0 0\n"
         "   16     4  #DBMP [NONE 8 0\n"
         "   27     5  #FEND\n"
         "\n"
         "functions   1 of 100 MAIN@5\n"
         "integers    0 of 100\n"
         "strings     0 of 10\n"
         "arrays      0 of 20\n"
         "sprites     0 of 50\n"
         "bitmaps     2 of 50 SHIP(8x8) NONE(undefined)\n"},
        {"spaces and stray bytes as they reach the interpreter",
         "#FNCT MAIN\n%A=.1 \n#IIFF %A=.1|%A=.2\n#FRUN\n#FEND\n",
         "  pos  line  statement\n"
         "    1     1  #FNCT MAIN\n"
         "    5     2  %A=1 \n"
         "   12     3  #IIFF %A=1|%A=2\n"
         "   26     4  #FRUN\n"
         "   29     5  #FEND\n"
         "\n"
         "functions   1 of 100 MAIN@5\n"
         "integers    1 of 100 A\n"
         "strings     0 of 10\n"
         "arrays      0 of 20\n"
         "sprites     0 of 50\n"
         "bitmaps     0 of 50\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        RunResult r = tokens_of(image, c.text);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.listing);
        // Listing a file needs no RAM image and must not create one as a side effect.
        EXPECT_FALSE(file_exists(image.ram));
    }
}

TEST(VukTokens, ReportsErrorsAsCheckDoesAndReadsZones) {
    VukImage image;
    RunResult r = tokens_of(image, "#FNCT MAIN\n%COUNTER=.1\n#FEND\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("prog.vuk:2:7: error: Error during compiling!"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("hint: "), std::string::npos) << r.err;
    ASSERT_TRUE(image.put("GAME", "VUK:\r#FNCT MAIN\r#HALT\r#FEND\r"));
    r = run_program({"vuk", "tokens", "GAME"}, image.env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("    5     3  #HALT\n"), std::string::npos) << r.out;
    // Listing changes nothing: the zone keeps its text, no ~VUKTMP~.
    EXPECT_EQ(image.get("GAME"), "VUK:\r#FNCT MAIN\r#HALT\r#FEND\r");
    EXPECT_FALSE(image.has("~VUKTMP~"));
    // An argument that is neither a file nor a zone is refused, and the message names both
    // possibilities.
    r = run_program({"vuk", "tokens", "NOSUCH"}, image.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no file or zone NOSUCH"), std::string::npos) << r.err;
}

// Every command of every example, outside its DATA sections, is named in
// the listing.
TEST(VukTokens, ListsEveryExample) {
    int examples = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(VUK_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".vuk") continue;
        ++examples;
        SCOPED_TRACE(entry.path().string());
        VukImage image;
        RunResult r = run_program({"vuk", "tokens", entry.path().string()}, image.env());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::set<std::string> commands;
        std::istringstream lines(read_file(entry.path().string()));
        std::string line;
        bool in_data = false;
        while (std::getline(lines, line)) {
            // The order of these three checks matters: the flag is set before the collecting line
            // and cleared after it, so neither #DATA nor #DEND is collected, nor any line between
            // them.
            if (line.rfind("#DATA", 0) == 0) in_data = true;
            // A command is # and four letters; parameters are cut off because the listing may
            // write them differently, as with .1 and 1.
            if (!in_data && line.size() >= 5 && line[0] == '#') commands.insert(line.substr(0, 5));
            if (line.rfind("#DEND", 0) == 0) in_data = false;
        }
        // Without this an example that yielded no commands would pass the loop below unchecked.
        EXPECT_FALSE(commands.empty());
        for (const std::string& command : commands) {
            EXPECT_NE(r.out.find("  " + command), std::string::npos) << command << "\n" << r.out;
        }
    }
    // Guards against an examples folder without .vuk files, where the loop would test nothing.
    EXPECT_GT(examples, 0);
}

}  // namespace
