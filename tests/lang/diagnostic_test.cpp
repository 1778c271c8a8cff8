// The diagnostic's exact text: where it points, how it shows the line, and
// which hint it picks.
#include "lang/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

namespace {

DiagnosticError error_in(const std::string& text, uint16_t line, uint32_t pos, const char* first,
                         const char* second) {
    DiagnosticError e;
    // The error points into the caller's string, which therefore has to outlive it.
    e.text = reinterpret_cast<const uint8_t*>(text.data());
    e.length = static_cast<uint32_t>(text.size());
    e.line = line;
    e.pos = pos;
    e.first = first;
    e.second = second;
    return e;
}

TEST(Diagnostic, PointsIntoTheLineOfTheFile) {
    struct Case {
        const char* what;
        std::string text;
        uint16_t line;
        uint32_t pos;
        int lines_added;
        const char* expected;
    };
    const Case cases[] = {
        {"column and caret", "VUK:\r#FNCT MAIN\r#PRNT\r", 3, 16, 0,
         "P:3:1: error: Syntax error! Unknown command.\n"
         "    3 | #PRNT\n"
         "      | ^\n"},
        {"the added VUK: line is not counted; columns stay", "VUK:\n#FNCT MAIN\n#PRNT .1\n", 3, 21,
         1,
         "P:2:6: error: Syntax error! Unknown command.\n"
         "    2 | #PRNT .1\n"
         "      |      ^\n"},
        {"control and non-ASCII bytes show as ? under their caret", "VUK:\r%A=\x01\xC3\xA9.1\r", 2,
         9, 0,
         "P:2:5: error: Syntax error! Unknown command.\n"
         "    2 | %A=???.1\n"
         "      |     ^\n"},
        {"a fault off the reported line gives no column", "VUK:\r#FNCT MAIN\r#PRNT\r", 2, 16, 0,
         "P:2: error: Syntax error! Unknown command.\n"
         "    2 | #FNCT MAIN\n"},
        {"at the line end: the caret after the last character", "VUK:\r\"AB\r", 2, 8, 0,
         "P:2:4: error: Syntax error! Unknown command.\n"
         "    2 | \"AB\n"
         "      |    ^\n"},
        {"past the last line end: the end of the last line", "VUK:\r#FNCT X\r", 3, 13, 0,
         "P:2:8: error: Syntax error! Unknown command.\n"
         "    2 | #FNCT X\n"
         "      |        ^\n"},
        {"an offset past the text: the end of the text", "VUK:\r#FNCT X", 2, 40, 0,
         "P:2:8: error: Syntax error! Unknown command.\n"
         "    2 | #FNCT X\n"
         "      |        ^\n"},
        {"only the added line: no line", "VUK:\n", 2, 5, 1,
         "P: error: Syntax error! Unknown command.\n"},
        {"no line", "VUK:\r", 0, SOURCE_POS_NONE, 0, "P: error: Syntax error! Unknown command.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiagnosticError e = error_in(c.text, c.line, c.pos, "Syntax error! Unknown command.", "");
        EXPECT_EQ(diagnostic_text(e, "P", c.lines_added), c.expected);
    }
    // Empty texts leave no stray space; long line numbers widen the margin.
    std::string many(12345, '\r');
    DiagnosticError e = error_in(many, 12345, 12344, "", "There is no MAIN function!");
    EXPECT_EQ(diagnostic_text(e, "P", 0),
              "P:12345:1: error: There is no MAIN function!\n"
              " 12345 | \n"
              "       | ^\n"
              "hint: the run starts at the function MAIN: write #FNCT MAIN, its lines, then #FEND "
              "(names are in capitals)\n");
}

TEST(Diagnostic, PicksTheHintOfTheMistake) {
    struct Case {
        const char* what;
        std::string text;
        uint16_t line;
        uint32_t pos;
        const char* first;
        const char* second;
        const char* hint;  // the start of the hint, "" for none
    };
    // Several cases share this general message, so their hints have to come from the text and the
    // offset.
    const char* compile = "Error during compiling! It may be some extra space.";
    // In @TABLES offset 11 is the S, the first letter past the five that a name can hold. In the
    // second mark case the middle byte is | rather than BB, and the hint must still be the one for
    // the mark, not the one for the operator |. The cases with an empty hint hold near misses,
    // such as an operator character inside a string.
    const Case cases[] = {
        {"six letters after a sigil", "VUK:\r@TABLES(.1)\r", 2, 11, compile, "",
         "a name has at most 5 capitals or digits: @TABLES is read as @TABLE followed by S"},
        {"five letters and a digit: not a long name", "VUK:\r%A=.12345X\r", 2, 14, compile, "", ""},
        {"a byte order mark outweighs the rest", "\xEF\xBB\xBFVUK:\r%COUNTER\r", 1, 4, compile, "",
         "the text begins with a UTF-8 byte order mark"},
        {"a byte order mark after the header", "VUK:\r\xEF|\xBF#FNCT MAIN\r", 2, 5, compile, "",
         "the text begins with a UTF-8 byte order mark"},
        {"| in IIFF, any error", "VUK:\r#IIFF %A=.1|%B=.1\r", 2, 15, "Bad condition", "",
         "| is the remainder"},
        {"| in a string is no operator", "VUK:\r$S=\"A|B\"+.1\r", 2, 13, "$", "Division by zero!",
         ""},
        {"+ inside the string of TEXT is text", "VUK:\r#TEXT .1 .1 \"A+B\" .3 .4\r", 2, 24, " ",
         "Syntax error!", ""},
        {"two spaces", "VUK:\r#LINE .1  .2\r", 2, 13, compile, "", "two spaces in a row"},
        {"a last FNCT with its FEND: no FEND hint", "VUK:\r#FNCT MAIN\r#FEND\r", 3, 16, "FEND",
         "The program ran past its last line. Probably no #FEND.", ""},
        {"small letters in a keyword name", "VUK:\r#FNCT main\r", 2, 11, "FNCT",
         "Bad function name! Up to 5 letters only.", "names and keywords are written in capitals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string hint = diagnostic_hint(error_in(c.text, c.line, c.pos, c.first, c.second));
        // Every string starts with the empty string, so the prefix test below would pass with any
        // hint; no hint needs a comparison of its own.
        if (c.hint[0] == '\0') {
            EXPECT_EQ(hint, "");
        } else {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            EXPECT_EQ(hint.rfind(c.hint, 0), 0u) << hint;
        }
    }
}

// Each name goes the full way: it is set as the source name, a report is emitted, and the
// machine's diagnostic hook catches the text.
TEST(Diagnostic, NamesTheFileWithoutControls) {
    DiagnosticError e;
    e.first = "X";
    struct Case {
        const char* name;
        const char* shown;
    };
    // A control byte or a byte that is not valid UTF-8 becomes one ? each, so the two bytes C2 9B
    // give two. That name is split into two literals because \x9B directly followed by 1 would be
    // read as one longer hex escape.
    const Case cases[] = {
        {"jos\xC3\xA9.vuk", "jos\xC3\xA9.vuk"},  // UTF-8 stays, for the editor
        {"a\x1B[2Jb", "a?[2Jb"},
        {"c\xC2\x9B"
         "1m",
         "c??1m"},  // a C1 control, even in UTF-8
        {"bad\xFF", "bad?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        diagnostic_source_set(c.name, 0);
        std::string line;
        // The hook is a lambda without captures, so it reaches the string through a static
        // pointer. The initializer runs only once; the separate assignment points it at the new
        // string on each pass.
        static std::string* sink = nullptr;
        sink = &line;
        MachineHooks saved = machine;
        machine.diagnostic = [](const char* text) {
            // Only the first text is kept, since the file name stands there; later calls are
            // ignored.
            if (sink->empty()) *sink = text;
        };
        diagnostic_emit(0, SOURCE_POS_NONE, "X", "");
        // The hooks are global. Left in place, the lambda would write through sink to a string
        // that is gone after this pass.
        machine = saved;
        EXPECT_EQ(line, std::string(c.shown) + ": error: X");
    }
    // The source name is kept between calls, so it is cleared here to keep the last case's name
    // out of later tests.
    diagnostic_source_set(nullptr, 0);
}

}  // namespace
