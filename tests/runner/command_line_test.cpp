// Splitting a command into words and handing them to the program start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "runner/command_line.h"
#include "tests/support/machine_stub.h"

namespace {

// Argument lists of the starts since SetUp, one per call. The hook below is a plain function
// without state of its own, so the list is shared at file level.
std::vector<std::vector<std::string>> started;

void record_exec(const char* const* argv) {
    std::vector<std::string> words;
    // The words are copied, so the tests can read them after the command line they came from is
    // gone.
    for (int i = 0; argv[i] != nullptr; ++i) words.push_back(argv[i]);
    started.push_back(words);
}

class CommandLineExec : public ::testing::Test {
  protected:
    MachineStub stub;
    void SetUp() override {
        started.clear();
        machine.exec = record_exec;
    }
};

std::vector<std::string> split(const std::string& text, int* result = nullptr) {
    CommandLine line;
    int r = command_line_split(text.c_str(), line);
    if (result != nullptr) *result = r;
    std::vector<std::string> words;
    for (int i = 0; i < line.word_count; ++i) words.push_back(line.words[i]);
    // Holds after a refusal too: the tests expect no words then, so the null has to stand at index
    // 0.
    EXPECT_EQ(line.words[line.word_count], nullptr);
    return words;
}

TEST(CommandLineSplit, RunsOfSpacesSeparateWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"A  B   C", {"A", "B", "C"}},
        {"L:\\VUKRUN.EXE GAME VUKMENU.EXE", {"L:\\VUKRUN.EXE", "GAME", "VUKMENU.EXE"}},
        {"   lead", {"lead"}},
        {"trail   ", {"trail"}},
        {"", {}},
        {"     ", {}},
        {"tab\tstays  in", {"tab\tstays", "in"}},
        {"x", {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        // Starts at a value the split is not expected to give, so a result left unset would fail.
        int result = 1;
        EXPECT_EQ(split(c.text, &result), c.words);
        EXPECT_EQ(result, 0);
    }
}

TEST(CommandLineSplit, LengthLimitIs128Characters) {
    int result = 1;
    // Two characters for "P " and 126 letters make exactly 128; one more gives -1 and no words.
    std::string at_limit = "P " + std::string(126, 'a');
    EXPECT_EQ(split(at_limit, &result), (std::vector<std::string>{"P", std::string(126, 'a')}));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(split(at_limit + "b", &result).empty());
    EXPECT_EQ(result, -1);
    // Spaces count toward the limit too.
    EXPECT_TRUE(split(std::string(129, ' '), &result).empty());
    EXPECT_EQ(result, -1);
    CommandLine line;
    EXPECT_EQ(command_line_split(nullptr, line), -1);
}

TEST(CommandLineSplit, MoreThan63WordsKeepsTheFirst63) {
    std::string text;
    // 64 one-character words, each with a space, fill exactly 128 characters, so the word limit is
    // passed without breaking the length limit. The characters run from '!' to '`', none of them a
    // space.
    for (int i = 0; i < 64; ++i) text += static_cast<char>('!' + i) + std::string(" ");
    ASSERT_LE(text.size(), 128u);
    std::vector<std::string> words = split(text);
    ASSERT_EQ(words.size(), 63u);
    EXPECT_EQ(words.front(), "!");
    EXPECT_EQ(words.back(), std::string(1, static_cast<char>('!' + 62)));
}

TEST_F(CommandLineExec, StartsWithAllWordsAsArguments) {
    exec_command_line("N:\\VUKRUN.EXE  DEMO VUKMENU.EXE");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"N:\\VUKRUN.EXE", "DEMO", "VUKMENU.EXE"}));
}

TEST_F(CommandLineExec, TooLongOrEmptyStartsNothing) {
    // The program path and its space are 14 characters, which 114 more bring to 128.
    std::string at_limit = "L:\\VUKRUN.EXE " + std::string(114, 'Z');
    ASSERT_EQ(at_limit.size(), 128u);
    exec_command_line(at_limit.c_str());
    // This start shows that the hook works; the count then has to stay at 1 through the calls that
    // start nothing.
    EXPECT_EQ(started.size(), 1u);
    exec_command_line((at_limit + "Z").c_str());
    exec_command_line("   ");
    exec_command_line("");
    EXPECT_EQ(started.size(), 1u);
}

}  // namespace
