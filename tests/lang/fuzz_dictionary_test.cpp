// The fuzz targets' dictionary (tests/fuzz/vuk.dict) holds every keyword,
// sigil and operator of the language as the tokenizer's tables have them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "lang/token_image.h"

namespace {

// The quoted values of the dictionary's entries (only plain characters and
// \xNN escapes, as the file uses).
std::set<std::string> dictionary_values() {
    std::ifstream in(VUK_SOURCE_DIR "/tests/fuzz/vuk.dict");
    std::set<std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos) continue;
        std::string value;
        for (size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                value += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else {
                value += line[i];
            }
        }
        values.insert(value);
    }
    return values;
}

TEST(FuzzDictionary, HoldsEveryKeywordSigilAndOperator) {
    std::set<std::string> values = dictionary_values();
    ASSERT_FALSE(values.empty());
    for (int k = 0; k < keyword_count; ++k) {
        std::string keyword = keyword_table[k];
        EXPECT_TRUE(values.count(k < keyword_commands ? "#" + keyword : keyword)) << keyword;
    }
    for (const char* sigil : {"#", "%", "$", "@", "^", "VUK:"})
        EXPECT_TRUE(values.count(sigil)) << sigil;
    for (char op : operator_table) EXPECT_TRUE(values.count(std::string(1, op))) << op;
}

}  // namespace
