// Debian's Neovim, headless, with its built-in LSP client against
// `vuk lsp`: a diagnostic at its line and column, hover on a command, the
// definition from a #FRUN, completion after '#'.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/support/run.h"

namespace {

// Splits each line at its first space, so "diagnostic_line 3" gives key "diagnostic_line" and
// value "3", and later spaces stay in the value. A line without a space is dropped; a repeated key
// keeps its last value.
std::map<std::string, std::string> findings(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        if (space != std::string::npos) out[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

TEST(LspNeovim, DiagnosticHoverDefinitionAndCompletion) {
    if (std::system("command -v nvim >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no nvim (apt-get install neovim)";
    }
    TempDir dir;
    std::string file = dir.file("game.vuk");
    write_file(file,
               "VUK:\n"
               "#FNCT MAIN\n"
               "%A=.1\n"
               "#WAIT  .5\n"
               "#FRUN FRAME\n"
               "#FEND\n"
               "#FNCT FRAME\n"
               "#\n"
               "#FEND\n");
    std::string result = dir.file("result.txt");
    std::string script = std::string(VUK_SOURCE_DIR) + "/tests/lsp/nvim_client.lua";
    // No user config (-u NONE), no shada file (-i NONE) and no swap file (-n), so the run doesn't
    // depend on the developer's own editor state.
    RunResult run = run_program({"/usr/bin/env", "nvim", "--headless", "-u", "NONE", "-i", "NONE",
                                 "-n", file, "-c", "luafile " + script},
                                {{"VUK", program_path("vuk")}, {"RESULT", result}});
    std::map<std::string, std::string> found = findings(read_file(result));
    // Stops here with the editor's output if the script did not finish. A key missing from the map
    // reads as an empty string, so the checks below fail on it rather than crash.
    ASSERT_EQ(found["done"], "true") << run.err << run.out;
    EXPECT_EQ(found["client"], "true");
    EXPECT_EQ(found["diagnostics"], "2");  // the double space, and the "#" alone
    // Counted from 0: "#WAIT  .5" is the fourth line, and its spaces are at columns 5 and 6, so
    // the second one is marked.
    EXPECT_EQ(found["diagnostic_line"], "3");
    EXPECT_EQ(found["diagnostic_col"], "6");
    EXPECT_NE(found["diagnostic_message"].find("hint: two spaces in a row"), std::string::npos)
        << found["diagnostic_message"];
    EXPECT_NE(found["hover"].find("#FNCT name"), std::string::npos) << found["hover"];
    // Also from 0: "#FNCT FRAME" is the seventh line.
    EXPECT_EQ(found["definition_line"], "6");
    EXPECT_NE(found["completion"].find("#DISP"), std::string::npos) << found["completion"];
    EXPECT_NE(found["completion"].find("#FNCT ... #FEND"), std::string::npos);
}

}  // namespace
