// `vuk export-html` end to end on a stand-in player folder: the page holds
// the program's exact bytes, the module and the page's own files, the name
// is escaped wherever it appears, and the refusals. The exported page
// playing in a browser is tested by tests/web.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/tools/vuk_fixture.h"
#include "tools/export_html_command.h"

namespace fs = std::filesystem;

namespace {

const char* const program = "VUK:\n#FNCT MAIN\n#TEXT .1 .1 \"</script>\" .3\n#DRAW\n#FEND\n";

// A player folder as `make web` leaves it, with small stand-ins.
std::string player_folder(const TempDir& dir, const std::string& module_script = "var m = 1;") {
    std::string folder = dir.file("web");
    fs::create_directory(folder);
    write_file(folder + "/player.html",
               "<title>VUK - @NAME@</title><style>@STYLE@</style><h1>@NAME@</h1>@SCRIPTS@");
    write_file(folder + "/page.css", "body { color: red; }");
    write_file(folder + "/page.js", "var p = 2;");
    write_file(folder + "/vuk.js", module_script);
    write_file(folder + "/vuk.wasm", std::string("\0asm\1\0\0\0", 8));
    return folder;
}

RunResult export_html(const ToolImage& image, const std::string& folder,
                      const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"vuk", "export-html"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {{"VUK_RAM", image.path}, {"VUK_WEB_DIR", folder}});
}

TEST(ExportHtml, OnePageWithTheProgramTheModuleAndThePagesFiles) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "HELLO", "-"}, program).status, 0);
    std::string folder = player_folder(image.dir);
    std::string out = image.dir.file("hello.html");
    RunResult r = export_html(image, folder, {"HELLO", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = read_file(out);
    EXPECT_NE(page.find("<title>VUK - HELLO</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<style>body { color: red; }</style>"), std::string::npos);
    EXPECT_NE(page.find("var m = 1;"), std::string::npos);
    EXPECT_NE(page.find("var p = 2;"), std::string::npos);
    // The program as base64 (its "</script>" cannot end the element), the
    // module's bytes the same way.
    std::string encoded =
        "VlVLOgojRk5DVCBNQUlOCiNURVhUIC4xIC4xICI8L3NjcmlwdD4iIC4zCiNEUkFXCiNGRU5ECg==";
    EXPECT_NE(page.find("\"program\": \"" + encoded + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("\"wasm\": \"AGFzbQEAAAA=\""), std::string::npos) << page;
    EXPECT_EQ(page.find("</script>\" .3"), std::string::npos);
    EXPECT_NE(r.out.find("HELLO: " + out), std::string::npos) << r.out;
    // Reading changes nothing in the image.
    EXPECT_EQ(image_zones(image.path).size(), 1u);
}

TEST(ExportHtml, TheNameIsEscapedAndTheDefaultFileIsSafe) {
    std::string error;
    std::string page =
        export_html_page("<a>&'\"", "VUK:\n", "@NAME@|@SCRIPTS@", "", "", "", "", &error);
    EXPECT_EQ(page.substr(0, page.find('|')), "&lt;a&gt;&amp;&#39;&quot;");
    EXPECT_NE(page.find("\"name\": \"\\u003ca\\u003e\\u0026\\u0027\\u0022\""), std::string::npos)
        << page;
    EXPECT_EQ(export_html_default_file("HELLO"), "hello.html");
    EXPECT_EQ(export_html_default_file("../A/B~1"), "___a_b_1.html");
    EXPECT_EQ(export_html_default_file("-GAME-1"), "_game-1.html");
    // A script that would end its element early is refused.
    page = export_html_page("A", "VUK:\n", "@SCRIPTS@", "", "x = '</SCRIPT>'", "", "", &error);
    EXPECT_EQ(page, "");
    EXPECT_NE(error.find("</script"), std::string::npos);
}

// The template is filled in one pass: a name, a style or a script that
// holds a placeholder's mark keeps it as text.
TEST(ExportHtml, PlaceholdersInWhatIsPutInStayText) {
    const std::string player =
        "<title>@NAME@</title><style>@STYLE@</style><h1>@NAME@</h1>@SCRIPTS@";
    struct Case {
        const char* name;
        const char* style;
        const char* expected;  // the page up to the scripts
    } cases[] = {
        {"@STYLE@", "b{}", "<title>@STYLE@</title><style>b{}</style><h1>@STYLE@</h1>"},
        {"@NAME@", "@NAME@", "<title>@NAME@</title><style>@NAME@</style><h1>@NAME@</h1>"},
        {"A", "@SCRIPTS@", "<title>A</title><style>@SCRIPTS@</style><h1>A</h1>"},
        {"@@S@", "@", "<title>@@S@</title><style>@</style><h1>@@S@</h1>"},
        {"<@S&", "", "<title>&lt;@S&amp;</title><style></style><h1>&lt;@S&amp;</h1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::string page = export_html_page(c.name, "VUK:\n", player, c.style, "", "", "", &error);
        ASSERT_NE(page, "") << error;
        EXPECT_EQ(page.substr(0, page.find("<script>")), c.expected);
        EXPECT_EQ(page.find("@SCRIPTS@", page.find("<script>")), std::string::npos);
    }
    // The scripts go in once.
    std::string error;
    for (const char* template_text : {"@NAME@", "@SCRIPTS@@SCRIPTS@", "@SCRIPTS"}) {
        SCOPED_TRACE(template_text);
        EXPECT_EQ(export_html_page("A", "VUK:\n", template_text, "", "", "", "", &error), "");
        EXPECT_NE(error.find("@SCRIPTS@"), std::string::npos) << error;
    }
}

// A name with a leading '-' is given after "--", as on the command line;
// the page's own commands give it the same way (tests/web plays one).
TEST(ExportHtml, NamesThatLookLikeOptionsOrPlaceholders) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "--", "-GAME", "-"}, program).status, 0);
    ASSERT_EQ(image.vuk({"put", "@STYLE@", "-"}, program).status, 0);
    std::string folder = player_folder(image.dir);
    std::string dash = image.dir.file("dash.html"), style = image.dir.file("style.html");
    RunResult r = export_html(image, folder, {"--", "-GAME", dash});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dash).find("<title>VUK - -GAME</title>"), std::string::npos);
    EXPECT_NE(read_file(dash).find("\"name\": \"\\u002dGAME\""), std::string::npos);
    r = export_html(image, folder, {"@STYLE@", style});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = read_file(style);
    EXPECT_NE(page.find("<title>VUK - @STYLE@</title><style>body { color: red; }</style>"
                        "<h1>@STYLE@</h1>"),
              std::string::npos)
        << page.substr(0, 200);
}

TEST(ExportHtml, WritesTheDefaultFileInTheCurrentFolder) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "GAME", "-"}, program).status, 0);
    std::string folder = player_folder(image.dir);
    fs::path previous = fs::current_path();
    fs::current_path(image.dir.path);
    RunResult r = export_html(image, folder, {"GAME"});
    fs::current_path(previous);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(image.dir.file("game.html")));
}

// Exporting only reads the image: like vuk get it never waits for a
// program that holds the image.
TEST(ExportHtml, ReadsWhileAProgramHoldsTheImage) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "HELLO", "-"}, program).status, 0);
    int lock = open((image.path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::string out = image.dir.file("hello.html");
    RunResult r = export_html(image, player_folder(image.dir), {"--no-wait", "HELLO", out});
    close(lock);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out));
}

TEST(ExportHtml, Refusals) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "NOTES", "-"}, "just text\n").status, 0);
    ASSERT_EQ(image.vuk({"put", "HELLO", "-"}, program).status, 0);
    std::string folder = player_folder(image.dir);
    std::string out = image.dir.file("out.html");
    struct Case {
        std::vector<std::string> args;
        std::string folder;
        const char* message;
    } cases[] = {
        {{"NOPE", out}, folder, "vuk: no zone NOPE"},
        {{"NOTES", out}, folder, "not a VUK program"},
        {{}, folder, "usage: vuk export-html SOURCE [FILE]"},
        {{"HELLO", out}, image.dir.file("missing"), "no browser edition to export with"},
        {{"TOOLONGNAME", out}, folder, "TOOLONGNAME"},
    };
    for (const Case& c : cases) {
        RunResult r = export_html(image, c.folder, c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
    // A module script with "</script" in it cannot be put in a page.
    std::string bad = image.dir.file("bad");
    fs::create_directory(bad);
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::copy_file(entry.path(), bad + "/" + entry.path().filename().string());
    }
    write_file(bad + "/vuk.js", "s = '</script>';");
    RunResult r = export_html(image, bad, {"HELLO", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("</script"), std::string::npos) << r.err;
}

}  // namespace
