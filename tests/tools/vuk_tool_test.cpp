// The `vuk` tool end to end: put, get, ls, rm, init, help, and every
// refusal with its status and the image left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/image/ram_image.h"
#include "platform/zone.h"
#include "tests/tools/vuk_fixture.h"
#include "tools/commands.h"

namespace {

using Args = std::vector<std::string>;

// put folds CR LF pairs to LF and get turns the CRs still stored into LF, both unless --raw is
// given. The stored bytes are read from the image file by image_zones, not through get, so a
// mistake in put cannot be hidden by an opposite one in get. As in the tests that follow, `vuk`
// runs as a program on an image file of its own, and the test looks at its status, its output and
// that file.
TEST(VukTool, PutAndGetConvertLineEndsUnlessRaw) {
    struct Case {
        const char* what;
        std::string input;
        bool put_raw;
        std::string stored;
        std::string got;      // by `get`
        std::string got_raw;  // by `get --raw`
    };
    // "a\r\nb" put raw keeps both bytes, and get then gives "a\n\nb": the CR becomes a line feed
    // and the LF stays. In "a\r\r\n" only the last two bytes are a pair, so one CR is stored.
    // Strings with zero bytes carry their length, since a plain literal would end at the first
    // zero.
    const Case cases[] = {
        {"CR LF pairs", "VUK:\r\nA\r\n", false, "VUK:\nA\n", "VUK:\nA\n", "VUK:\nA\n"},
        {"CR LF kept raw, two line ends out", "a\r\nb", true, "a\r\nb", "a\n\nb", "a\r\nb"},
        {"lone CRs stay, come out as LF", "a\rb\r", false, "a\rb\r", "a\nb\n", "a\rb\r"},
        {"CR CR LF", "a\r\r\n", false, "a\r\n", "a\n\n", "a\r\n"},
        {"LF alone", "a\n\nb", false, "a\n\nb", "a\n\nb", "a\n\nb"},
        {"zero bytes and high bytes", std::string("x\0\xFFy", 4), false, std::string("x\0\xFFy", 4),
         std::string("x\0\xFFy", 4), std::string("x\0\xFFy", 4)},
        {"trailing zero padding dropped as text", std::string("A\r\0\0", 4), true,
         std::string("A\r\0\0", 4), "A\n", std::string("A\r\0\0", 4)},
        {"empty", "", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolImage image;
        Args put = {"put", "PROG", "-"};
        if (c.put_raw) put.push_back("--raw");
        RunResult r = image.vuk(put, c.input);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(image_zones(image.path)["PROG"], c.stored);
        r = image.vuk({"get", "PROG"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.got);
        r = image.vuk({"get", "--raw", "PROG", "-"});
        EXPECT_EQ(r.out, c.got_raw);
    }
}

TEST(VukTool, PutFromAFileReplacesAndGetWritesAFile) {
    ToolImage image;
    std::string big(3000, 'b');
    write_file(image.dir.file("a.vuk"), "VUK:\r\nfirst\r\n");
    write_file(image.dir.file("b.txt"), big);
    ASSERT_EQ(image.vuk({"put", "A", image.dir.file("a.vuk")}).status, 0);
    ASSERT_EQ(image.vuk({"put", "B", image.dir.file("b.txt")}).status, 0);
    ASSERT_EQ(image.vuk({"put", "C", "-"}, "c").status, 0);

    // Growing and shrinking a zone between others keeps them as they were.
    ASSERT_EQ(image.vuk({"put", "B", "-"}, "short").status, 0);
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones["A"], "VUK:\nfirst\n");
    EXPECT_EQ(zones["B"], "short");
    EXPECT_EQ(zones["C"], "c");
    ASSERT_EQ(image.vuk({"put", "B", image.dir.file("b.txt")}).status, 0);
    zones = image_zones(image.path);
    EXPECT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones["B"], big);
    EXPECT_EQ(zones["C"], "c");

    std::string out = image.dir.file("out.txt");
    RunResult r = image.vuk({"get", "A", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(out), "VUK:\nfirst\n");
}

TEST(VukTool, SizeLimitOfAZone) {
    ToolImage image;
    // A type-1 zone spends 24 bytes on itself, and the whole has to fit in 16 bits: 65535 - 24 =
    // 65511 bytes of data.
    const size_t most = 65535 - 24;
    ASSERT_EQ(image.vuk({"put", "MAX", "-"}, std::string(most, 'x')).status, 0);
    EXPECT_EQ(image_zones(image.path)["MAX"].size(), most);
    // Over the limit only before the CR LF pairs are folded.
    std::string folds(most - 1, 'y');
    // 65510 characters and CR LF make 65512 bytes, one over the limit; folded they are 65511 and
    // fit. Checking the size before folding would refuse this input.
    folds += "\r\n";
    ASSERT_EQ(image.vuk({"put", "FOLD", "-"}, folds).status, 0);
    EXPECT_EQ(image_zones(image.path)["FOLD"].size(), most);
}

TEST(VukTool, LsListsEveryZoneAndTheFreeRoom) {
    ToolImage image;
    // The zones are made in machine_ram with the store's own calls and then saved, because put's
    // arguments offer neither a type nor a tag. The store is formatted first so that the listing
    // holds these zones alone.
    ram_image_format();
    // The ASSERT macros return from this lambda only, so a failure is recorded while the test goes
    // on. The size asked for is data plus overhead, which depends on the type: the listing below
    // shows 38 for 14 bytes of type 1 and 20 for 6 bytes of type 2.
    auto make = [](uint16_t type, const char* name, const std::string& data) {
        uint16_t overhead = type == 1 ? zone_overhead_type1 : zone_overhead_other;
        ASSERT_EQ(
            zone_change(type, name, static_cast<uint16_t>(data.size() + overhead), ZONE_CREATE), 0);
        ZoneDesc desc;
        ASSERT_GE(zone_find(type, name, &desc), 0);
        zone_write(&desc, reinterpret_cast<const uint8_t*>(data.data()), 0, desc.data_length);
    };
    make(1, "HELLO", "VUK:\nFNCT MAIN");
    make(1, "~HELLO", std::string(99, '\0'));
    make(1, "NOTES", "VUK");
    make(1, "A\x01", "");
    make(2, "SYSTEM", "abcdef");
    ZoneDesc save;
    ASSERT_GE(zone_find(1, "~HELLO", &save), 0);
    zone_set_tag(&save, "vuksave");
    int32_t free_bytes = zone_free_bytes();
    image_write_machine_ram(image.path);
    std::string before = read_file(image.path);

    RunResult r = image.vuk({"ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Rows go by type, then by name in byte order, not by creation: A\x01 comes first and `~`
    // after the letters. HELLO has no tag, and its VUK: stands behind the empty tag column. NOTES
    // holds VUK without the colon and shows nothing there.
    EXPECT_EQ(r.out,
              "type name      size  data tag\n"
              "   1 A\\x01       24     0\n"
              "   1 HELLO       38    14          VUK:\n"
              "   1 NOTES       27     3\n"
              "   1 ~HELLO     123    99 vuksave\n"
              "   2 SYSTEM      20     6\n"
              "5 zones, " +
                  std::to_string(free_bytes) + " bytes free\n");
    EXPECT_EQ(read_file(image.path), before) << "ls writes nothing";

    ToolImage empty;
    r = empty.vuk({"ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "type name      size  data tag\n0 zones, 524159 bytes free\n");
    EXPECT_FALSE(file_exists(empty.path)) << "a missing image is not written by ls";
}

TEST(VukTool, RmDeletesOneZone) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "A", "-"}, "aaa").status, 0);
    ASSERT_EQ(image.vuk({"put", "B", "-"}, "bbb").status, 0);
    RunResult r = image.vuk({"rm", "A"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones["B"], "bbb");
}

TEST(VukTool, InitCreatesAnEmptyImageAndReplacesOnlyWithForce) {
    ToolImage image;
    RunResult r = image.vuk({"init"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(image.path), std::string::npos) << r.out;
    EXPECT_TRUE(image_zones(image.path).empty());

    ASSERT_EQ(image.vuk({"put", "A", "-"}, "a").status, 0);
    std::string before = read_file(image.path);
    // The image now holds a zone: init without --force refuses, points to that option and leaves
    // the bytes as they were.
    r = image.vuk({"init"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(image.path), before);

    // --force replaces even an image that is not valid.
    write_file(image.path, "not an image");
    r = image.vuk({"init", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(image_zones(image.path).empty());
}

// The rows share one image. After each row the file must equal the copy taken before the loop, so
// no row builds on another and their order does not matter. A row fixes the status and a part of
// the message; when arguments were given, stderr must also be one printable line that starts with
// `vuk: `.
TEST(VukTool, RefusalsLeaveTheImageAlone) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "KEEP", "-"}, "kept").status, 0);
    // Makes the save zone ~KEEP, so the slots rows below fail over the name they give and not
    // because KEEP has no slots.
    ASSERT_EQ(image.vuk({"slots", "KEEP", "--set", "0", "1"}).status, 0);
    write_file(image.dir.file("big"), std::string(65535 - 24 + 1, 'x'));
    write_file(image.dir.file("huge"), std::string(200000, '\n'));
    struct Case {
        Args args;
        std::string input;
        int status;
        std::string message;  // part of the one line on stderr
    };
    // ABCDEFGHI has nine characters, one too many. Where a message ends in a line feed, as for
    // NONE and kept, it also checks that no hint follows. For slots, keep.vuk leads to the save
    // zone ~keep.vu: `~` and the first seven characters, eight in all.
    const Case cases[] = {
        {{"put", "", "-"}, "x", 1, "zone name '' is empty"},
        {{"put", "ABCDEFGHI", "-"}, "x", 1, "'ABCDEFGHI' is longer than 8 characters"},
        {{"put", "A B", "-"}, "x", 1, "holds the byte \\x20"},
        {{"put", "A\tB", "-"}, "x", 1, "holds the byte \\x09"},
        {{"put", "\x7F", "-"}, "x", 1, "holds the byte \\x7F"},
        {{"put", "\xC3\xA9", "-"}, "x", 1, "holds the byte \\xC3"},
        {{"get", "ABCDEFGHI"}, "", 1, "longer than 8 characters"},
        {{"rm", "A B"}, "", 1, "holds the byte"},
        {{"put", "NEW", image.dir.file("missing")}, "", 1, "cannot read"},
        {{"put", "NEW", image.dir.file("big")}, "", 1, "too large for a zone: 65512 bytes"},
        {{"put", "NEW", image.dir.file("huge")}, "", 1, "too large for a zone: over"},
        {{"get", "NONE"}, "", 1, "no zone NONE\n"},
        {{"rm", "NONE"}, "", 1, "no zone NONE\n"},
        // The zone a file or a name in small letters stands for is named
        // (get takes it: tests/tools/zone_or_file_test.cpp).
        {{"rm", "keep"}, "", 1, "no zone keep (did you mean KEEP?)"},
        {{"rm", "keep.vuk"}, "", 1, "no zone keep.vuk (did you mean KEEP?)"},
        {{"slots", "keep.vuk"},
         "",
         1,
         "no save zone ~keep.vu: keep.vuk has not written its slots yet (did you mean KEEP?)"},
        {{"slots", "kept"}, "", 1, "no save zone ~kept: kept has not written its slots yet\n"},
        {{"get", "KEEP", image.dir.file("no/such/dir")}, "", 1, "cannot write"},
        {{"frob"}, "", 1, "unknown command 'frob'"},
        {{"put", "A"}, "", 1, "usage: vuk put NAME FILE|- [--raw]"},
        {{"rm", "A", "B"}, "", 1, "usage: vuk rm NAME"},
        {{"ls", "--raw"}, "", 1, "unknown option '--raw'"},
        {{"help", "frob"}, "", 1, "unknown command 'frob'"},
        {{}, "", 1, "usage: vuk COMMAND"},
        // The interpreter's temporary zone is never made or deleted by hand.
        {{"put", "~VUKTMP~", "-"},
         "x",
         1,
         "zone name '~VUKTMP~' is the interpreter's temporary zone"},
        {{"rm", "~VUKTMP~"}, "", 1, "'~VUKTMP~' is the interpreter's temporary zone"},
        {{"run", image.dir.file("~vuktmp~.vuk")}, "", 1, "the interpreter's temporary zone"},
        // Bytes of arguments are shown escaped, never sent to the terminal.
        {{"fr\x1b]0;t\x07\x1b[2J"}, "", 1, "unknown command 'fr\\x1B]0;t\\x07\\x1B[2J'"},
        {{"ls", "--\x1b[2J\x9b"}, "", 1, "unknown option '--\\x1B[2J\\x9B'"},
        {{"put", "NEW", image.dir.file("\x1b[2J")},
         "",
         1,
         "cannot read " + image.dir.path + "/\\x1B[2J"},
        {{"get", "KEEP", image.dir.file("\x1b[2J/x")},
         "",
         1,
         "cannot write " + image.dir.path + "/\\x1B[2J/x"},
    };
    // The file has to exist, or run could fail over a missing file and not over the reserved name
    // this one stands for.
    write_file(image.dir.file("~vuktmp~.vuk"), "#FNCT MAIN\n#FEND\n");
    std::string before = read_file(image.path);
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        RunResult r = image.vuk(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Bare `vuk` answers with its usage, which is not held to the form of one line.
        if (!c.args.empty()) {
            EXPECT_EQ(r.err.rfind("vuk: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
            for (size_t i = 0; i + 1 < r.err.size(); ++i) {
                // Where char is signed, the byte 0x9B would read as -101; as unsigned char it is
                // 155 and is reported so.
                unsigned char byte = static_cast<unsigned char>(r.err[i]);
                EXPECT_TRUE(byte >= 32 && byte < 127)
                    << "raw byte " << int(byte) << " in " << r.err;
            }
        }
        EXPECT_EQ(read_file(image.path), before);
    }
    EXPECT_FALSE(file_exists(image.dir.file("no")));
}

TEST(VukTool, GetWithStandardOutputClosedSaysSo) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "KEEP", "-"}, "kept").status, 0);
    // The shell takes the path of vuk as $0, closes standard output with >&- and becomes vuk
    // through exec, so the status is vuk's own. KEEP exists, which leaves the write as the thing
    // that fails.
    RunResult r = run_program({"/bin/sh", "-c", "exec \"$0\" get KEEP >&-", program_path("vuk")},
                              {{"VUK_RAM", image.path}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("vuk: cannot write standard output: ", 0), 0u) << r.err;
}

TEST(VukTool, NoRoomLeavesTheImageAlone) {
    ToolImage image;
    const std::string most(65535 - 24, 'z');
    // Seven zones of 65535 bytes take 458745 of the 524159 bytes an empty store offers and leave
    // 65414. An eighth of that size would need 121 more.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) {
        ASSERT_EQ(image.vuk({"put", name, "-"}, most).status, 0) << name;
    }
    std::string before = read_file(image.path);
    RunResult r = image.vuk({"put", "H", "-"}, most);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vuk: no room in the zone store: 65414 bytes free, 65535 needed\n");
    EXPECT_EQ(read_file(image.path), before);
    // Growing a zone counts only the growth; what fits is taken.
    r = image.vuk({"put", "A", "-"}, most + most.substr(0, 1));
    EXPECT_EQ(r.status, 1);
    // 65390 bytes of data and 24 of overhead use up the 65414 left, to the byte.
    ASSERT_EQ(image.vuk({"put", "H", "-"}, std::string(65414 - 24, 'h')).status, 0);
    EXPECT_EQ(image_zones(image.path).size(), 8u);
}

TEST(VukTool, ABadImageIsRefusedWithStatus2) {
    ToolImage image;
    std::string bad(1000, '\x01');
    write_file(image.path, bad);
    for (const Args& args :
         {Args{"ls"}, Args{"get", "A"}, Args{"put", "A", "-"}, Args{"rm", "A"}, Args{"init"}}) {
        SCOPED_TRACE(args[0]);
        RunResult r = image.vuk(args, "data");
        // init stops because a file is there, so it gives 1; the commands that need the image's
        // contents give 2. Either way the file stays as it is: put makes a new image when none
        // exists, but does not replace a bad one.
        if (args[0] == "init") {
            EXPECT_EQ(r.status, 1) << "exists";
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err,
                      "vuk: " + image.path + ": not a RAM image: 1000 bytes, expected 1048576\n");
        }
        EXPECT_EQ(read_file(image.path), bad);
    }
}

TEST(VukTool, HelpAndVersion) {
    ToolImage image;
    RunResult r = image.vuk({"--help"});
    EXPECT_EQ(r.status, 0);
    // The names come from the tool's own table, so a command added there is checked here too.
    // `help NAME` and `NAME --help` must print the same text.
    for (int i = 0; i < tool_command_count; ++i) {
        SCOPED_TRACE(tool_commands[i].name);
        EXPECT_NE(r.out.find(std::string("  ") + tool_commands[i].name), std::string::npos);
        EXPECT_NE(r.out.find(tool_commands[i].summary), std::string::npos);
        RunResult one = image.vuk({"help", tool_commands[i].name});
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(one.out.rfind(std::string("usage: vuk ") + tool_commands[i].name, 0), 0u);
        RunResult flag = image.vuk({tool_commands[i].name, "--help"});
        EXPECT_EQ(flag.status, 0);
        EXPECT_EQ(flag.out, one.out);
    }
    EXPECT_EQ(image.vuk({"help"}).out, r.out);
    // Each command's call stands at the start of its line, its summary in
    // the column (on the next line for a call too long for it).
    for (int i = 0; i < tool_command_count; ++i) {
        SCOPED_TRACE(tool_commands[i].name);
        std::string call = tool_commands[i].name;
        if (tool_commands[i].usage[0] != '\0') call += std::string(" ") + tool_commands[i].usage;
        // The line feed and two spaces tie the match to the start of a line, and the space at the
        // end keeps a call from matching a longer word that begins alike.
        size_t at = r.out.find("\n  " + call + " ");
        if (at == std::string::npos) at = r.out.find("\n  " + call + "\n");
        ASSERT_NE(at, std::string::npos) << r.out;
        size_t text = r.out.find(std::string(tool_commands[i].summary) + "\n", at);
        ASSERT_NE(text, std::string::npos);
        size_t line = r.out.rfind('\n', text);
        // line is the line feed before the summary, so this counts the characters in front of it:
        // with the line feed at 100 and the summary at 140, that is 39.
        EXPECT_EQ(text - line - 1, 39u) << r.out;
    }
    r = image.vuk({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("vuk ", 0), 0u) << r.out;
    // Help never touches the image; a name after "--" is not an option.
    EXPECT_FALSE(file_exists(image.path));
    // After `--` the text --help is the zone's name, and the last argument still means standard
    // input.
    EXPECT_EQ(image.vuk({"put", "--", "--help", "-"}, "x").status, 0);
    EXPECT_EQ(image_zones(image.path)["--help"], "x");
}

}  // namespace
