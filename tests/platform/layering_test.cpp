// The parts of the library that meet the host run one way: machine, then
// keys, then hooks, then the display. A part's files include none of the
// parts after it, so no circle comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The "platform/..." headers a file includes.
std::set<std::string> platform_includes(const std::string& path) {
    std::ifstream in(path);
    std::set<std::string> found;
    std::string line;
    const std::string lead = "#include \"platform/";
    while (std::getline(in, line)) {
        if (line.rfind(lead, 0) != 0) continue;
        size_t end = line.find(".h\"", lead.size());
        if (end != std::string::npos) found.insert(line.substr(lead.size(), end - lead.size()));
    }
    return found;
}

TEST(PlatformLayering, MachineKeysHooksDisplayRunOneWay) {
    const std::vector<std::string> order = {"machine", "keys", "hooks", "display"};
    for (size_t i = 0; i < order.size(); ++i) {
        for (const char* extension : {".h", ".cpp"}) {
            std::string path = std::string(VUK_SOURCE_DIR) + "/platform/" + order[i] + extension;
            SCOPED_TRACE(path);
            ASSERT_TRUE(std::ifstream(path).good());
            for (const std::string& header : platform_includes(path)) {
                bool later = false;
                for (size_t j = i + 1; j < order.size(); ++j) later |= header == order[j];
                EXPECT_FALSE(later) << "includes platform/" << header << ".h";
            }
        }
    }
}

}  // namespace
