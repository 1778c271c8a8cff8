// The language's command list against the manual: the command summary of
// docs/language.md names exactly the commands of the list, each with the
// arguments and the summary its row gives.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "lang/commands.h"
#include "tests/support/run.h"

namespace {

struct SummaryRow {
    std::string arguments;
    std::string does;
};

std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(' ') + 1 - start);
}

// The rows of the table under "## 17. Command summary": keyword -> row
// (a keyword written twice is kept in `twice`).
std::map<std::string, SummaryRow> manual_summary(std::set<std::string>* twice) {
    std::string manual = read_file(std::string(VUK_SOURCE_DIR) + "/docs/language.md");
    std::map<std::string, SummaryRow> rows;
    size_t at = manual.find("\n## 17. Command summary\n");
    if (at == std::string::npos) return rows;
    size_t end = manual.find("\n## ", at + 1);
    for (const std::string& line : text_lines(manual.substr(at, end - at))) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        size_t from = 1;
        for (size_t bar = line.find('|', from); bar != std::string::npos;
             bar = line.find('|', from)) {
            cells.push_back(trimmed(line.substr(from, bar - from)));
            from = bar + 1;
        }
        if (cells.size() != 4 || cells[0] == "command") continue;
        if (rows.count(cells[0]) != 0) twice->insert(cells[0]);
        rows[cells[0]] = {cells[1], cells[2]};
    }
    return rows;
}

TEST(CommandList, TheManualsSummaryIsTheList) {
    std::set<std::string> twice;
    std::map<std::string, SummaryRow> manual = manual_summary(&twice);
    ASSERT_FALSE(manual.empty()) << "no command summary in docs/language.md";
    EXPECT_TRUE(twice.empty()) << *twice.begin();
    for (const CommandInfo& info : command_info) {
        SCOPED_TRACE(info.keyword);
        auto row = manual.find(info.keyword);
        ASSERT_NE(row, manual.end()) << "docs/language.md's command summary lacks it";
        EXPECT_EQ(row->second.arguments, command_arguments(info, SYNOPSIS_MARKDOWN));
        EXPECT_EQ(row->second.does, info.summary);
        manual.erase(row);
    }
    for (const auto& [keyword, row] : manual) {
        ADD_FAILURE() << "docs/language.md names " << keyword << ", which is no command";
    }
}

}  // namespace
