// `vuk commands`: the language's command list as a user reads it, from the
// one list the tokenizer, the interpreter and the check are made from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/commands.h"
#include "tests/tools/vuk_fixture.h"

namespace {

// Walks command_info and looks each command up in the printed text, so a command added to the list
// is covered here without an edit. The order of the rows and any extra rows are not checked.
TEST(LanguageCommands, ListsEveryCommandWithItsSynopsisAndSummary) {
    ToolImage image;
    RunResult r = image.vuk({"commands"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const CommandInfo& info : command_info) {
        SCOPED_TRACE(info.keyword);
        std::string synopsis = command_synopsis(info);
        // The newline and indent tie the match to the start of a row, and the space after it keeps
        // a synopsis from matching a longer one that begins with it.
        size_t at = r.out.find("\n  " + synopsis + " ");
        ASSERT_NE(at, std::string::npos) << r.out;
        size_t end = r.out.find('\n', at + 1);
        std::string line = r.out.substr(at + 1, end - at - 1);
        // The row starts with two spaces, so 2 + synopsis.size() is the column just past the
        // synopsis; the padding is skipped and the rest must equal the summary to the last
        // character.
        EXPECT_EQ(line.substr(line.find_first_not_of(' ', 2 + synopsis.size())), info.summary);
    }
}

TEST(LanguageCommands, OneCommandTellsWhatItDoesAndEachParameter) {
    ToolImage image;
    RunResult r = image.vuk({"commands", "pixt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("#PIXT x y dest\nreads a pixel\n\nPuts the pixel at (x, y)", 0), 0u)
        << r.out;
    // Names are padded to 12 columns after the indent: "dest" takes 8 spaces, "x" takes 11.
    EXPECT_NE(r.out.find("\n  dest        " + std::string(param_kind_text(PARAM_DEST)) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  x           an expression\n"), std::string::npos) << r.out;
    EXPECT_EQ(image.vuk({"commands", "#PIXT"}).out, r.out);
    EXPECT_EQ(image.vuk({"commands", "PIXT"}).out, r.out);
    // Every line of the description fits a terminal.
    for (const std::string& line : text_lines(r.out)) EXPECT_LE(line.size(), 78u) << line;
}

TEST(LanguageCommands, RefusesWhatIsNoCommand) {
    ToolImage image;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // PIXTX shows that a known keyword with more letters after it is refused, and the escape byte
    // must come back as the four printable characters \x1B.
    const Case cases[] = {
        {{"commands", "XYZW"}, "vuk: the language has no command 'XYZW' (see vuk commands)\n"},
        {{"commands", "%INT"}, "vuk: the language has no command '%INT' (see vuk commands)\n"},
        {{"commands", "PIXTX"}, "vuk: the language has no command 'PIXTX' (see vuk commands)\n"},
        {{"commands", "A\x1b[2J"},
         "vuk: the language has no command 'A\\x1B[2J' (see vuk commands)\n"},
        {{"commands", "PIXT", "LINE"}, "vuk: usage: vuk commands [KEYWORD]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        RunResult r = image.vuk(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
