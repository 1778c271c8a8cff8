#include "lang/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/char_codes.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "tests/lang/lang_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct ImageCase {
    const char* what;
    std::string source;
    Bytes image;
};

TEST(Tokenizer, WritesTheTokenImage) {
    // The image leaves out the four header bytes. A command is 35 and its keyword index, a name is
    // its sigil and table index, a digit is its value, and a line end is 255; literals keep their
    // characters. So "#FNCT MAIN" gives 35, 0, 0, where the last 0 is MAIN's function index, and
    // "%COUNT=.5" gives 37, 0, 61, 46, 5.
    const ImageCase cases[] = {
        {"integer assignment",
         "VUK:\r#FNCT MAIN\r%COUNT=.5\r#FEND",
         {255, 35, 0, 0, 255, 37, 0, 61, 46, 5, 255, 35, 1}},
        {"string literal keeps its bytes",
         "VUK:\r#FNCT MAIN\r$S=\"A B\"\r#FEND",
         {255, 35, 0, 0, 255, 36, 0, 61, 34, 65, 32, 66, 34, 255, 35, 1}},
        {"MAIN2 is function 0 wherever it stands",
         "VUK:\r#FNCT F\r#FEND\r#FNCT MAIN2\r#FRUN MAIN2\r#FRUN F\r#FEND",
         {255, 35, 0, 1, 255, 35, 1, 255, 35, 0, 0, 255, 35, 2, 0, 255, 35, 2, 1, 255, 35, 1}},
        {"FRUN with the line end right after it",
         "VUK:#FNCT MAIN\r#FRUN\r#FEND",
         {35, 0, 0, 255, 35, 2, 255, 35, 1}},
        {"a letter after the keyword is its separator",
         "VUK:#FNCT MAIN\r#FENDX",
         {35, 0, 0, 255, 35, 1}},
        {"a name takes one space, step 7 the next",
         "VUK:#FNCT MAIN\r%A  \r#FEND",
         {35, 0, 0, 255, 37, 0, 32, 32, 255, 35, 1}},
        {"single spaces between arguments",
         "VUK:#FNCT MAIN\r#LINE .1 .2 %A .3\r#FEND",
         {35, 0, 0, 255, 35, 7, 46, 1, 32, 46, 2, 32, 37, 0, 32, 46, 3, 255, 35, 1}},
        {"sprite fields",
         "VUK:#FNCT MAIN\r^S.X=.1\r^S.BMP=[B\r#FEND",
         {35, 0, 0,  255, 94, 0,  46, 88, 61, 46,  1,  255,
          94, 0, 46, 66,  77, 80, 61, 91, 0,  255, 35, 1}},
        {"field letters in the sixth element after a sprite",
         "VUK:#FNCT MAIN\r^S=.1.2X",
         {35, 0, 0, 255, 94, 0, 61, 46, 1, 46, 2, 88}},
        {"names in string literals are declared",
         "VUK:#FNCT MAIN\r$S=\"%A\"\r%B=.1",
         {35, 0, 0, 255, 36, 0, 61, 34, 37, 65, 34, 255, 37, 1, 61, 46, 1}},
        {"CR LF is two line ends",
         "VUK:\r\n#FNCT MAIN\r\n#FEND",
         {255, 255, 35, 0, 0, 255, 255, 35, 1}},
        {"any header is skipped", "ABCD#FNCT MAIN\r#HALT", {35, 0, 0, 255, 35, 3}},
        {"a DATA section leaves one 255 per line",
         "VUK:#FNCT MAIN\r#FEND\r#DATA\r#BITM [B 8\rFF00FF00FF00FF00\r00000000000000FF\r"
         "0000000000000000\r#DEND\r",
         {35, 0, 0, 255, 35, 1, 255, 255, 255, 255, 255, 255, 255}},
        {"text after #DEND and its separator is tokenized on the DEND line",
         "VUK:#FNCT MAIN\r#DATA\r#DEND %A=.1\r#FEND",
         {35, 0, 0, 255, 255, 37, 0, 61, 46, 1, 255, 35, 1}},
        {"a space after #DATA and after #DEND",
         "VUK:#FNCT MAIN\r#FEND\r#DATA \r#DEND \r",
         {35, 0, 0, 255, 35, 1, 255, 255, 255}},
        {"#DEND at the end of the text", "VUK:#FNCT MAIN\r#DATA\r#DEND", {35, 0, 0, 255, 255}},

    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEndRun run = tokenize_source(c.source);
        ASSERT_FALSE(run.ended) << run.console;
        EXPECT_EQ(bytes_text(run.image), bytes_text(c.image));
        // The image must not outgrow the source without its header, because the fixture, like the
        // runner, makes the image zone just as large as the source zone.
        EXPECT_LE(run.image.size(), c.source.size() - 4);
        // Line n of the source is the image after its (n - 1)-th 255.
        EXPECT_EQ(std::count(run.image.begin(), run.image.end(), TOKEN_LINE_END),
                  std::count_if(c.source.begin() + 4, c.source.end(),
                                [](char ch) { return is_line_end(static_cast<uint8_t>(ch)); }));
    }
}

// Stored codes are replaced in the source zone itself, so the text changes as well as the image.
// The string pieces break after \x0e because the F that follows is a hex digit and would be read
// as part of the escape.
TEST(Tokenizer, RewritesCalculatorCodesOnceAndForAll) {
    // Stored LF, '#' (14) and '+' (137), and '~' typed in a string (126).
    std::string source =
        "VUK:\n\x0e"
        "FNCT MAIN\n%A=.1\x89.2\n$S=\"\x7eX\"\n\x0e"
        "FEND";
    MachineStub stub;
    front_end_load(source);
    FrontEndRun first = front_end_tokenize(stub);
    ASSERT_FALSE(first.ended) << first.console;
    EXPECT_EQ(test_zone_data(test_source_zone), "VUK:\r#FNCT MAIN\r%A=.1+.2\r$S=\"$X\"\r#FEND");
    // Runs again on the same load, so the input is now the rewritten text. Equal images and an
    // unchanged zone show that the rewriting settles after one pass.
    FrontEndRun second = front_end_tokenize(stub);
    EXPECT_EQ(bytes_text(second.image), bytes_text(first.image));
    EXPECT_EQ(test_zone_data(test_source_zone), "VUK:\r#FNCT MAIN\r%A=.1+.2\r$S=\"$X\"\r#FEND");
}

TEST(Tokenizer, CharacterCodeTable) {
    // Entry i here turns into entry i of the string below. Two codes, 17 and 171, both give '!',
    // so the mapping cannot be reversed.
    const uint8_t stored[] = {10, 14, 15, 17, 126, 137, 153, 168, 169, 171, 185, 187, 205, 206};
    const char ascii[] = "\r#%!$+-^*!/|&@";
    // An int counter, since a uint8_t would wrap before reaching 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        uint8_t expected = static_cast<uint8_t>(c);
        for (int i = 0; i < 14; ++i) {
            if (stored[i] == c) expected = static_cast<uint8_t>(ascii[i]);
        }
        uint8_t once = char_code_ascii(static_cast<uint8_t>(c));
        EXPECT_EQ(once, expected) << "code " << c;
        // A result must map to itself: 10 becomes 13, and 13 stays 13. Tokenizing an already
        // rewritten source depends on this.
        EXPECT_EQ(char_code_ascii(once), once) << "code " << c;
    }
}

TEST(Tokenizer, KeywordTable) {
    EXPECT_STREQ(keyword_table[CMD_FNCT], "FNCT");
    EXPECT_STREQ(keyword_table[CMD_DATA], "DATA");
    EXPECT_STREQ(keyword_table[CMD_READ], "READ");
    EXPECT_STREQ(keyword_table[KEYWORD_INT], "%INT");
    EXPECT_STREQ(keyword_table[KEYWORD_SPR], "^SPR");
    EXPECT_EQ(keyword_find("RNDM"), CMD_RNDM);
    // A prefix of a keyword is no match.
    EXPECT_EQ(keyword_find("FEN"), -1);
    // "%INT" stands in the table but is not found, so the search covers the command names and
    // leaves out the entries that begin with a sigil.
    EXPECT_EQ(keyword_find("%INT"), -1);
    // The length is passed explicitly, so the table needs no terminator.
    EXPECT_EQ(std::string(operator_table, operator_count), "|.+-*/=!<>&)(");
}

struct ErrorCase {
    const char* what;
    std::string source;
    std::string error;  // the console's ERROR line
};

const ErrorCase tokenizer_errors[] = {
    {"unknown command", "VUK:\r#FNCT MAIN\r#PRNT\r#FEND",
     "ERROR 3: Syntax error! Unknown command. "},
    {"no MAIN, on the line after the last line end", "VUK:\r#FNCT F\r#FEND\r",
     "ERROR 4:  There is no MAIN function!"},
    {"no text at all", "VUK", "ERROR 1:  There is no MAIN function!"},
    {"100% in a string literal", "VUK:\r#FNCT MAIN\r$S=\"100%\"\r#FEND",
     "ERROR 3: % Bad int name! Up to 5 letters only."},
    {"six-letter name", "VUK:\r#FNCT MAIN\r%ABCDEF=.1\r#FEND",
     "ERROR 3: Error during compiling! It may be some extra space. "},
    {"lower case after a sigil", "VUK:\r#FNCT MAIN\r%a=.1",
     "ERROR 3: % Bad int name! Up to 5 letters only."},
    {"bitmap without a name", "VUK:\r#FNCT MAIN\r#DBMP [ .1",
     "ERROR 3: [ Bad bmp name! Up to 5 letters only."},
    {"string without a name",
     "VUK:\r#FNCT MAIN\r$=", "ERROR 3: $ Bad srting name! Up to 5 letters only."},
    {"sprite without a name", "VUK:\r#FNCT MAIN\r^.X",
     "ERROR 3: ^ Bad sprite name! Up to 5 letters only."},
    {"array without a name", "VUK:\r#FNCT MAIN\r@ ",
     "ERROR 3: @ Bad array name! Up to 5 letters only."},
    {"MAIN and MAIN2", "VUK:\r#FNCT MAIN\r#FEND\r#FNCT MAIN2\r#FEND",
     "ERROR 4: MAIN2 Redeclaration of function's name. Type different name instead."},
    {"same function twice", "VUK:\r#FNCT MAIN\r#FEND\r#FNCT F\r#FEND\r#FNCT F\r#FEND",
     "ERROR 6: F Redeclaration of function's name. Type different name instead."},
    {"FNCT without a name", "VUK:\r#FNCT MAIN\r#FEND\r#FNCT \r#FEND",
     "ERROR 4: FNCT Bad function name! Up to 5 letters only."},
    {"FRUN of an unknown function", "VUK:\r#FNCT MAIN\r#FRUN G\r#FEND",
     "ERROR 3: FRUN is trying to execute non-existing function "},
    {"line end inside a string literal", "VUK:\r#FNCT MAIN\r$S=\"AB\r#FEND",
     "ERROR 3: Missing quotation mark (\") "},
    {"string literal open at the end of the text", "VUK:\r#FNCT MAIN\r$S=\"AB",
     "ERROR 3: Missing quotation mark (\") "},
    {"two spaces after a digit", "VUK:\r#FNCT MAIN\r%A=.5  \r#FEND",
     "ERROR 3: Error during compiling! It may be some extra space. "},
    {"field letter in the seventh element", "VUK:\r#FNCT MAIN\r^S=.1.2.X",
     "ERROR 3: Error during compiling! It may be some extra space. "},
    {"a tagged line", "VUK:\r#FNCT MAIN\rERR:#FEND",
     "ERROR 3: Error during compiling! It may be some extra space. "},
    {"declarations are checked before encoding", "VUK:\r#PRNT\r%a",
     "ERROR 3: % Bad int name! Up to 5 letters only."},
};

TEST(Tokenizer, ReportsErrorsWithTheirTextsAndLine) {
    for (const ErrorCase& c : tokenizer_errors) {
        SCOPED_TRACE(c.what);
        FrontEndRun run = tokenize_source(c.source);
        ASSERT_TRUE(run.ended);
        // The exit status is 0 even after an error, so `ended` and the console text are what tell
        // a failed run from a good one.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, c.error);
    }
}

// n declarations of a kind, each on its own line, inside MAIN.
std::string declarations(char sigil, int n) {
    std::string text = "VUK:\r#FNCT MAIN\r";
    for (int i = 0; i < n; ++i) {
        text += sigil;
        text += "N" + std::to_string(i) + "\r";
    }
    return text;
}

std::string functions_source(int others) {
    std::string text = "VUK:\r#FNCT MAIN\r#FEND\r";
    for (int i = 0; i < others; ++i) text += "#FNCT F" + std::to_string(i) + "\r#FEND\r";
    return text;
}

// Each kind is filled exactly to its capacity, which must pass, and then given one name more,
// which must fail on that name's line. A sigil and a name alone on a line are enough to declare
// it.
TEST(Tokenizer, AcceptsEachKindUpToItsCapacity) {
    struct Limit {
        char sigil;
        int capacity;
        const char* text;
    };
    const Limit limits[] = {
        {'%', 100, "The maximum number of integer variables is 100."},
        {'[', 50, "The maximum number of BMPs is 50."},
        {'$', 10, "The maximum number of strings is 10."},
        {'^', 50, "The maximum number of sprites is 50."},
        {'@', 20, "The maximum number of arrays is 20."},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(std::string(1, limit.sigil));
        FrontEndRun full = tokenize_source(declarations(limit.sigil, limit.capacity));
        EXPECT_FALSE(full.ended) << full.console;
        // The image ends with sigil, index, 255, so the last index is the second byte from the
        // end. Indexes start at 0, so 100 integers end at 99.
        EXPECT_EQ(full.image[full.image.size() - 2], limit.capacity - 1);  // last index
        FrontEndRun over = tokenize_source(declarations(limit.sigil, limit.capacity + 1));
        EXPECT_EQ(over.error, "ERROR " + std::to_string(limit.capacity + 3) + ": " + limit.text +
                                  " N" + std::to_string(limit.capacity));
    }
    // MAIN counts towards the 100 functions, so 99 others fill the table.
    FrontEndRun hundred = tokenize_source(functions_source(99));
    EXPECT_FALSE(hundred.ended) << hundred.console;
    FrontEndRun over = tokenize_source(functions_source(100));
    // F99 would be function 101, and its line is 4 + 2 * 99 = 202.
    EXPECT_EQ(over.error, "ERROR 202: The maximum number of functions is 100. F99");
}

// A body starts just after the 255 that ends its FNCT line. F comes first in the text but gets
// index 1, as index 0 is kept for MAIN.
TEST(Tokenizer, IndexesFunctionBodies) {
    FrontEndRun run = tokenize_source("VUK:\r#FNCT F\r#FEND\r#FNCT MAIN\r#FRUN F\r#FEND");
    ASSERT_FALSE(run.ended) << run.console;
    EXPECT_EQ(functions[0].body_start, 12);  // after 255 | 35 0 1 255 | 35 1 255 | 35 0 0 255
    EXPECT_EQ(functions[1].body_start, 5);
    // Zero marks a function without a body. It cannot be a real start, since the FNCT line before
    // a body takes at least four bytes.
    for (int f = 2; f < function_capacity; ++f) EXPECT_EQ(functions[f].body_start, 0);
}

TEST(Tokenizer, FunctionIndexingTakesOnlyFnctLines) {
    // The 36th integer name is index 35, the byte of "#"; followed by the
    // digit 0 and 5 it must not pass for the FNCT line of function 5.
    std::string source = declarations('%', 35) + "%ABCDE05\r#FNCT\r5\r#FEND";
    // N0 to N34 take indexes 0 to 34, so ABCDE gets 35 and its line becomes 37, 35, 0, 5, 255.
    // Read from the second byte, that looks just like the FNCT line of function 5, so the indexer
    // has to step over a name together with its index.
    FrontEndRun run = tokenize_source(source);
    ASSERT_FALSE(run.ended) << run.console;
    // "#FNCT" followed by the line end is 35 0 255: index 255 is ignored.
    EXPECT_EQ(functions[0].body_start, 5);
    for (int f = 1; f < function_capacity; ++f) EXPECT_EQ(functions[f].body_start, 0) << f;

    // A literal holding "#", byte 0 and byte 1 after the FNCT line of F
    // (function 1) leaves F's body where it is.
    run = tokenize_source("VUK:#FNCT F\r#FEND\r#FNCT MAIN\r$S=\"#" + std::string(1, '\0') +
                          "\x01\"\r#FEND");
    ASSERT_FALSE(run.ended) << run.console;
    EXPECT_EQ(functions[0].body_start, 11);
    EXPECT_EQ(functions[1].body_start, 4);
}

TEST(Tokenizer, ReadName) {
    // Positions count from the start of the text, header included: A is at 4, the space at 11 and
    // 9 at 13, and the length is 15.
    front_end_load("VUK:ABCDEF1 x9Z");
    char name[6];
    // Reading stops at the given limit even if the name goes on, so a caller finds a sixth letter
    // as the next character of the text. The buffer needs one byte more than the limit.
    EXPECT_EQ(read_name(4, name, 5), 5);
    EXPECT_STREQ(name, "ABCDE");
    EXPECT_EQ(read_name(9, name, 5), 2);
    EXPECT_STREQ(name, "F1");
    // When no name stands at the position, the result is 0 and the buffer becomes an empty string,
    // so the previous name does not linger.
    EXPECT_EQ(read_name(11, name, 5), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(read_name(13, name, 5), 2);  // "9Z", stopped by the end of the text
    // A position at the end of the text is allowed and gives an empty name.
    EXPECT_EQ(read_name(source_length, name, 5), 0);
}
}  // namespace
