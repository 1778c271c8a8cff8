// The structure runs one way. Inside platform/, the parts that meet the host:
// machine, then keys, then hooks, then the display. Between folders: the
// include table of docs/architecture.md, which every #include of every
// source file must keep to, and which draws no arrow the code does not have.
// Between the files of a folder: no circle of includes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

// ---- the folders -----------------------------------------------------------

// folder -> the folders it may include. "X/private" names X's private
// headers, which only X itself includes unless the table says otherwise.
using IncludeTable = std::map<std::string, std::set<std::string>>;

// The table of docs/architecture.md: the lines "folder -> a, b" of the code
// block that follows the line "<!-- include table -->".
IncludeTable documented_table(const std::string& markdown, std::string* fault) {
    std::istringstream in(markdown);
    std::string line;
    while (std::getline(in, line) && line != "<!-- include table -->") {
    }
    if (!std::getline(in, line) || line.rfind("```", 0) != 0) {
        *fault = "no code block after <!-- include table -->";
        return {};
    }
    IncludeTable table;
    while (std::getline(in, line) && line.rfind("```", 0) != 0) {
        size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        std::string folder = line.substr(0, arrow);
        folder.erase(folder.find_last_not_of(' ') + 1);
        std::set<std::string>& uses = table[folder];
        std::istringstream list(line.substr(arrow + 4));
        std::string word;
        while (list >> word) {
            if (word.back() == ',') word.pop_back();
            if (word != "(nothing)") uses.insert(word);
        }
    }
    return table;
}

struct SourceInclude {
    std::string file;    // relative to the source root
    std::string folder;  // of the file, "/private" taken off
    std::string target;  // the header's folder, "X/private" for X's private headers
    std::string header;  // as written
};

bool outside_the_code(const std::string& top) {
    static const std::set<std::string> skipped = {"tests",    "bench", "cmake", "scripts",
                                                  "examples", "data",  "docs"};
    return skipped.count(top) != 0 || top.empty() || top[0] == '.' || top.rfind("build", 0) == 0;
}

std::string strip_private(const std::string& folder) {
    const std::string tail = "/private";
    if (folder.size() > tail.size() &&
        folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0)
        return folder.substr(0, folder.size() - tail.size());
    return folder;
}

// Every source file of the code (not the tests, the benchmarks or the
// build folders) and its quoted includes; `folders` gets every folder that
// holds a source file.
std::vector<SourceInclude> code_includes(const fs::path& root, std::set<std::string>* folders,
                                         int* files) {
    std::vector<SourceInclude> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        fs::path relative = fs::relative(it->path(), root);
        std::string top = relative.begin()->string();
        if (it->is_directory()) {
            if (outside_the_code(top) || it->path().filename() == "node_modules")
                it.disable_recursion_pending();
            continue;
        }
        std::string extension = relative.extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        if (relative.parent_path().empty()) continue;
        std::string folder = strip_private(relative.parent_path().generic_string());
        folders->insert(folder);
        ++*files;
        std::ifstream in(it->path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include \"", 0) != 0) continue;
            size_t end = line.find('"', 10);
            if (end == std::string::npos) continue;
            std::string header = line.substr(10, end - 10);
            std::string target = fs::path(header).parent_path().generic_string();
            if (strip_private(target) == folder) target = folder;
            found.push_back({relative.generic_string(), folder, target, header});
        }
    }
    return found;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Layering, EveryIncludeKeepsToTheDocumentedTable) {
    const fs::path root = VUK_SOURCE_DIR;
    std::string fault;
    IncludeTable table = documented_table(read_text(root / "docs/architecture.md"), &fault);
    ASSERT_EQ(fault, "");
    std::set<std::string> folders;
    int files = 0;
    std::vector<SourceInclude> includes = code_includes(root, &folders, &files);
    ASSERT_GT(files, 100);
    ASSERT_GT(includes.size(), 300u);

    for (const std::string& folder : folders) {
        EXPECT_EQ(table.count(folder), 1u) << folder << "/ holds code but has no line in the table";
    }
    std::set<std::pair<std::string, std::string>> used;
    for (const SourceInclude& include : includes) {
        if (include.target == include.folder) continue;
        used.insert({include.folder, include.target});
        auto row = table.find(include.folder);
        bool allowed = row != table.end() && row->second.count(include.target) != 0;
        EXPECT_TRUE(allowed) << include.file << " includes " << include.header << ": "
                             << include.folder << " -> " << include.target
                             << " is not in the include table of docs/architecture.md";
    }
    for (const auto& [folder, uses] : table) {
        EXPECT_EQ(folders.count(folder), 1u)
            << "the table names " << folder << "/, which holds no code";
        for (const std::string& target : uses) {
            EXPECT_EQ(used.count({folder, target}), 1u)
                << "the table draws " << folder << " -> " << target << ", which no include has";
        }
    }
}

TEST(Layering, TheTableHasNoCircle) {
    std::string fault;
    IncludeTable table =
        documented_table(read_text(fs::path(VUK_SOURCE_DIR) / "docs/architecture.md"), &fault);
    ASSERT_EQ(fault, "");
    ASSERT_FALSE(table.empty());
    // Depth-first: a folder met again while it is being walked closes a circle.
    std::map<std::string, int> state;  // 1 being walked, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        auto row = table.find(strip_private(folder));
        if (row != table.end()) {
            for (const std::string& target : row->second) {
                std::string next = strip_private(target);
                if (state[next] == 1) {
                    std::string circle;
                    for (const std::string& step : path) circle += step + " -> ";
                    ADD_FAILURE() << "circle: " << circle << next;
                } else if (state[next] == 0) {
                    walk(next);
                }
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    for (const auto& row : table) {
        if (state[row.first] == 0) walk(row.first);
    }
}

// Between the files of one folder: a unit (a .cpp with its .h, a private
// header with the .cpp of its name) includes no unit that includes it back,
// however many steps apart.
TEST(Layering, NoCircleBetweenTheUnitsOfAFolder) {
    const fs::path root = VUK_SOURCE_DIR;
    std::set<std::string> folders;
    int files = 0;
    std::map<std::string, std::set<std::string>> uses;
    auto unit = [](const std::string& path) {
        std::string name = fs::path(path).replace_extension().generic_string();
        size_t at = name.find("/private/");
        return at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 8);
    };
    for (const SourceInclude& include : code_includes(root, &folders, &files)) {
        std::string from = unit(include.file);
        std::string to = unit(include.header);
        if (from != to) uses[from].insert(to);
    }
    // Circles the code has had since before this test, each inside one
    // part: the tokenizer and its DATA and BITM sections share their
    // readers, the zone store and its private directory helpers, the image
    // file and its layout checks (which take the image's constants).
    const std::set<std::set<std::string>> known = {
        {"lang/tokenizer", "lang/data_section"},
        {"platform/zone", "platform/zone_directory"},
        {"host/image/ram_image", "host/image/image_layout"},
    };
    std::map<std::string, int> state;
    std::vector<std::string> path;
    std::set<std::set<std::string>> circles;
    std::function<void(const std::string&)> walk = [&](const std::string& from) {
        state[from] = 1;
        path.push_back(from);
        for (const std::string& to : uses[from]) {
            if (state[to] == 1) {
                auto start = std::find(path.begin(), path.end(), to);
                circles.insert(std::set<std::string>(start, path.end()));
            } else if (state[to] == 0) {
                walk(to);
            }
        }
        path.pop_back();
        state[from] = 2;
    };
    for (const auto& row : uses) {
        if (state[row.first] == 0) walk(row.first);
    }
    for (const std::set<std::string>& circle : circles) {
        if (known.count(circle) != 0) continue;
        std::string units;
        for (const std::string& name : circle) units += " " + name;
        ADD_FAILURE() << "units that include each other:" << units;
    }
}

}  // namespace
