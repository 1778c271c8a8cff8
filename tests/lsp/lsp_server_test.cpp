// `vuk lsp` driven by a scripted client over its pipes: the features, the
// text synchronisation and the damaged messages the server must survive.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>

#include <string>

#include "lang/commands.h"
#include "tests/lsp/lsp_client.h"

using nlohmann::json;

namespace {

// The document most tests open. Each test starts its own server, so nothing opened or changed in
// one carries over to the next.
const std::string uri = "file:///tmp/game.vuk";

// A program without mistakes that uses every kind of name.
const std::string program =
    "VUK:\n"               // 0
    "#FNCT MAIN\n"         // 1
    "#SPRT ^BALL [BALL\n"  // 2
    "^BALL.X=.10\n"        // 3
    "%N=.0\n"              // 4
    "$T=\"N \"+%N\n"       // 5
    "#FRUN FRAME\n"        // 6
    "#FEND\n"              // 7
    "\n"                   // 8
    "#FNCT FRAME\n"        // 9
    "#DISP ^BALL\n"        // 10
    "#TEXT .1 .1 $T .3\n"  // 11
    "#DBMP [BALL .0 .0\n"  // 12
    "#FEND\n"              // 13
    "\n"                   // 14
    "#DATA\n"              // 15
    "#BITM [BALL 8\n"      // 16
    "FF00000000000000\n"   // 17
    "00000000000000FF\n"   // 18
    "000000000000000F\n"   // 19
    "#DEND\n";             // 20

// Gives "" when the result is not an object, as for a null result. An error reply ends there too:
// operator[] on a mutable json adds the missing member as null.
std::string hover_text(LspClient& client, int line, int character) {
    json reply = client.request("textDocument/hover", at(uri, line, character));
    if (!reply["result"].is_object()) return "";
    return reply["result"]["contents"]["value"];
}

// The reply must hold result.items: it is const here, so operator[] cannot add a missing member.
std::vector<std::string> labels(const json& reply) {
    std::vector<std::string> out;
    for (const json& item : reply["result"]["items"]) out.push_back(item["label"]);
    return out;
}

bool has(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

TEST(LspServer, CleanProgramHasNoDiagnosticsAndAnswersEveryFeature) {
    LspClient client;
    client.open(uri, program);
    EXPECT_EQ(client.diagnostics(uri), json::array());

    // Hover: a command from the command list, each kind of name.
    const CommandInfo* disp = command_info_find("DISP");
    std::string text = hover_text(client, 10, 2);
    EXPECT_NE(text.find(command_synopsis(*disp)), std::string::npos) << text;
    EXPECT_NE(text.find(disp->description), std::string::npos) << text;
    EXPECT_NE(hover_text(client, 11, 13).find("first assigned on line 6:\n\n```vuk\n$T=\"N \"+%N"),
              std::string::npos);
    EXPECT_NE(hover_text(client, 5, 9).find("first assigned on line 5"), std::string::npos);
    EXPECT_NE(hover_text(client, 10, 8).find("sprite, first assigned on line 3"), std::string::npos)
        << hover_text(client, 10, 8);
    EXPECT_NE(hover_text(client, 6, 8).find("line 10:\n\n```vuk\n#FNCT FRAME"), std::string::npos);
    // Each of the three data lines gives one bit to a pixel, two hex digits to a row. FF at the
    // start of the first line makes row 0 "+"; row 7 has FF at the end of the second line, which
    // alone gives "%", and 0F at the end of the third, which turns its right four pixels into
    // spaces.
    std::string bitmap = hover_text(client, 12, 8);
    // Row 0 grey; row 7 dark grey on the left, transparent on the right.
    EXPECT_NE(bitmap.find("8 x 8, line 17:\n\n```text\n++++++++\n........\n"), std::string::npos)
        << bitmap;
    EXPECT_NE(bitmap.find("\n%%%%    \n```"), std::string::npos) << bitmap;
    EXPECT_EQ(hover_text(client, 8, 0), "");

    // Definition from a FRUN, and of a bitmap; references with and without the declaration.
    json definition = client.request("textDocument/definition", at(uri, 6, 8));
    ASSERT_EQ(definition["result"].size(), 1u) << definition.dump();
    // The range starts at the name: "#FNCT " takes characters 0 to 5. For the bitmap below, it
    // starts after the sigil too, at 7 and not 6.
    EXPECT_EQ(definition["result"][0]["range"]["start"], json({{"line", 9}, {"character", 6}}));
    definition = client.request("textDocument/definition", at(uri, 2, 13));
    EXPECT_EQ(definition["result"][0]["range"]["start"], json({{"line", 16}, {"character", 7}}));
    json references = at(uri, 16, 8);
    references["context"] = {{"includeDeclaration", true}};
    EXPECT_EQ(client.request("textDocument/references", references)["result"].size(), 3u);
    references["context"] = {{"includeDeclaration", false}};
    EXPECT_EQ(client.request("textDocument/references", references)["result"].size(), 2u);

    // The outline: the functions and the DATA section with its bitmap.
    json symbols =
        client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    ASSERT_EQ(symbols["result"].size(), 3u) << symbols.dump();
    EXPECT_EQ(symbols["result"][0]["name"], "MAIN");
    EXPECT_EQ(symbols["result"][0]["range"]["end"]["line"], 7);
    EXPECT_EQ(symbols["result"][1]["name"], "FRAME");
    EXPECT_EQ(symbols["result"][2]["children"][0]["name"], "[BALL");

    // Signature help: the parameter the cursor is on.
    json signature = client.request("textDocument/signatureHelp", at(uri, 11, 12));
    EXPECT_EQ(signature["result"]["signatures"][0]["label"], "#TEXT x y text mode");
    // Character 12 is the "$" of $T. Parameters count from 0, so x is 0, y is 1 and text is 2.
    EXPECT_EQ(signature["result"]["activeParameter"], 2);

    // Semantic tokens: five numbers a token, the first the header.
    json tokens =
        client.request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}});
    const json& data = tokens["result"]["data"];
    ASSERT_GT(data.size(), 50u);
    EXPECT_EQ(data.size() % 5, 0u);
    // Within a token the numbers are line step, character step, length, type and modifiers, so
    // index 2 is the first token's length and index 3 its type.
    EXPECT_EQ(data[2], 4);  // "VUK:"
    EXPECT_EQ(data[3], 0);  // macro
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspServer, CompletesCommandsNamesFunctionsAndBitmaps) {
    LspClient client;
    std::string text = program + "#\n%\n#FRUN F\n#SPRT ^BALL \n";
    client.open(uri, text);
    // Whatever the check says of the unfinished lines is read and dropped; what counts is that
    // completion works on them.
    client.diagnostics(uri);
    json commands = client.request("textDocument/completion", at(uri, 21, 1));
    std::vector<std::string> items = labels(commands);
    EXPECT_TRUE(has(items, "#DISP") && has(items, "#FNCT ... #FEND") &&
                has(items, "#DATA ... #DEND"));
    for (const json& item : commands["result"]["items"]) {
        if (item["label"] == "#TEXT") {
            EXPECT_EQ(item["textEdit"]["newText"], "#TEXT ${1:x} ${2:y} ${3:text} ${4:mode}");
        }
        // The numbered parts are the snippet's tab stops. The sigils ^ and [ stand outside them,
        // so typing over a placeholder replaces the name and keeps the sigil.
        if (item["label"] == "#SPRT") {
            EXPECT_EQ(item["textEdit"]["newText"], "#SPRT ^${1:S} [${2:B}");
        }
    }
    EXPECT_EQ(labels(client.request("textDocument/completion", at(uri, 22, 1))),
              std::vector<std::string>({"%N"}));
    // The F already typed leaves out MAIN, the other function.
    EXPECT_EQ(labels(client.request("textDocument/completion", at(uri, 23, 7))),
              std::vector<std::string>({"FRAME"}));
    // After the sprite the command takes a bitmap, so the only bitmap is offered, sigil included,
    // though none has been typed.
    EXPECT_EQ(labels(client.request("textDocument/completion", at(uri, 24, 12))),
              std::vector<std::string>({"[BALL"}));
    EXPECT_EQ(client.finish(), 0);
}

// Each program has one mistake whose hint knows the mend: the quick fix,
// applied, leaves a text whose first diagnostic is gone.
struct FixCase {
    // Names the case in failure messages.
    const char* name;
    std::string text;
    // The exact title of the action to pick; the server may offer others beside it.
    const char* title;
    // The whole text expected after the edits, so a change in the wrong place fails as well.
    std::string mended;
};

TEST(LspServer, QuickFixesMendWhatTheHintSays) {
    const std::string head = "VUK:\n#FNCT MAIN\n";
    // A complete 8 x 8 bitmap, three lines of 16 digits, but without the section around it: the
    // last two cases differ in whether #DATA is there already.
    const std::string bitmap = "#BITM [B 8\nFF00000000000000\n0000000000000000\n0000000000000000\n";
    // Some fixes reach beyond the reported spot: shortening COUNTER changes all three uses, the
    // join in $T adds a line above #TEXT, and the stray bitmap gets a line both before and after
    // it.
    const FixCase cases[] = {
        {"trailing space", head + "#WAIT .5 \n#FEND\n", "Remove the space at the end of the line",
         head + "#WAIT .5\n#FEND\n"},
        {"double space", head + "#WAIT  .5\n#FEND\n", "Make it one space",
         head + "#WAIT .5\n#FEND\n"},
        {"small letters", head + "%score=.1\n#FEND\n", "Write SCORE in capitals",
         head + "%SCORE=.1\n#FEND\n"},
        {"long name", head + "%COUNTER=.1\n%COUNTER=%COUNTER+.1\n#FEND\n",
         "Shorten COUNTER to COUNT", head + "%COUNT=.1\n%COUNT=%COUNT+.1\n#FEND\n"},
        {"plus in TEXT", head + "#TEXT .1 .1 \"A\"+%B .3\n#FEND\n", "Join the parts in $T first",
         head + "$T=\"A\"+%B\n#TEXT .1 .1 $T .3\n#FEND\n"},
        {"missing DEND", head + "#FEND\n#DATA\n" + bitmap, "Add #DEND",
         head + "#FEND\n#DATA\n" + bitmap + "#DEND\n"},
        {"BITM outside DATA", head + "#FEND\n" + bitmap, "Put the bitmap in a DATA section",
         head + "#FEND\n#DATA\n" + bitmap + "#DEND\n"},
    };
    LspClient client;
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.name);
        client.open(uri, c.text);
        json diagnostics = client.diagnostics(uri);
        ASSERT_FALSE(diagnostics.empty());
        // The request names an empty range at the start of the first diagnostic's line, so the fix
        // must be offered for the line, wherever in it the mistake is.
        int line = diagnostics[0]["range"]["start"]["line"];
        json params = {{"textDocument", {{"uri", uri}}},
                       {"range",
                        {{"start", {{"line", line}, {"character", 0}}},
                         {"end", {{"line", line}, {"character", 0}}}}},
                       {"context", {{"diagnostics", diagnostics}}}};
        json actions = client.request("textDocument/codeAction", params)["result"];
        // Points into `actions`, which has to stay alive and unchanged until the edits are
        // applied.
        const json* fix = nullptr;
        for (const json& action : actions) {
            if (action["title"] == c.title) fix = &action;
        }
        ASSERT_NE(fix, nullptr) << actions.dump();
        std::string mended = apply_edits(c.text, (*fix)["edit"]["changes"][uri]);
        EXPECT_EQ(mended, c.mended);
        // Every case opens the same uri, so the document is closed first. Closing brings one more
        // report, which must be read here, or the next case would take it for its own.
        client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
        client.diagnostics(uri);
    }
    EXPECT_EQ(client.finish(), 0);
}

TEST(LspServer, IncrementalChangesAreCheckedAgain) {
    LspClient client;
    std::string text = "VUK:\n#FNCT MAIN\n#WAIT 5\n#FEND\n";
    client.open(uri, text);
    json first = client.diagnostics(uri);
    ASSERT_EQ(first.size(), 1u);
    // "#WAIT " takes characters 0 to 5, so the 5 without its point is at 6.
    EXPECT_EQ(first[0]["range"]["start"], json({{"line", 2}, {"character", 6}}));
    EXPECT_NE(first[0]["message"].get<std::string>().find("hint: a number begins with a point"),
              std::string::npos)
        << first.dump();
    // Two changes in one message: a point before the 5, then a line.
    json changes = json::array(
        {{{"range",
           {{"start", {{"line", 2}, {"character", 6}}}, {"end", {{"line", 2}, {"character", 6}}}}},
          {"text", "."}},
         {{"range",
           {{"start", {{"line", 3}, {"character", 0}}}, {"end", {{"line", 3}, {"character", 0}}}}},
          {"text", "#CLRS\n"}}});
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
    EXPECT_EQ(client.diagnostics(uri), json::array());
    json symbols =
        client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(symbols["result"][0]["range"]["end"]["line"], 4);
    // A new mistake, in the line just added.
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 3}}},
                   {"contentChanges", json::array({{{"range",
                                                     {{"start", {{"line", 3}, {"character", 5}}},
                                                      {"end", {{"line", 3}, {"character", 5}}}}},
                                                    {"text", "  "}}})}});
    // The line is now "#CLRS" with two spaces after it, at characters 5 and 6. They give a single
    // diagnostic, placed at the second space.
    json last = client.diagnostics(uri);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]["range"]["start"], json({{"line", 3}, {"character", 6}}));
    EXPECT_EQ(client.finish(), 0);
}

// After every damaged message the server answers with an error and goes on.
TEST(LspServer, DamagedMessagesGetErrorsAndTheServerGoesOn) {
    LspClient client;
    client.open(uri, program);
    // The report has to be read before going on: the checks below call receive, which returns the
    // next message whatever it is.
    client.diagnostics(uri);
    // The hover proves two things: the server has found the start of the next message again, and
    // it still keeps the document opened above.
    auto still_serves = [&] {
        EXPECT_NE(hover_text(client, 10, 2).find("#DISP"), std::string::npos);
    };
    // A reply without an error, or none at all, gives 0, which matches none of the codes expected
    // below.
    auto error_code = [&](const json& reply) {
        return reply.contains("error") ? reply["error"]["code"].get<int>() : 0;
    };

    // The body really is 9 bytes long, so the framing holds and only the JSON is cut short: a
    // parse error.
    client.send_raw("Content-Length: 9\r\n\r\n{\"bad\": 1");
    EXPECT_EQ(error_code(client.receive()), -32700);
    still_serves();
    // Without a length nothing tells where the body ends, and "{}" stands directly before the
    // header of the next message. The server has to get past it to answer the hover. The
    // unreadable length after this puts it in the same position.
    client.send_raw("Content-Type: nothing\r\n\r\n{}");
    EXPECT_EQ(error_code(client.receive()), -32700);
    still_serves();
    client.send_raw("Content-Length: twelve\r\n\r\n{\"jsonrpc\"}");
    EXPECT_EQ(error_code(client.receive()), -32700);
    still_serves();
    // Well-formed JSON of the right length, but an array holding a number is no request, hence
    // another code than for a parse error.
    client.send_raw("Content-Length: 3\r\n\r\n[1]");
    EXPECT_EQ(error_code(client.receive()), -32600);
    still_serves();
    // A message above the limit is read past, not kept.
    std::string huge(5u << 20, ' ');
    // The body is sent in full, 5,242,880 bytes, so the server must consume all of it before it
    // can see the next header.
    client.send_raw("Content-Length: " + std::to_string(huge.size()) + "\r\n\r\n" + huge);
    EXPECT_EQ(error_code(client.receive()), -32803);
    still_serves();
    // A document too large to keep is refused; asking about it is an error.
    std::string big_uri = "file:///tmp/big.vuk";
    // At 1,572,864 bytes the text is refused as a document. didOpen is a notification and has no
    // response to carry an error, so the refusal arrives as window/showMessage.
    client.open(big_uri, std::string(3u << 19, 'A'));
    json refused = client.receive();
    EXPECT_EQ(refused["method"], "window/showMessage");
    EXPECT_EQ(error_code(client.request("textDocument/hover", at(big_uri, 0, 0))), -32602);
    // A document that was never opened gets the same code as the refused one: invalid parameters.
    EXPECT_EQ(error_code(client.request("textDocument/hover", at("file:///not/open.vuk", 0, 0))),
              -32602);
    EXPECT_EQ(error_code(client.request("textDocument/hover", {{"textDocument", 5}})), -32602);
    EXPECT_EQ(error_code(client.request("no/such/method", json::object())), -32601);
    // Positions far outside the text, and a change that cannot apply.
    EXPECT_TRUE(client.request("textDocument/hover", at(uri, 100000, 100000))["result"].is_null());
    // The range is a string where an object belongs, so the server cannot tell what the text has
    // become.
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 9}}},
                   {"contentChanges", json::array({{{"range", "everything"}, {"text", "x"}}})}});
    EXPECT_EQ(client.receive()["method"], "window/showMessage");
    // The same hover succeeded in still_serves; after the failed change the server no longer
    // answers from its old text.
    EXPECT_EQ(error_code(client.request("textDocument/hover", at(uri, 10, 2))), -32602);
    EXPECT_EQ(client.finish(), 0);
}

// The protocol asks for status 1 when exit comes without shutdown. finish cannot be used here, as
// it sends shutdown first.
TEST(LspServer, ExitWithoutShutdownEndsWithStatusOne) {
    LspClient client;
    client.notify("exit", nullptr);
    int status = 0;
    waitpid(client.pid, &status, 0);
    // The process is already reaped, so the destructor must neither wait for this pid nor kill it.
    client.pid = -1;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
