// The server's diagnostics equal those `vuk check` prints, on every example,
// every program of the manual (scripts/fuzz_corpus.sh), and programs with
// mistakes: the same lines, columns, texts and hints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/lsp/lsp_client.h"
#include "tests/support/run.h"

using nlohmann::json;

namespace {

// "LINE:COL message\nhint: ..." for each diagnostic, as printed by the check.
std::vector<std::string> check_diagnostics(const std::string& path) {
    RunResult result = run_program({"vuk", "check", path});
    std::string label = path + ":";
    std::vector<std::string> found, notes;
    for (const std::string& line : text_lines(result.err)) {
        if (line.compare(0, label.size(), label) == 0) {
            // "LINE:COL: error: ", "LINE: error: ", or " error: " for the
            // text as a whole.
            std::string rest = line.substr(label.size());
            // "LINE:COL: note: ..." belongs to the diagnostic before it; it
            // is compared after the hints, as the server's related
            // information.
            size_t note = rest.find(": note: ");
            if (note != std::string::npos && !found.empty()) {
                notes.back() += "\nnote: " + rest.substr(0, note) + " " + rest.substr(note + 8);
                continue;
            }
            size_t error = rest.compare(0, 8, " error: ") == 0 ? 0 : rest.find(": error: ");
            std::string where = error > 0 ? rest.substr(0, error) : "1";
            if (where.find(':') == std::string::npos) where += ":0";
            found.push_back(where + " " + rest.substr(error + (error > 0 ? 9 : 8)));
            notes.emplace_back();
        } else if (line.compare(0, 6, "hint: ") == 0 && !found.empty()) {
            found.back() += "\n" + line;
        }
    }
    for (size_t i = 0; i < found.size(); ++i) found[i] += notes[i];
    return found;
}

std::vector<std::string> server_diagnostics(LspClient& client, const std::string& uri,
                                            const std::string& text) {
    std::vector<std::string> found;
    client.open(uri, text);
    json diagnostics = client.diagnostics(uri);
    for (const json& d : diagnostics) {
        // Ranges start at the check's column; a diagnostic of a whole line
        // (no column) covers it from 0.
        int line = d["range"]["start"]["line"].get<int>() + 1;
        int column = d["range"]["start"]["character"].get<int>() + 1;
        std::string said = std::to_string(line) + ":" + std::to_string(column) + " " +
                           d["message"].get<std::string>();
        if (d.contains("relatedInformation")) {
            for (const json& r : d["relatedInformation"]) {
                said +=
                    "\nnote: " +
                    std::to_string(r["location"]["range"]["start"]["line"].get<int>() + 1) + ":" +
                    std::to_string(r["location"]["range"]["start"]["character"].get<int>() + 1) +
                    " " + r["message"].get<std::string>();
            }
        }
        found.push_back(said);
    }
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    client.diagnostics(uri);
    return found;
}

TEST(LspCheckDiff, ServerSaysWhatTheCheckSays) {
    TempDir dir;
    std::string corpus = dir.file("corpus");
    std::string script = std::string(VUK_SOURCE_DIR) + "/scripts/fuzz_corpus.sh " + corpus;
    ASSERT_EQ(std::system(script.c_str()), 0);
    // Programs with mistakes of many kinds, several to a file.
    const char* faulty[] = {
        "VUK:\n#FNCT MAIN\n%COUNTER=.1\n#TEXT .1 .1 \"A\"+%B .3\n#WAIT  .5\n%a=.1\n#FEND\n",
        "#FNCT MAIN\n#WAIT 5\n#CLRS \n#FEND\n",
        "VUK:\n#FNCT MAIN\n#FEND\n#DATA\n#BITM [B 8\nFF\n",
        ("VUK:\n#FNCT MAIN\n#BITM [B 8\n"
         "3C7EFFFFFFFF7E3C\n0000183C3C180000\nC3810000000081C3\n#FEND\n"),
        "VUK:\n#FNCT MAN\n#FEND\n",
        "VUK:\r\n#FNCT MAIN\r\n#LINE .1 .2\r\n#FEND\r\n",
        "",
    };
    int n = 0;
    for (const char* text : faulty)
        write_file(corpus + "/faulty_" + std::to_string(n++) + ".vuk", text);

    LspClient client;
    int files = 0;
    int with_errors = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        std::vector<std::string> expected = check_diagnostics(path);
        std::vector<std::string> got =
            server_diagnostics(client, "file://" + path, read_file(path));
        // The server's diagnostic of a whole line (or of the whole text, on
        // its first line) starts at column 1.
        for (std::string& e : expected) {
            size_t colon = e.find(':');
            if (e.compare(colon, 3, ":0 ") == 0) e.replace(colon, 2, ":1");
        }
        EXPECT_EQ(got, expected);
        ++files;
        with_errors += !expected.empty();
    }
    EXPECT_GT(files, 20);
    EXPECT_GE(with_errors, 6);
    EXPECT_EQ(client.finish(), 0);
}

}  // namespace
