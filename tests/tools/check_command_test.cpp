// Diagnostics end to end: `vuk check` on good and bad files, the hints for
// the common mistakes (found by check, or by a run), the line and column of
// the file the user edits, the exit status an error report ends with, and
// the text that goes in and out of zones (byte order mark, CR LF).
#include "tools/check_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vuk_image.h"

namespace {

// One row of the tables behind FindsTheTokenizerMistakesWithTheirHints and
// RunTimeMistakesGetTheirHints. Each row's text is written to a fresh f.vuk, and the tool's stderr
// is then compared piece by piece with where, caret and hint. An empty caret leaves the caret line
// unchecked, for rows that pin the place less exactly.
struct Mistake {
    const char* what;
    const char* text;   // the file, without a VUK: line
    const char* where;  // the diagnostic's first line starts so
    const char* caret;  // the caret line, as printed
    const char* hint;   // part of the hint line ("" for none)
};

// Without a newline find gives npos, and substr then takes the whole text, so one unended line
// comes back complete and an empty text gives "".
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Returns the first line that begins with start, without its newline, or "" if there is none. The
// search is for a newline followed by start, so the first line of text cannot match; that line is
// the diagnostic itself, which the tests read with first_line. If the found line is the last and
// has no newline, the oversized count makes substr run to the end.
std::string line_with(const std::string& text, const std::string& start) {
    size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    at += 1;
    return text.substr(at, text.find('\n', at) - at);
}

// Errors the tokenizer finds: vuk check reports them without running.
TEST(VukCheck, FindsTheTokenizerMistakesWithTheirHints) {
    // Columns count from 1. In %COUNTER the % is column 1 and COUNT fills columns 2 to 6, so the
    // first letter too many is column 7, hence 2:7. The caret line has as many spaces after its |
    // as the column number, here seven, because the source line above it has one space between |
    // and the text.
    const Mistake mistakes[] = {
        {"six letters", "#FNCT MAIN\n%COUNTER=.1\n#FEND\n",
         "f.vuk:2:7: error: Error during compiling!", "      |       ^",
         "%COUNTER is read as %COUNT followed by ER"},
        {"six-letter function", "#FNCT MAIN\n#FRUN UPDATE\n#FEND\n#FNCT UPDATE\n#FEND\n",
         "f.vuk:2:12: error: Error during compiling!", "      |            ^",
         "#FRUN UPDATE is read as #FRUN UPDAT followed by E"},
        {"two spaces", "#FNCT MAIN\n#PIXL .1  .2 .3\n#FEND\n", "f.vuk:2:10: error: Error during",
         "      |          ^", "two spaces in a row"},
        {"no MAIN", "#FNCT GAME\n#FEND\n", "f.vuk:2:6: error: There is no MAIN function!",
         "      |      ^", "the run starts at the function MAIN"},
        {"small letters", "#FNCT MAIN\n%abc=.1\n#FEND\n",
         "f.vuk:2:2: error: % Bad int name! Up to 5 letters only.", "      |  ^", "in capitals"},
        {"open string", "#FNCT MAIN\n#TEXT .1 .1 \"HI .3\n#FEND\n",
         "f.vuk:2:19: error: Missing quotation mark (\")", "      |                   ^", ""},
        {"no DEND (reported on the VUK: line, shown where the section starts)",
         "#FNCT MAIN\n#FEND\n#DATA\n#BITM [A 8\n0000000000000000\n0000000000000000\n"
         "0000000000000000\n",
         "f.vuk:3:1: error: DATA out of file! Probably no #DEND", "      | ^",
         "the DATA section that starts here has no #DEND"},
        {"bad bitmap", "#FNCT MAIN\n#FEND\n#DATA\n#BITM SHIP 8\n#DEND\n",
         "f.vuk:4:7: error: BITM bmp name has to start with '[' char.", "      |       ^", ""},
        {"a command in small letters", "#FNCT MAIN\n#text .1 .1 \"A\" .3\n#FEND\n",
         "f.vuk:2:1: error: Syntax error! Unknown command.", "      | ^", "in capitals"},
        {"an indented line", "#FNCT MAIN\n\t%A=.1\n#FEND\n", "f.vuk:2:1: error: Error during",
         "      | ^", "a tab: lines have no indentation"},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.what);
        // A new image for each row keeps the rows independent, and lets the check at the end of
        // the loop body show that this very command made no image.
        VukImage image;
        std::string file = image.dir.file("f.vuk");
        write_file(file, m.text);
        RunResult r = run_program({"vuk", "check", file}, image.env());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Dropping the last five characters, f.vuk, leaves the directory part of the path, and
        // where supplies the name again together with line and column. rfind with position 0 can
        // match at the very start and nowhere else, so comparing with 0 is a test for a prefix.
        EXPECT_EQ(first_line(r.err).rfind(file.substr(0, file.size() - 5) + m.where, 0), 0u)
            << r.err;
        if (m.caret[0] != '\0') {
            EXPECT_EQ(line_with(r.err, "      |"), m.caret) << r.err;
        }
        std::string hint = line_with(r.err, "hint: ");
        // An empty hint is a demand here: the output must have no hint line. It needs its own
        // branch because find("") succeeds on any string and would let an unexpected hint pass.
        if (m.hint[0] == '\0') {
            EXPECT_EQ(hint, "") << r.err;
        } else {
            EXPECT_NE(hint.find(m.hint), std::string::npos) << r.err;
        }
        // Nothing was written: the image was never made.
        EXPECT_FALSE(file_exists(image.ram));
    }
}

TEST(VukCheck, CleanFilesPassAndEveryErrorOfAFileIsListedByLine) {
    VukImage image;
    std::string good = image.dir.file("good.vuk");
    std::string header = image.dir.file("header.vuk");
    std::string bad = image.dir.file("bad.vuk");
    write_file(good, "#FNCT MAIN\n#TEXT .1 .1 \"A\" .3\n#FEND\n");
    write_file(header, "VUK:\r\n#FNCT MAIN\r\n#FEND\r\n");
    // The declarations are read first, so line 5 is found before line 2.
    write_file(bad, "#FNCT MAIN\n%COUNTER=.1\n#PRNT\n%A=.1\n%abc=.2\n#FEND\n");
    RunResult r = run_program({"vuk", "check", good, header}, image.env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The file with mistakes stands between two clean ones, so the exit status has to be 1
    // although the last file checked has no errors.
    r = run_program({"vuk", "check", good, bad, header}, image.env());
    EXPECT_EQ(r.status, 1);
    size_t two = r.err.find("bad.vuk:2:7: error:");
    size_t three = r.err.find("bad.vuk:3:1: error: Syntax error! Unknown command.");
    size_t five = r.err.find("bad.vuk:5:2: error: % Bad int name!");
    // These three have to stop the test on failure, since npos is the largest size_t and would
    // make the order comparisons below meaningless.
    ASSERT_NE(two, std::string::npos) << r.err;
    ASSERT_NE(three, std::string::npos) << r.err;
    ASSERT_NE(five, std::string::npos) << r.err;
    // Positions in stderr stand for the order of the report: errors are listed by line number, 2,
    // 3, 5, and not in the order in which they were found.
    EXPECT_LT(two, three);
    EXPECT_LT(three, five);
    EXPECT_EQ(r.err.find("good.vuk"), std::string::npos) << r.err;
    // A file with its own VUK: line keeps its numbers: the header is line 1.
    write_file(header, "VUK:\n#FNCT MAIN\n#PRNT\n#FEND\n");
    r = run_program({"vuk", "check", header}, image.env());
    EXPECT_EQ(first_line(r.err), header + ":3:1: error: Syntax error! Unknown command.");
    // A file that cannot be read, and no file at all.
    r = run_program({"vuk", "check", image.dir.file("none.vuk")}, image.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos);
    EXPECT_EQ(run_program({"vuk", "check"}, image.env()).status, 1);
    // The name without its .vuk, for check and run alike.
    std::string typed = good.substr(0, good.size() - 4);
    // Both commands have to fail with the same whole message, which names the path as typed and
    // offers the existing file with .vuk added. The comparison is exact, so a change of wording in
    // either command shows up here.
    for (const char* command : {"check", "run"}) {
        SCOPED_TRACE(command);
        r = run_program({"vuk", command, typed}, image.env());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vuk: cannot read " + typed +
                             ": No such file or directory (did you mean " + good + "?)\n");
    }
}

// An error found at the end of the text, by check or by a run, names a
// line the file has and a column from 1 to the line's end, and shows that
// line: an editor that jumps there lands on something to change.
TEST(VukCheck, ErrorsAtTheEndOfTheTextNameAPlaceInTheFile) {
    // One text that ends too early. Unlike Mistake, where holds just the line and column, because
    // the test also parses them as numbers and compares them with the lines of text itself.
    struct AtEnd {
        const char* what;
        bool run;           // found by a run (vuk run), else by vuk check
        std::string text;   // the file
        const char* where;  // "LINE:COL" after the file name, "" for no line
        const char* hint;   // part of the hint line ("" for none)
    };
    const char* no_dend = "the DATA section that starts here has no #DEND";
    const char* no_main = "the run starts at the function MAIN";
    const char* no_fend = "function MAIN (line 1) has no #FEND";
    const char* cut = "the text ends inside this bitmap of the DATA section of line 3";
    const std::string head = "#FNCT MAIN\n#FEND\n";
    // A header and three plane lines of 16 digits, with no line end after the last. Each row adds
    // its own ending, because a final newline changes the expected answer: with it the section is
    // what lacks its end, without it the last data line counts as cut.
    const std::string bitmap = "#BITM [A 8\n" + std::string(16, '0') + "\n" + std::string(16, '0') +
                               "\n" + std::string(16, '0');
    const std::vector<AtEnd> cases = {
        {"no DEND after a bitmap", false, head + "#DATA\n" + bitmap + "\n", "3:1", no_dend},
        {"no DEND, no last line end: the last data line is cut", false, head + "#DATA\n" + bitmap,
         "7:17", cut},
        {"no DEND, the file has its own VUK: line", false,
         "VUK:\n" + head + "\n#DATA\n" + bitmap + "\n", "5:1", no_dend},
        {"no DEND after blank lines", false, head + "#DATA\n" + bitmap + "\n\n\n", "3:1", no_dend},
        {"DATA the last line", false, head + "#DATA\n", "3:1", no_dend},
        {"DATA the last bytes", false, head + "#DATA", "3:1", no_dend},
        {"the second section has no DEND", false,
         head + "#DATA\n#DEND\n#FNCT B\n#FEND\n#DATA\n" + bitmap + "\n", "7:1", no_dend},
        {"a bitmap header at the end", false, head + "#DATA\n#BITM [A 8\n", "4:11", cut},
        {"a bitmap cut short", false, head + "#DATA\n#BITM [A 8\n00\n", "5:3", cut},
        {"a bitmap name at the end", false, head + "#DATA\n#BITM [ABCDEF", "4:14", cut},
        {"no MAIN", false, "#FNCT GAME\n#FEND\n", "2:6", no_main},
        {"no MAIN, no last line end", false, "#FNCT GAME\n#FEND", "2:6", no_main},
        {"no MAIN after blank lines", false, "#FNCT GAME\n#FEND\n\n\n", "4:1", no_main},
        {"no MAIN in a VUK: line alone", false, "VUK:\n", "1:5", no_main},
        {"no MAIN in one empty line", false, "\n", "1:1", no_main},
        {"an empty file: no line", false, "", "", no_main},
        {"an open string at the end", false, "#FNCT MAIN\n#FEND\n$S=\"AB", "3:7", ""},
        {"no FEND", true, "#FNCT MAIN\n%A=.1\n", "2:6", no_fend},
        {"no FEND, no last line end", true, "#FNCT MAIN\n%A=.1", "2:5", no_fend},
        {"no FEND, blank lines after", true, "#FNCT MAIN\n%A=.1\n\n", "3:1", no_fend},
        {"no FEND in a run, no DEND", true, "#FNCT MAIN\n%A=.1\n#DATA\n" + bitmap + "\n", "3:1",
         no_dend},
    };
    for (const AtEnd& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        std::string file = image.dir.file("f.vuk");
        write_file(file, c.text);
        // Rows found by a run get a key script that taps F6, as do the other runs in this file
        // that are expected to end in an error report; vuk check takes no keys.
        RunResult r = c.run ? run_program({"vuk", "run", file},
                                          image.env({{"VUK_KEYS", image.keys("tap F6\n")}}))
                            : run_program({"vuk", "check", file}, image.env());
        std::string first = first_line(r.err);
        // With an empty where the colon before the place is left out too, so the expected start is
        // the file name followed directly by ": error: ".
        std::string expected = file + (c.where[0] != '\0' ? ":" : "") + c.where + ": error: ";
        ASSERT_EQ(first.rfind(expected, 0), 0u) << r.err;
        std::string hint = line_with(r.err, "hint: ");
        EXPECT_NE(hint.find(c.hint), std::string::npos) << r.err;
        // The find above accepts any line when the expected hint is empty, so the absence of a
        // hint is checked separately.
        if (c.hint[0] == '\0') {
            EXPECT_EQ(hint, "") << r.err;
        }
        std::vector<std::string> lines = text_lines(c.text);
        // An empty file has no line to point at, so neither a source line nor a caret line may be
        // printed; both would begin with at least four spaces. The row has to leave the loop here,
        // because std::stoul throws on an empty string.
        if (c.where[0] == '\0') {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(line_with(r.err, "    "), "") << r.err;
            continue;
        }
        // The line exists, the column lies on it or at its end, and the
        // source line shown is that line of the file.
        size_t line = std::stoul(c.where);
        size_t column = std::stoul(std::string(c.where).substr(std::string(c.where).find(':') + 1));
        ASSERT_GE(line, 1u);
        // This and the check before it have to stop the test, as lines[line - 1] is read below and
        // must exist.
        ASSERT_LE(line, lines.size());
        EXPECT_GE(column, 1u);
        // One past the last character is allowed, since something missing is reported where it
        // would have to be typed: column 17 on a line of 16 digits.
        EXPECT_LE(column, lines[line - 1].size() + 1);
        std::string number = std::to_string(line);
        EXPECT_EQ(line_with(r.err, std::string(5 - number.size(), ' ') + number + " | "),
                  std::string(5 - number.size(), ' ') + number + " | " + lines[line - 1])
            << r.err;
        EXPECT_EQ(line_with(r.err, "      |"), "      |" + std::string(column, ' ') + "^") << r.err;
    }
}

TEST(VukCheck, BlankingALineKeepsTheOthersInPlace) {
    EXPECT_EQ(check_blank_line("VUK:\r#PRNT\r#FEND", 2), "VUK:\r\r#FEND");
    EXPECT_EQ(check_blank_line("VUK:\n#FEND\n#PRNT", 3), "VUK:\n#FEND\n");
    EXPECT_EQ(check_blank_line("VUK:\r\n#X\n", 3), "VUK:\r\n\n");
}

// Errors only a run finds carry their hint in vukrun's diagnostic, with the
// line numbers of the file (vuk run's added VUK: line left out).
TEST(VukRunDiagnostic, RunTimeMistakesGetTheirHints) {
    // Lines and columns are those of the file as the user wrote it. In the row with |, the
    // condition takes the remainder of 1 by %B, which the program has not set, and the division by
    // zero is reported at column 15, the = after %B. The row joined with + pins the line alone and
    // leaves its caret empty.
    const Mistake mistakes[] = {
        {"space after an argument", "#FNCT MAIN\n%A=.1 \n#FEND\n",
         "f.vuk:2:6: error:   Syntax error!", "      |      ^", "a space at the end of the line"},
        {"text joined with +",
         "#FNCT MAIN\n%SCORE=.1\n#TEXT .10 .10 \"Score: \"+%SCORE .3\n#FEND\n", "f.vuk:3:", "",
         "TEXT draws one part"},
        {"| as or", "#FNCT MAIN\n%A=.1\n#IIFF %A=.1|%B=.2\n%A=.3\n#FEND\n",
         "f.vuk:3:15: error: IIFF Division by zero!", "      |               ^",
         "| is the remainder"},
        {"a number without its point", "#FNCT MAIN\n#PIXL 10 .10 .3\n#FEND\n",
         "f.vuk:2:7: error: PIXL Error in counting operation.", "      |       ^",
         "write .10 for 10"},
        {"a minus before the point", "#FNCT MAIN\n%A=-.5\n#FEND\n",
         "f.vuk:2:4: error: %INT Error in counting operation.", "      |    ^", "write .-5 for -5"},
        {"brackets", "#FNCT MAIN\n%A=.1*(.2+.3)\n#FEND\n", "f.vuk:2:7: error: %INT Error",
         "      |       ^", "expressions have no brackets"},
        {"no FEND at the end", "#FNCT MAIN\n%A=.1\n",
         "f.vuk:2:6: error: FEND The program ran past its last line.", "      |      ^",
         "function MAIN (line 1) has no #FEND"},
        {"no FEND before the next function", "#FNCT MAIN\n%A=.1\n#FNCT B\n#FEND\n",
         "f.vuk:3:1: error: FNCT Interpreter syntax error!", "      | ^",
         "function MAIN (line 1) has no #FEND, so the run went on"},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.what);
        VukImage image;
        std::string file = image.dir.file("f.vuk");
        write_file(file, m.text);
        RunResult r =
            run_program({"vuk", "run", file}, image.env({{"VUK_KEYS", image.keys("tap F6\n")}}));
        // A run that reports an error still exits with 0 by default;
        // ErrorStatusIsZeroUnlessAskedFor covers the ways to ask for another status.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(first_line(r.err).rfind(file.substr(0, file.size() - 5) + m.where, 0), 0u)
            << r.err;
        if (m.caret[0] != '\0') {
            EXPECT_EQ(line_with(r.err, "      |"), m.caret) << r.err;
        }
        EXPECT_NE(line_with(r.err, "hint: ").find(m.hint), std::string::npos) << r.err;
        // The console keeps the handheld's numbers: the zone has the VUK: line.
        EXPECT_NE(r.out.find("ERROR "), std::string::npos);
    }
}

TEST(VukRunDiagnostic, ErrorStatusIsZeroUnlessAskedFor) {
    VukImage image;
    std::string bad = image.dir.file("bad.vuk");
    std::string good = image.dir.file("good.vuk");
    // The first WRTE is valid and puts 7 into slot 0. The second names slot 40, beyond slot 32,
    // the last one vuk slots lists, and raises the error. This order lets the end of the test see
    // whether the earlier write survived.
    write_file(bad, "#FNCT MAIN\n#WRTE .0 .7\n#WRTE .40 .1\n#FEND\n");
    write_file(good, "#FNCT MAIN\n#FEND\n");
    // Adds the F6 key script unless the caller brings its own VUK_KEYS. The map is taken by value,
    // so what is added for one run does not reach the next.
    auto env = [&](std::map<std::string, std::string> extra) {
        if (extra.count("VUK_KEYS") == 0) extra["VUK_KEYS"] = image.keys("tap F6\n");
        return image.env(extra);
    };
    EXPECT_EQ(run_program({"vuk", "run", bad}, env({})).status, 0);
    EXPECT_EQ(run_program({"vuk", "run", bad, "--strict"}, env({})).status, 4);
    EXPECT_EQ(run_program({"vuk", "run", bad}, env({{"VUK_ERROR_STATUS", "1"}})).status, 4);
    // This works because the vuk run calls above have stored bad.vuk in the zone BAD of the same
    // image; vukrun takes a zone name, not a file.
    EXPECT_EQ(run_program({"vukrun", "BAD"}, env({{"VUK_ERROR_STATUS", "1"}})).status, 4);
    EXPECT_EQ(run_program({"vukrun", "BAD"}, env({{"VUK_ERROR_STATUS", "0"}})).status, 0);
    EXPECT_EQ(run_program({"vuk", "run", good, "--strict"}, env({})).status, 0);
    // The report's question answered or not: the status follows the report.
    RunResult fatal =
        run_program({"vukrun", "NOPE"},
                    env({{"VUK_ERROR_STATUS", "1"}, {"VUK_KEYS", image.keys("tap ESC\n")}}));
    // NOPE is a zone this test has not stored, and ESC is tapped in place of F6; the status is 4
    // all the same.
    EXPECT_EQ(fatal.status, 4) << fatal.err;
    // The save slot written before the error is kept.
    RunResult slots = run_program({"vuk", "slots", "BAD"}, image.env());
    EXPECT_EQ(first_line(slots.out), "0 7");
}

TEST(VukRunDiagnostic, VukrunOnAZoneNamesTheZone) {
    VukImage image;
    ASSERT_TRUE(image.put("PROG", "VUK:\r#FNCT MAIN\r%COUNTER=.1\r#FEND\r"));
    RunResult r =
        run_program({"vukrun", "PROG"}, image.env({{"VUK_KEYS", image.keys("tap F6\n")}}));
    EXPECT_EQ(first_line(r.err),
              "PROG:3:7: error: Error during compiling! It may be some extra space.");
    EXPECT_EQ(line_with(r.err, "    3 |"), "    3 | %COUNTER=.1");
    // A VUK_SOURCE for another zone is not taken.
    r = run_program({"vukrun", "PROG"}, image.env({{"VUK_KEYS", image.keys("tap F6\n")},
                                                   {"VUK_SOURCE", "OTHER:1:other.vuk"}}));
    EXPECT_EQ(first_line(r.err).rfind("PROG:3:7:", 0), 0u) << r.err;
    // Its count of lines put in front is a whole number in range, or the
    // setting is not taken either.
    const std::pair<const char*, const char*> settings[] = {
        {"PROG:1:prog.vuk", "prog.vuk:2:7:"},      {"PROG:0:prog.vuk", "prog.vuk:3:7:"},
        {"PROG:-1:prog.vuk", "PROG:3:7:"},         {"PROG:1x:prog.vuk", "PROG:3:7:"},
        {"PROG::prog.vuk", "PROG:3:7:"},           {"PROG:65536:prog.vuk", "PROG:3:7:"},
        {"PROG:99999999999:prog.vuk", "PROG:3:7:"}};
    for (const auto& [setting, place] : settings) {
        SCOPED_TRACE(setting);
        r = run_program({"vukrun", "PROG"},
                        image.env({{"VUK_KEYS", image.keys("tap F6\n")}, {"VUK_SOURCE", setting}}));
        EXPECT_EQ(first_line(r.err).rfind(place, 0), 0u) << r.err;
    }
}

TEST(TextInAndOut, ByteOrderMarkIsLeftOut) {
    VukImage image;
    std::string file = image.dir.file("bom.vuk");
    write_file(file, "\xEF\xBB\xBF#FNCT MAIN\n#WRTE .0 .5\n#FEND\n");
    ASSERT_EQ(run_program({"vuk", "put", "P", file}, image.env()).status, 0);
    // put removes just the mark: the line ends stay LF and no VUK: line is added. The run below
    // differs in both, storing CR line ends with VUK: in front.
    EXPECT_EQ(image.get("P"), "#FNCT MAIN\n#WRTE .0 .5\n#FEND\n");
    // vuk run puts one VUK: line in front, and the program runs.
    RunResult r = run_program({"vuk", "run", file}, image.env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(image.get("BOM"), "VUK:\r#FNCT MAIN\r#WRTE .0 .5\r#FEND\r");
    // Slot 0 holding 5 shows that the WRTE was carried out, which an exit status of 0 does not
    // prove, since a run with an error also ends with 0.
    EXPECT_EQ(first_line(run_program({"vuk", "slots", "BOM"}, image.env()).out), "0 5");
    EXPECT_EQ(run_program({"vuk", "check", file}, image.env()).status, 0);
    // Stored as it is (--raw), the mark stops the run, and the hint says why.
    write_file(file, "\xEF\xBB\xBFVUK:\n#FNCT MAIN\n#FEND\n");
    ASSERT_EQ(run_program({"vuk", "put", "RAW", file, "--raw"}, image.env()).status, 0);
    r = run_program({"vukrun", "RAW"}, image.env({{"VUK_KEYS", image.keys("tap F6\n")}}));
    EXPECT_EQ(first_line(r.err),
              "RAW:1:5: error: Error during compiling! It may be some extra space.");
    EXPECT_NE(line_with(r.err, "hint: ").find("byte order mark"), std::string::npos) << r.err;
}

// `vuk get` then `vuk put` gives the same program: the same statements on
// the same lines, whatever line ends the zone held.
TEST(TextInAndOut, GetThenPutKeepsTheProgram) {
    VukImage image;
    // The line ends are mixed on purpose. After the IIFF come CR, LF and CR, three line ends and
    // so two empty lines before the WRTE.
    const std::string source =
        "VUK:\r\n#FNCT MAIN\r\n%A=.1\r\n#IIFF %A=.2\r\n\r#WRTE .0 .9\n#FEND\r";
    ASSERT_TRUE(image.put("PROG", source));
    RunResult before = run_program({"vuk", "tokens", "PROG"}, image.env());
    ASSERT_EQ(before.status, 0) << before.err;
    std::string file = image.dir.file("prog.vuk");
    ASSERT_EQ(run_program({"vuk", "get", "PROG", file}, image.env()).status, 0);
    // Each CR and each LF has become one newline, so a CR LF pair leaves an empty line behind.
    // Those lines matter: the IIFF compares 1 with 2, fails and skips the line after it, which is
    // empty. If get dropped the empty lines, the WRTE would be the line skipped and slot 0 would
    // not become 9.
    EXPECT_EQ(read_file(file),
              "VUK:\n\n#FNCT MAIN\n\n%A=.1\n\n#IIFF %A=.2\n\n\n#WRTE .0 .9\n#FEND\n");
    ASSERT_EQ(run_program({"vuk", "put", "PROG", file}, image.env()).status, 0);
    RunResult after = run_program({"vuk", "tokens", "PROG"}, image.env());
    EXPECT_EQ(after.out, before.out);
    // Run both: the IIFF governs the same (empty) line, so slot 0 is 9.
    ASSERT_EQ(run_program({"vukrun", "PROG"}, image.env()).status, 0);
    EXPECT_EQ(first_line(run_program({"vuk", "slots", "PROG"}, image.env()).out), "0 9");
}

TEST(VukSlots, ShowsAndSetsTheSaveSlots) {
    VukImage image;
    std::string file = image.dir.file("keep.vuk");
    // Reads slot 3, writes one more than it to slot 4, and writes the lowest signed 16-bit value
    // to slot 32, the last one.
    write_file(file, "#FNCT MAIN\n#READ .3 %A\n#WRTE .4 %A+.1\n#WRTE .32 .-32768\n#FEND\n");
    RunResult none = run_program({"vuk", "slots", "KEEP"}, image.env());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no save zone ~KEEP"), std::string::npos) << none.err;
    // Setting a slot works before the program has ever run, when the save zone does not exist yet.
    // The run below then finds -41 in slot 3 and stores -40 in slot 4.
    RunResult set = run_program({"vuk", "slots", "KEEP", "--set", "3", "-41"}, image.env());
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "3 -41\n");
    ASSERT_EQ(run_program({"vuk", "run", file}, image.env()).status, 0);
    RunResult shown = run_program({"vuk", "slots", "KEEP"}, image.env());
    ASSERT_EQ(shown.status, 0);
    std::string expected;
    // All 33 slots are listed, 0 to 32, and those not written show 0.
    for (int k = 0; k < 33; ++k) {
        int value = k == 3 ? -41 : k == 4 ? -40 : k == 32 ? -32768 : 0;
        expected += std::to_string(k) + " " + std::to_string(value) + "\n";
    }
    EXPECT_EQ(shown.out, expected);
    EXPECT_NE(image.ls().find("~KEEP"), std::string::npos);
    EXPECT_NE(image.ls().find("vuksave"), std::string::npos);
    // The first rows step just outside a limit: slot 33 after the last, slot -1 before the first,
    // and 32768, one above the largest signed 16-bit value. The others have trailing text after a
    // number, a missing value, a slot without --set, an unknown option and no program name.
    const std::vector<std::vector<std::string>> refused = {
        {"slots", "KEEP", "--set", "33", "1"},
        {"slots", "KEEP", "--set", "-1", "1"},
        {"slots", "KEEP", "--set", "0", "32768"},
        {"slots", "KEEP", "--set", "0", "1x"},
        {"slots", "KEEP", "--set", "0"},
        {"slots", "KEEP", "0"},
        {"slots", "KEEP", "--bad"},
        {"slots"},
    };
    for (const auto& args : refused) {
        std::vector<std::string> argv = {"vuk"};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(run_program(argv, image.env()).status, 1) << args.size();
    }
    // None of the refused commands may have changed a slot, so the listing still equals the one
    // taken before them.
    EXPECT_EQ(run_program({"vuk", "slots", "KEEP"}, image.env()).out, expected);
}

}  // namespace

namespace {

// Mistakes in the structure of a program, through the real vuk check and
// vuk run: where the diagnostic points, the related line it names, the
// hint, and the console's report left exactly the system's.
TEST(VukStructure, TheDiagnosticNamesWhereTheMistakeBegins) {
    struct Case {
        const char* what;
        const char* text;
        bool run;           // found by a run (else by check)
        const char* where;  // the first line starts so
        const char* note;   // a note line starts so ("" for none)
        // An empty hint leaves the hint line unchecked in this table, unlike in the tables of the
        // tests above.
        const char* hint;   // part of the hint line
        const char* console;
    } cases[] = {
        {"a function left open, run into",
         "#FNCT MAIN\n#FRUN LOOP\n#FEND\n#FNCT LOOP\n%A=.1\n#FNCT GOT\n#FEND\n", true,
         "f.vuk:6:1: error: FNCT Interpreter syntax error!",
         "f.vuk:4:1: note: function LOOP is left open here", "function LOOP (line 4) has no #FEND",
         "ERROR 7: FNCT Interpreter syntax error!"},
        {"a function left open, an error further down",
         "#FNCT MAIN\n#FRUN LOOP\n#FEND\n#FNCT LOOP\n#IIFF %A=.1\n#FEND\n#FNCT GOT\n"
         "#PIXL 10 .1 .3\n#FEND\n",
         false, "f.vuk:8:7: error: PIXL Error in counting operation.",
         "f.vuk:4:1: note: function LOOP is left open here", "write .10 for 10", ""},
        {"an error below an open function without its own hint",
         "#FNCT MAIN\n#FEND\n#FNCT LOOP\n%A=.1\n#FNCT GOT\n#ZZZZ\n#FEND\n", false,
         "f.vuk:6:1: error: Syntax error! Unknown command.",
         "f.vuk:3:1: note: function LOOP is left open here", "function LOOP (line 3) has no #FEND",
         ""},
        {"a bitmap outside DATA, check",
         "#FNCT MAIN\n#FEND\n#BITM [SHIP 8\n183C3C7EFFDB8100\n183C247EFFDB8100\nE7C3C38100247EFF\n",
         false, "f.vuk:4:4: error: Error during compiling!",
         "f.vuk:3:1: note: the bitmap outside a DATA section begins here",
         "put #DATA before its #BITM line", ""},
        {"a bitmap outside DATA, run",
         "#FNCT MAIN\n#FEND\n#BITM [SHIP 8\n183C3C7EFFDB8100\n183C247EFFDB8100\nE7C3C38100247EFF\n",
         true, "f.vuk:4:4: error: Error during compiling!",
         "f.vuk:3:1: note: the bitmap outside a DATA section begins here",
         "the bitmap of line 3 lies outside a DATA section",
         "ERROR 5: Error during compiling! It may be some extra space."},
        {"a leading space", "#FNCT MAIN\n #CLRS\n#FEND\n", true,
         "f.vuk:2:1: error:   Syntax error!", "", "a space at the start of the line",
         "ERROR 3:   Syntax error!"},
        {"spaces around = (sprite)", "#FNCT MAIN\n^ME.X = .60\n#FEND\n", false,
         "f.vuk:2:7: error: ^SPR Error in counting operation.", "", "write ^ME.X=.60", ""},
        {"spaces around = (integer)", "#FNCT MAIN\n%A = .5\n#FEND\n", true,
         "f.vuk:2:1: error: Bad use of an integer.", "", "no spaces around =: write %A=.5",
         "Bad use of an integer."},
        {"a trailing space after a number", "#FNCT MAIN\n#DRAW \n#WAIT .40 \n#FEND\n", false,
         "f.vuk:3:10: error:   Syntax error!", "",
         "after a command without arguments or after a name", ""},
        {"FNCT without a name", "#FNCT MAIN\n#FEND\n#FNCT\n#CLRS\n", false,
         "f.vuk:3:6: error: FNCT Bad function name!", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        std::string file = image.dir.file("f.vuk");
        write_file(file, c.text);
        RunResult r = c.run ? run_program({"vuk", "run", file},
                                          image.env({{"VUK_KEYS", image.keys("tap F6\n")}}))
                            : run_program({"vuk", "check", file}, image.env());
        std::string prefix = file.substr(0, file.size() - 5);
        EXPECT_EQ(first_line(r.err).rfind(prefix + c.where, 0), 0u) << r.err;
        if (c.note[0] != '\0') {
            // The leading newline requires the note to be a line of its own below the first, with
            // the same full path as the error, so that a tool reading these places can open both.
            EXPECT_NE(r.err.find("\n" + prefix + c.note), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find(": note: "), std::string::npos) << r.err;
        }
        EXPECT_NE(line_with(r.err, "hint: ").find(c.hint), std::string::npos) << r.err;
        if (c.run) {
            EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
            // Hints belong to the diagnostic on stderr; the console output on stdout has to stay
            // free of them.
            EXPECT_EQ(r.out.find("hint"), std::string::npos) << r.out;
        } else {
            // One error for the whole mistake.
            size_t errors = 0;
            // Each search starts one character after the last match, so every error line is
            // counted once. A bitmap outside DATA covers four lines that could each be reported,
            // yet one error is expected.
            for (size_t at = r.err.find(": error: "); at != std::string::npos;
                 at = r.err.find(": error: ", at + 1))
                ++errors;
            EXPECT_EQ(errors, 1u) << r.err;
        }
    }
}

}  // namespace
