// Where a command reads a zone: a source file of that name instead, and a
// name in the wrong case taken when exactly one zone matches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/vuk_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const coin = "VUK:\n#FNCT MAIN\n#DRAW\n#FEND\n";
const char* const art =
    "#DATA\n#BITM [AB 8\n"
    "0000000000000000\n0000000000000000\n0000000000000000\n#DEND\n";

// A web folder with stand-ins for the player's files.
std::string player_folder(const TempDir& dir) {
    std::string folder = dir.file("web");
    fs::create_directory(folder);
    write_file(folder + "/player.html", "<h1>@NAME@</h1>@SCRIPTS@");
    for (const char* f : {"page.css", "page.js", "vuk.js", "vuk.wasm"}) {
        write_file(folder + "/" + f, "x");
    }
    return folder;
}

TEST(ZoneOrFile, AZoneInTheWrongCaseIsTakenWhenOneMatches) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "COIN", "-"}, coin).status, 0);
    ASSERT_EQ(image.vuk({"put", "Two", "-"}, coin).status, 0);
    ASSERT_EQ(image.vuk({"put", "TWO", "-"}, coin).status, 0);
    std::string png = image.dir.file("c.png");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"get", "coin"}, 0, "vuk: taking zone COIN for coin\n"},
        {{"get", "cOiN"}, 0, "vuk: taking zone COIN for cOiN\n"},
        {{"tokens", "coin"}, 0, "vuk: taking zone COIN for coin\n"},
        {{"bitm-to-png", "coin", png},
         1,
         "vuk: taking zone COIN for coin\nvuk: coin holds no bitmaps\n"},
        {{"slots", "coin"},
         1,
         "vuk: taking zone COIN for coin\n"
         "vuk: no save zone ~COIN: coin has not written its slots yet\n"},
        // Several match: none is taken, and they are named.
        {{"get", "two"}, 1, "vuk: no zone two (TWO and Two match it but for case)\n"},
        // Deleting is never done on a guess.
        {{"rm", "coin"}, 1, "vuk: no zone coin (did you mean COIN?)\n"},
        {{"get", "coins"}, 1, "vuk: no zone coins\n"},
    };
    for (const Case& c : cases) {
        RunResult r = image.vuk(c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.args[0] == "get" && c.status == 0) {
            EXPECT_EQ(r.out, coin);
        }
    }
    EXPECT_EQ(image_zones(image.path).count("COIN"), 1u);
}

TEST(ZoneOrFile, SlotsSetFollowsTheMatchedProgram) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "COIN", "-"}, coin).status, 0);
    std::string file = image.dir.file("coin.vuk");
    write_file(file, coin);
    RunResult r = image.vuk({"slots", "coin", "--set", "3", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones.count("~COIN"), 1u);
    EXPECT_EQ(zones.count("~coin"), 0u);
    // The file stands for the zone vuk run stores it in.
    r = image.vuk({"slots", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 7\n"), std::string::npos) << r.out;
}

TEST(ZoneOrFile, BitmFromPngIntoAFileChangesTheFile) {
    ToolImage image;
    std::string source = image.dir.file("art.vuk");
    // A sheet the tool writes itself names its bitmap AB.
    write_file(image.dir.file("a.vuk"), art);
    std::string png = image.dir.file("a.png");
    ASSERT_EQ(image.vuk({"bitm-to-png", image.dir.file("a.vuk"), png}).status, 0);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", "VUK:\n#FNCT MAIN\n#FEND\n#DATA\n#DEND\n"},
        {"CR LF", "VUK:\r\n#FNCT MAIN\r\n#FEND\r\n#DATA\r\n#DEND\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(source, c.text);
        RunResult r = image.vuk({"bitm-from-png", png, "--into", source});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string changed = read_file(source);
        std::string expected = std::string(art).substr(6);  // without #DATA
        expected.erase(expected.size() - 6);                // without #DEND
        if (std::string(c.name) == "CR LF") {
            std::string crlf;
            for (char ch : expected) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
            expected = crlf;
            EXPECT_EQ(changed, "VUK:\r\n#FNCT MAIN\r\n#FEND\r\n#DATA\r\n" + expected + "#DEND\r\n");
        } else {
            EXPECT_EQ(changed, "VUK:\n#FNCT MAIN\n#FEND\n#DATA\n" + expected + "#DEND\n");
        }
        // The image was never touched.
        EXPECT_FALSE(fs::exists(image.path));
    }
}

TEST(ZoneOrFile, ExportHtmlPlaysASourceFile) {
    ToolImage image;
    std::string folder = player_folder(image.dir);
    std::string file = image.dir.file("coin.vuk");
    write_file(file, "#FNCT MAIN\n#FEND\n");  // vuk run puts the VUK: line in front
    std::string out = image.dir.file("out.html");
    RunResult r = run_program({"vuk", "export-html", file, out},
                              {{"VUK_RAM", image.path}, {"VUK_WEB_DIR", folder}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = read_file(out);
    EXPECT_NE(page.find("<h1>COIN</h1>"), std::string::npos) << page;
    // base64 of "VUK:\n#FNCT MAIN\n#FEND\n"
    EXPECT_NE(page.find("\"program\": \"VlVLOgojRk5DVCBNQUlOCiNGRU5ECg==\""), std::string::npos)
        << page;
    EXPECT_FALSE(fs::exists(image.path));

    // A zone in the wrong case, and the default file named after the zone.
    ASSERT_EQ(image.vuk({"put", "COIN", "-"}, coin).status, 0);
    fs::path previous = fs::current_path();
    fs::current_path(image.dir.file("web"));
    r = run_program({"vuk", "export-html", "coin"},
                    {{"VUK_RAM", image.path}, {"VUK_WEB_DIR", folder}});
    fs::current_path(previous);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vuk: taking zone COIN for coin\n");
    EXPECT_NE(read_file(folder + "/coin.html").find("<h1>COIN</h1>"), std::string::npos);
}

}  // namespace
