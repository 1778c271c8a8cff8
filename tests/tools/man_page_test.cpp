// The manual pages the build makes (build/man/NAME.1) say what the programs'
// --help says, word for word: every program with a --help text has a page,
// and the page's synopsis and description, read back from roff, are the
// help text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tools/commands.h"

namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string unescape(std::string line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            char next = line[++i];
            if (next == '-') out += '-';
            if (next == 'e') out += '\\';
            continue;  // \& and anything else: nothing
        }
        out += line[i];
    }
    return out;
}

// A name as roff writes it: every - escaped.
std::string unescape_not(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The text of the SYNOPSIS and DESCRIPTION sections, macros taken out, and
// the NAME line.
struct Page {
    std::string body;
    std::string name_line;
};

Page read_page(const std::string& roff) {
    Page page;
    std::istringstream in(roff);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            continue;
        }
        std::string text = line;
        if (line.rfind(".B ", 0) == 0 || line.rfind(".SS ", 0) == 0) {
            text = line.substr(line.find(' ') + 1);
        } else if (!line.empty() && line[0] == '.') {
            continue;  // .TH .PP .TP .br .nf .fi
        }
        if (section == "NAME") page.name_line += unescape(text);
        if (section == "SYNOPSIS" || section == "DESCRIPTION") page.body += unescape(text) + "\n";
    }
    return page;
}

// The help text as the page shows it: the usage lines without their
// "usage:" and "or:".
std::string help_as_page(const std::string& help) {
    std::istringstream in(help);
    std::string line, out;
    bool synopsis = true;
    while (std::getline(in, line)) {
        if (synopsis && line.empty()) synopsis = false;
        if (synopsis) {
            std::vector<std::string> w = words(line);
            if (!w.empty() && (w[0] == "usage:" || w[0] == "or:")) w.erase(w.begin());
            for (const std::string& word : w) out += word + " ";
            out += "\n";
            continue;
        }
        out += line + "\n";
    }
    return out;
}

TEST(ManPages, SayWhatTheHelpSays) {
    const std::string man_dir = std::string(VUK_BIN_DIR) + "/../man/";
    int pages = 0;
    for (const char* name : {"vuk", "vukrun", "vukmenu", "vukmenu1", "vukspred"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        RunResult help = run_program(
            {name, "--help"},
            {{"VUK_RAM", dir.file("ram.img")}, {"VUK_TIMEOUT_MS", "1000"}, {"HOME", dir.path}});
        bool has_help = help.status == 0 && help.out.rfind(std::string("usage: ") + name, 0) == 0;
        std::string page_path = man_dir + name + ".1";
        if (!has_help) {
            EXPECT_FALSE(file_exists(page_path)) << "a page without a --help text";
            continue;
        }
        ++pages;
        ASSERT_TRUE(file_exists(page_path));
        Page page = read_page(read_file(page_path));
        EXPECT_EQ(words(page.body), words(help_as_page(help.out)));
        EXPECT_EQ(page.name_line.rfind(std::string(name) + " - ", 0), 0u) << page.name_line;
        EXPECT_GT(page.name_line.size(), std::string(name).size() + 10) << page.name_line;
    }
    EXPECT_GE(pages, 1);  // vuk has had one from the start
}

// Every command of vuk's list is an item of its own in the page, its call
// in bold, also a call too long for the help's column.
TEST(ManPages, EveryCommandOfVukIsAnItem) {
    std::string roff = read_file(std::string(VUK_BIN_DIR) + "/../man/vuk.1");
    ASSERT_FALSE(roff.empty());
    for (int i = 0; i < tool_command_count; ++i) {
        SCOPED_TRACE(tool_commands[i].name);
        std::string tag = ".TP\n.B " + unescape_not(tool_commands[i].name);
        EXPECT_NE(roff.find(tag), std::string::npos) << roff;
    }
    EXPECT_EQ(roff.find(".nf"), std::string::npos) << "a line of the help read as an example";
}

}  // namespace
