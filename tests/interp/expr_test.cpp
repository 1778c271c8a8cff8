// Expressions, conditions and the argument readers, through small programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "interp/expr.h"
#include "interp/vars.h"
#include "tests/interp/interp_fixture.h"

namespace {

// One expression, written as the right side of an assignment to %R, and the 16-bit value that %R
// must hold afterwards.
struct ValueCase {
    const char* expression;
    int16_t expected;
};

// %R is the first integer named, so it is int_vars[0].
TEST(Expressions, EvaluateLeftToRightWith16BitWrap) {
    // With no precedence, .2+.3*.4 is (2 + 3) * 4 = 20. Results and literals alike are cut to 16
    // bits: 300 * 300 = 90000 becomes 90000 - 65536 = 24464, and .100000 becomes 100000 - 131072 =
    // -31072.
    const ValueCase cases[] = {
        {".2+.3*.4", 20},
        {".10-.2-.3", 5},
        {".7|.3", 1},
        {".-7|.3", -1},
        {".7|.-3", 1},
        {".-7/.2", -3},
        {".32767+.1", -32768},
        {".-32768-.1", 32767},
        {".300*.300", 24464},
        {".100000", -31072},
        {".-0", 0},
        {".-32768", -32768},
        {".-32768/.-1", -32768},
        {".-32768|.-1", 0},
        {".4294967297", 1},
        {".12345678901", 7221},
        {".0000000000007", 7},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.expression);
        InterpResult run = run_vuk(std::string("#FNCT MAIN\n%R=") + c.expression + "\n#FEND\n");
        // A reported error may leave %R without the new value, so the comparison is not reached
        // then. ASSERT leaves the whole test, and the later cases are not run.
        ASSERT_FALSE(run.reported) << run.error;
        EXPECT_EQ(int_vars[0], c.expected);
    }
}

TEST(Expressions, ReadVariablesArrayElementsAndSpriteFields) {
    InterpResult run = run_vuk(
        "#FNCT MAIN\n"
        "%R=.0\n"
        "%A=.-4\n"
        "#ARRY @T .3\n"
        "@T(.1)=.40\n"
        "@T(.2)=.1\n"
        "^S.X=.11\n"
        "^S.Y=.12\n"
        "^S.DX=.13\n"
        "^S.DY=.14\n"
        "^S.VX=.15\n"
        "^S.VY=.16\n"
        "%R=@T(@T(.2))+%A\n"
        "%F=^S.X+^S.Y+^S.DX+^S.DY+^S.VX+^S.VY\n"
        "#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    // The inner @T(.2) is 1, so the outer subscript reads @T(.1), which is 40; adding %A, which is
    // -4, gives 36.
    EXPECT_EQ(int_vars[0], 36);
    // Integers get their places in the order they are first named: %R, %A, then %F at 2. The six
    // fields add up to 11 + 12 + 13 + 14 + 15 + 16 = 81, so a field read from the wrong place
    // would be likely to show.
    EXPECT_EQ(int_vars[2], 81);
}

struct ConditionCase {
    const char* list;
    bool holds;
};

// %R starts at 0 and the line governed by #IIFF sets it to 1, so its final value tells whether the
// list held. A leading & is accepted, and each side of a comparison is a full expression.
TEST(Conditions, ComparisonsAndListsGovernTheNextLine) {
    const ConditionCase cases[] = {
        {".1=.1", true},
        {".1=.2", false},
        {".1!.2", true},
        {".5!.5", false},
        {".-1<.0", true},
        {".0<.-1", false},
        {".1>.-32768", true},
        {"&.1=.1&.2>.1", true},
        {".1=.1&.2<.1", false},
        // The short cut: the short array is never subscripted.
        {".1=.2&@T(.9)=.0", false},
        {".2+.3*.4=.20", true},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.list);
        InterpResult run = run_vuk(std::string("#FNCT MAIN\n%R=.0\n#ARRY @T .1\n#IIFF ") + c.list +
                                   "\n%R=.1\n#FEND\n");
        // This also proves the short cut: @T has one element here, so evaluating @T(.9) would end
        // in a report.
        ASSERT_FALSE(run.reported) << run.error;
        EXPECT_EQ(int_vars[0], c.holds ? 1 : 0);
    }
}

struct ErrorCase {
    const char* what;
    std::string body;  // the faulty statement, on line 3
    std::string error;
};

// The number is 4 because the test that uses this text puts an #ARRY line before the faulty
// statement. The space at the end belongs to the message.
const std::string subscript_error =
    "ERROR 4: array subscript out of bounds or attempted access to an un-initialized array. ";

TEST(ExpressionErrors, ReportTheStatementAndLine) {
    const ErrorCase cases[] = {
        {"no operand after an operator", "%R=.1+",
         "ERROR 3: %INT Error in counting operation. It may be an exta space or word."},
        {"a space before the comparison", "#IIFF .1 =.2",
         "ERROR 3: IIFF Error in counting operation. It may be an exta space or word."},
        {"a space instead of a comparison", "#IIFF .1 .2", "ERROR 3: Bad condition "},
        {"a literal where a destination belongs", "#PIXT .1 .2 .3",
         "ERROR 3: PIXT Bad parameter! It should be int or array value."},
        {"a literal where a text belongs", "#TEXT .1 .2 .3 .3",
         "ERROR 3: TEXT Bad parameter! It should be int or string."},
        {"division by zero", "%R=.1/.0", "ERROR 3: %INT Division by zero!"},
        {"remainder by zero in a command", "#PIXL .1|%Z .1 .3", "ERROR 3: PIXL Division by zero!"},
        {"array without parenthesis", "%R=@T.1", "ERROR 3: Bad use of an array. "},
        {"sprite without a point", "%R=^SX", "ERROR 3: Bad use of a sprite. "},
        {"sprite field BMP is not readable", "%R=^S.BMP", "ERROR 3: Bad use of a sprite. "},
        {"sprite field D followed by another letter", "%R=^S.DB", "ERROR 3: Bad use of a sprite. "},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        InterpResult run = run_vuk("#FNCT MAIN\n" + c.body + "\n#FEND\n");
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.error, c.error);
        // The report must show the whole faulty statement, not just the part up to the error.
        EXPECT_EQ(run.source_line, c.body);
        EXPECT_FALSE(run.temporary_zone_left);
    }
}

TEST(ExpressionErrors, SubscriptsOutsideTheArray) {
    const ErrorCase cases[] = {
        {"one past the end", "%R=@T(.3)", subscript_error},
        {"negative", "%R=@T(.-1)", subscript_error},
        {"array never created", "%R=@U(.0)", subscript_error},
        {"destination", "#PIXT .0 .0 @T(.3)", subscript_error},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The array has three elements, so 3 is the first subscript out of range, while @U is
        // never made and has no valid subscript at all.
        InterpResult run = run_vuk("#FNCT MAIN\n#ARRY @T .3\n" + c.body + "\n#FEND\n");
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(ExpressionErrors, NestedSubscriptsAreBounded) {
    // Depth 2 gives %R=@T(@T(.0)). The only element of @T holds 0, so each level yields a valid
    // subscript and depth alone decides whether the run fails.
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "@T(";
            close += ")";
        }
        return "#FNCT MAIN\n#ARRY @T .1\n%R=" + open + ".0" + close + "\n#FEND\n";
    };
    InterpResult deep_enough = run_vuk(nested(99));
    EXPECT_FALSE(deep_enough.reported) << deep_enough.error;
    // A depth far past the limit must end in a report like any other error, rather than use up the
    // stack of the test process.
    InterpResult too_deep = run_vuk(nested(5000));
    ASSERT_TRUE(too_deep.reported);
    EXPECT_EQ(too_deep.error, "ERROR 4: %INT Too many nested array subscripts!");
}

TEST(TextParameters, LiteralsUpTo48Characters) {
    const std::string chars48(48, 'A');
    InterpResult fits = run_vuk("#FNCT MAIN\n$S=\"" + chars48 + "\"\n#FEND\n");
    ASSERT_FALSE(fits.reported) << fits.error;
    EXPECT_EQ(std::string(string_vars[0]), chars48);

    // Both readers of a text literal are tried, the assignment and the command. The .3 at the end
    // is the last argument of TEXT; after $S= the literal is refused before that tail matters.
    for (const char* statement : {"$S=", "#TEXT .0 .0 "}) {
        SCOPED_TRACE(statement);
        InterpResult long_one =
            run_vuk(std::string("#FNCT MAIN\n") + statement + "\"" + chars48 + "B\" .3\n#FEND\n");
        ASSERT_TRUE(long_one.reported);
        // Assignments to strings are reported under %INT too, just as those to integers are.
        std::string keyword = statement[0] == '$' ? "%INT" : "TEXT";
        EXPECT_EQ(long_one.error, "ERROR 3: " + keyword +
                                      " Sring length too long. Probably you have forgot about .");
    }
}

TEST(TextParameters, NumbersAndStringsAsText) {
    InterpResult run = run_vuk(
        "#FNCT MAIN\n"
        "%A=.-120\n"
        "#ARRY @T .1\n"
        "@T(.0)=.0\n"
        "^S.X=.32767\n"
        "$A=%A\n"
        "$B=@T(.0)\n"
        "$C=^S.X\n"
        "$D=$E\n"
        "#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_STREQ(string_vars[0], "-120");
    EXPECT_STREQ(string_vars[1], "0");
    EXPECT_STREQ(string_vars[2], "32767");
    // $E is never assigned, so it reads as an empty string. It is named after $D, which therefore
    // has place 3.
    EXPECT_STREQ(string_vars[3], "");
}

// Every 16-bit value, against the C library's decimal text.
TEST(TextParameters, NumberTextMatchesPrintfForEveryValue) {
    // The counter is an int so that it can pass 32767 and end the loop.
    for (int v = -32768; v <= 32767; ++v) {
        char want[8];
        std::snprintf(want, sizeof want, "%d", v);
        char got[8];
        // Filled with a letter, so that the terminator has to come from format_int and not from a
        // buffer that was zero already. The longest text, -32768, takes seven of the eight bytes
        // with its terminator.
        std::memset(got, 'x', sizeof got);
        const int length = format_int(static_cast<int16_t>(v), got);
        ASSERT_STREQ(got, want) << v;
        ASSERT_EQ(length, static_cast<int>(std::strlen(want))) << v;
    }
}

}  // namespace
