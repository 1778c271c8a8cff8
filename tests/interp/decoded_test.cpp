// The decoded form: every program here runs once through the byte loop
// alone and once on statement budgets of several sizes, and both must end
// alike (console, error, safe points of every kind, variables, display,
// save slots); the division by a literal is checked against the divide.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interp/decoded.h"
#include "interp/vars.h"
#include "platform/machine.h"
#include "tests/interp/interp_fixture.h"

namespace {

// What one run leaves behind, copied out of the stub and the interpreter's globals. The copy
// matters because the next run works in the same globals, so a comparison has to be made between
// two of these and never between a result and the live variables.
struct Outcome {
    InterpResult result;
    std::string console;
    // Indexed by the kind of safe point, SAFE_POINT_STATEMENT being one of the indexes. The counts
    // are kept apart because a decoded run must pass as many of each kind as the byte loop, not
    // just the same total.
    int safe_points[3] = {0, 0, 0};
    int key_tests = 0;
    int frames = 0;
    std::vector<int16_t> ints;
    std::vector<int16_t> elements;     // every made array's elements, in order
    std::vector<int16_t> fields;       // every sprite's seven fields
    std::vector<std::string> strings;  // every string variable's bytes, terminator and all
    std::string display;
};

// Each call makes its own stub, so the counters and the console start anew. The outcome is then
// gathered from the InterpResult, the stub and the interpreter's globals, and this has to happen
// before anything else is run.
Outcome run_with_budget(const std::string& body, uint32_t budget, bool ticks = false) {
    MachineStub stub;
    InterpOptions options;
    options.budget = budget;
    options.ticks = ticks;
    // A program that never ends is stopped after 200000 safe points, a tenth of the fixture's
    // default. A case added to the table must finish below that count, or its run is cut off
    // instead of reaching its own end.
    options.safe_point_limit = 200000;
    Outcome out;
    out.result = run_vuk(stub, body, options);
    out.console = stub.console;
    // The size comes from the destination, so the stub's array must hold at least three ints of
    // the same layout.
    std::memcpy(out.safe_points, stub.safe_points, sizeof out.safe_points);
    out.key_tests = stub.key_tests;
    out.frames = stub.frames_shown;
    out.ints.assign(int_vars, int_vars + int_var_capacity);
    // The uint8_t index needs array_capacity to be 255 or less: with 256 it would wrap to 0 and
    // the loop would not end. An array whose length is 0 adds nothing and is not passed to
    // array_get.
    for (uint8_t a = 0; a < array_capacity; ++a) {
        for (uint16_t i = 0; i < arrays[a].length; ++i) out.elements.push_back(array_get(a, i));
    }
    for (const SpriteRecord& sprite : sprites) {
        // Seven values go in for each sprite, always in this order, so a differing index n belongs
        // to sprite n / 7 and field n % 7. Index 9, for example, is dx of sprite 1.
        out.fields.insert(out.fields.end(), {sprite.x, sprite.y, sprite.dx, sprite.dy, sprite.vx,
                                             sprite.vy, sprite.bmp});
    }
    // The explicit length keeps std::string from stopping at the first NUL. Bytes left behind the
    // terminator are compared too, so both ways of running must write the same bytes and not only
    // the same text.
    for (const char* text : string_vars) out.strings.emplace_back(text, string_var_bytes);
    out.display = display_text();
    return out;
}

// The byte loop's outcome comes first and counts as the expected one. statements_in_bulk is not
// compared, since it is meant to differ between the two. The checks are EXPECTs, so one call shows
// all the differences of a case together.
void expect_same(const Outcome& bytes, const Outcome& decoded) {
    EXPECT_EQ(decoded.result.reported, bytes.result.reported);
    EXPECT_EQ(decoded.result.cut_off, bytes.result.cut_off);
    EXPECT_EQ(decoded.result.error, bytes.result.error);
    EXPECT_EQ(decoded.result.source_line, bytes.result.source_line);
    EXPECT_EQ(decoded.result.save_data, bytes.result.save_data);
    EXPECT_EQ(decoded.console, bytes.console);
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(decoded.safe_points[kind], bytes.safe_points[kind]) << "safe point kind " << kind;
    }
    EXPECT_EQ(decoded.key_tests, bytes.key_tests);
    EXPECT_EQ(decoded.frames, bytes.frames);
    EXPECT_EQ(decoded.ints, bytes.ints);
    EXPECT_EQ(decoded.elements, bytes.elements);
    EXPECT_EQ(decoded.fields, bytes.fields);
    EXPECT_EQ(decoded.strings, bytes.strings);
    EXPECT_EQ(decoded.display, bytes.display);
}

// @T(@T(...@T(.1)...)), `depth` elements deep.
std::string nested(int depth) {
    // Starts at the innermost subscript and wraps outwards: depth 2 gives @T(@T(.1)), and depth 0
    // is just the literal. The program that uses depths 6 to 8 sets element 1 to 2 and element 2
    // to 1, so at first each level turns 1 into 2 or 2 into 1 and stays inside the array.
    std::string text = ".1";
    for (int i = 0; i < depth; ++i) text = "@T(" + text + ")";
    return text;
}

// The body leaves out the "VUK:" line that run_vuk puts in front, so line n of the body is line n
// + 1 in an error. In the division by a variable that holds 0, the fourth line of the body is
// reported as ERROR 5.
struct Case {
    const char* what;
    std::string body;
    const char* error;  // the report's line, "" for a normal end
};

const Case cases[] = {
    {"nested counting loops with a remainder by a literal",
     "#FNCT MAIN\n#FRUN OUTER\n#WRTE .0 %S\n#FEND\n"
     "#FNCT OUTER\n%I=.0\n#FRUN INNER\n%J=%J+.1\n#IIFF %J<.20\n#FGOB\n#FEND\n"
     "#FNCT INNER\n%S=%S+%I*.3|.7\n%I=%I+.1\n#IIFF %I<.30\n#FGOB\n#FEND\n",
     ""},
    {"a failed IIFF that lands on blank lines counts them as its own",
     "#FNCT MAIN\n%I=%I+.1\n#IIFF %I|.3=.0\n%J=%J+.1\n\n\n%K=%K+%I|.5\n#IIFF %I<.1000\n#FGOB\n"
     "#FEND\n",
     ""},
    {"a failed IIFF skips a blank line only; a true one runs the next line",
     "#FNCT MAIN\n%A=.1\n#IIFF %A=.2\n\n%B=.5\n#IIFF %A!.2&%A>.0\n%C=.7\n\n\n%D=%B+%C\n#FEND\n",
     ""},
    {"every operator, the 16-bit wrap and the literal divisions",
     "#FNCT MAIN\n%A=.-32768/.-1\n%B=.-32768|.-1\n%C=.-7|.3\n%D=.-7/.2\n%E=.7|.-3\n"
     "%F=.32767+.1\n%G=.100000\n%H=.-0\n%I=.2+.3*.4\n%J=%C-%D*%E/%F|%G\n%K=.300*.300\n"
     "%L=.5-%A\n%M=.9+%L\n%N=%M\n#FEND\n",
     ""},
    {"a division by a variable that holds 0 is reported on its own line",
     "#FNCT MAIN\n%A=.5\n%C=%A+.1\n%C=%A/%B\n#FEND\n", "ERROR 5: %INT Division by zero!"},
    {"a remainder by 0 in a condition reached after a true one",
     "#FNCT MAIN\n%I=%I+.1\n#IIFF %I<.5&%I|%Z=.0\n#FGOB\n#FEND\n",
     "ERROR 4: IIFF Division by zero!"},
    {"a condition list that fails early never divides",
     "#FNCT MAIN\n%I=%I+.1\n#IIFF %I>.100&.1/%Z=.0\n#HALT\n#IIFF %I<.50\n#FGOB\n#FEND\n", ""},
    {"HALT in a called function ends the program",
     "#FNCT MAIN\n#FRUN A\n%B=.1\n#FEND\n"
     "#FNCT A\n%A=%A+.1\n#IIFF %A>.9\n#HALT\n#FGOB\n",
     ""},
    {"MAIN called from itself runs until HALT",
     "#FNCT MAIN\n%A=%A+.1\n#IIFF %A>.30\n#HALT\n#FRUN MAIN\n#FEND\n", ""},
    {"returns run the blank lines after their call, for two calls and a call to itself",
     "#FNCT MAIN\n#FRUN A\n\n\n%B=%B+.1\n#FRUN A\n\n#WAIT .1\n#IIFF %B<.20\n#FGOB\n#FEND\n"
     "#FNCT A\n%A=%A+.1\n#IIFF %A|.7=.0\n#FRUN A\n\n\n%C=%C+.1\n#IIFF %C>.60\n#HALT\n#FEND\n",
     ""},
    {"control that runs past the last line",
     "#FNCT MAIN\n#FRUN LAST\n#FEND\n#FNCT LAST\n%A=%A+.1\n",
     "ERROR 6: FEND The program ran past its last line. Probably no #FEND."},
    {"a failed IIFF that skips the next FNCT line runs on in the next function",
     "#FNCT MAIN\n#FRUN A\n#WRTE .1 %A\n#FEND\n#FNCT A\n%A=%A+.1\n#IIFF %A>.50\n#FNCT B\n"
     "%B=%B+.1\n#IIFF %B<.10\n#FGOB\n#FEND\n",
     ""},
    {"a space before the comparison is the byte loop's error",
     "#FNCT MAIN\n%A=.1\n#IIFF %A =.1\n#FEND\n",
     "ERROR 4: IIFF Error in counting operation. It may be an exta space or word."},
    {"a missing '=' is the byte loop's error", "#FNCT MAIN\n%A=.1\n%A+.1\n#FEND\n",
     "ERROR 4: Bad use of an integer. "},
    {"a division by the literal 0 is the byte loop's error", "#FNCT MAIN\n%A=.1\n%B=%A/.0\n#FEND\n",
     "ERROR 4: %INT Division by zero!"},
    {"decoded statements between the byte loop's: arrays, strings, keys, drawing, waits",
     "#FNCT MAIN\n#ARRY @T .8\n#FRUN A\n#WRTE .2 @T(.3)\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n@T(%I|.8)=@T(%I|.8)+%I\n$S=\"I=\"+%I\n#GKEY .11 %K\n#PIXL %I .3 .3\n"
     "#WAIT .2\n#IIFF %I|.16=.0\n#DRAW\n#IIFF %I<.100\n#FGOB\n#FEND\n",
     ""},
    {"array elements and sprite fields, read, written, nested and in conditions",
     "#FNCT MAIN\n#ARRY @T .8\n#ARRY @U .3\n#FRUN A\n#WRTE .0 @T(.7)\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n@T(%I|.8)=@T(%I-.1|.8)+%I*.3|.100\n^S.X=^S.X+@T(%I|.8)|.128\n"
     "^S.DY=.0-^S.X\n^S.VX=^S.DY/.3\n@U(@T(.1)|.3)=^S.VX+@U(.2)\n"
     "#IIFF @T(@T(.0)|.8)>.5&^S.X!.0\n%K=%K+.1\n%J=%I|.8\n%L=%I|.3\n"
     "@T(%J)=@T(%J)-@U(%L)*.2\n#IIFF @T(%J)<@U(%L)\n@U(%L)=@U(%L)/.2\n#IIFF %I<.200\n#FGOB\n"
     "#FEND\n",
     ""},
    {"a subscript past the end is the byte loop's error on its own line",
     "#FNCT MAIN\n#ARRY @T .8\n#FRUN A\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n@T(%I)=.1\n#IIFF %I<.20\n#FGOB\n#FEND\n",
     "ERROR 8: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"an element against a literal one past the end, after copies of a variable",
     "#FNCT MAIN\n#ARRY @T .8\n#FRUN A\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n#IIFF @T(%I)>.-1\n%A=%A+@T(%I)\n%J=%I-.1\n@T(%J)=%I\n#FGOB\n#FEND\n",
     "ERROR 8: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"a negative subscript in a condition",
     "#FNCT MAIN\n#ARRY @T .8\n#FRUN A\n#FEND\n"
     "#FNCT A\n%I=%I-.1\n#IIFF @T(%I+.3)=.0\n#FGOB\n#FEND\n",
     "ERROR 8: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"an element of an array not made yet", "#FNCT MAIN\n%A=.1\n%B=%A+@Q(.0)\n#FEND\n",
     "ERROR 4: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"a division by an element that holds 0, after the destination's subscript",
     "#FNCT MAIN\n#ARRY @T .4\n@T(.1)=.6\n@T(.2)=@T(.1)/@T(.3)\n#FEND\n",
     "ERROR 5: @TAB Division by zero!"},
    {"a division by a sprite field that holds 0", "#FNCT MAIN\n^S.X=.4\n%A=^S.X/^S.Y\n#FEND\n",
     "ERROR 4: %INT Division by zero!"},
    {"subscripts %v, %v+.n, %v-.n and .n, read and written, and variables compared",
     "#FNCT MAIN\n#ARRY @T .8\n%N=.8\n#FRUN A\n#WRTE .0 @T(.7)\n#FEND\n"
     "#FNCT A\n@T(%I)=%I*.3\n@T(.7)=@T(.7)+@T(%I-.0)\n#IIFF %I>.0\n"
     "@T(%I-.1)=@T(%I-.1)+@T(%I+.0)\n#IIFF %I<.7&%I!%J\n@T(%I+.1)=@T(%I+.1)-%I\n"
     "#IIFF %I>%J&@T(%I-.1)>@T(%I)\n%K=%K+@T(.-0)\n#IIFF %I=%J\n%L=%L+.1\n"
     "#IIFF %I>%J\n%L=%L+@T(%I+.65535)\n@T(%I+.65536)=@T(%I+.65536)+.5\n%J=%I|.3\n"
     "%I=%I+.1\n#IIFF %I!%N\n#FGOB\n#FEND\n",
     ""},
    {"%v+.n one past the end, read",
     "#FNCT MAIN\n#ARRY @T .8\n#FRUN A\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n%A=@T(%I+.1)\n#IIFF %I<.20\n#FGOB\n#FEND\n",
     "ERROR 8: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"%v-.n below 0, written",
     "#FNCT MAIN\n#ARRY @T .8\n%I=.3\n#FRUN A\n#FEND\n"
     "#FNCT A\n%I=%I-.1\n@T(%I-.1)=.1\n#IIFF %I<.20\n#FGOB\n#FEND\n",
     "ERROR 9: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"a literal subscript at the length, written",
     "#FNCT MAIN\n#ARRY @T .8\n@T(.7)=.1\n"
     "@T(.8)=.2\n#FEND\n",
     "ERROR 5: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"a negative literal subscript, in a condition",
     "#FNCT MAIN\n#ARRY @T .8\n"
     "#IIFF @T(.-1)=.0\n%A=.1\n#FEND\n",
     "ERROR 4: array subscript out of bounds or attempted access to an un-initialized array. "},
    {"string joins of literals, numbers and strings, cut at 49 characters",
     "#FNCT MAIN\n#ARRY @T .1\n#FRUN A\n#WRTE .0 %I\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n%N=.0-%I*.4099\n$A=\"" +
         std::string(48, 'x') +
         "\"\n$B=$A+%N+\"yz\"\n"
         "$C=\"I\"+%I+\" N \"+%N\n$C=$C+$C+\"\"\n$D=^S.X+@T(.0)\n#IIFF %I<.40\n#FGOB\n#FEND\n",
     ""},
    {"TEXT of literals, numbers and strings at computed places and modes, CLRS between",
     "#FNCT MAIN\n#FRUN A\n#FEND\n"
     "#FNCT A\n%I=%I+.1\n$S=\"AB\"+%I\n#IIFF %I|.4=.0\n#CLRS\n#TEXT %I*.9-.20 %I|.70 $S %I|.5\n"
     "#TEXT .0 .-2 \"mw?z\" .3\n#TEXT %I .50 %I .2\n#IIFF %I<.40\n#FGOB\n#FEND\n",
     ""},
    {"a TEXT mode divided by 0 is the byte loop's error, before anything is drawn",
     "#FNCT MAIN\n#TEXT .0 .0 \"A\" .3\n#TEXT .0 .8 \"B\" .3/%Z\n#FEND\n",
     "ERROR 4: TEXT Division by zero!"},
    {"a literal of 49 characters is the byte loop's error",
     "#FNCT MAIN\n$A=\"a\"+%A\n$B=$A+\"" + std::string(49, 'x') + "\"\n#FEND\n",
     "ERROR 4: %INT Sring length too long. Probably you have forgot about ."},
    {"subscripts nested 6, 7 and 8 deep, as operands and as destinations",
     "#FNCT MAIN\n#ARRY @T .4\n@T(.1)=.2\n@T(.2)=.1\n#FRUN A\n#FEND\n#FNCT A\n%I=%I+.1\n" +
         nested(6) + "=" + nested(6) + "+%I|.4\n%A=" + nested(7) + "+" + nested(7) + "\n" +
         nested(8) + "=" + nested(8) + "\n#IIFF " + nested(8) + "<.1&%I<.9\n%A=%A+.1\n" +
         "#IIFF %I<.9\n#FGOB\n#FEND\n",
     ""},
    {"subscripts nested past the byte loop's limit",
     "#FNCT MAIN\n#ARRY @T .4\n%A=.1+" + nested(101) + "\n#FEND\n",
     "ERROR 4: %INT Too many nested array subscripts!"},
};

// The byte loop's run is checked against the table first, and every decoded run is then compared
// with that run. The expected errors are thereby checked for the decoded form as well, without
// being listed twice.
TEST(DecodedForm, EndsLikeTheByteLoopOnEveryBudget) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome bytes = run_with_budget(c.body, 0);
        EXPECT_EQ(bytes.result.error, c.error) << bytes.console;
        // Makes sure that the reference run really was the byte loop alone; otherwise the decoded
        // form might be compared with itself.
        EXPECT_EQ(bytes.result.statements_in_bulk, 0u);
        // The small budgets run out within a few statements, so control passes between the two
        // forms at many different places in a loop, a call or a failed condition. The large ones
        // let long stretches run without such a change.
        for (uint32_t budget : {1u, 2u, 3u, 5u, 64u, 100000u}) {
            SCOPED_TRACE(budget);
            Outcome decoded = run_with_budget(c.body, budget);
            expect_same(bytes, decoded);
        }
    }
}

TEST(DecodedForm, RunsTheLoopsAsOperations) {
    // Entry 0 must stay the nested counting loops, because the sum computed below follows that
    // program step by step.
    const Case& loop = cases[0];
    Outcome bytes = run_with_budget(loop.body, 0);
    Outcome decoded = run_with_budget(loop.body, 100000);
    expect_same(bytes, decoded);
    int s = 0;
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 30; ++i) s = (s + i) * 3 % 7;
    }
    // MAIN writes %S to slot 0 after OUTER has returned. This ties the result to a value worked
    // out apart from the interpreter, which the comparison of two runs cannot do.
    EXPECT_EQ(slot_value(decoded.result.save_data, 0), s);
    // All but the statements the form leaves to the byte loop (WRTE) and
    // the first statement of each run on a budget pass in bulk.
    EXPECT_GT(decoded.result.statements_in_bulk,
              static_cast<uint32_t>(decoded.safe_points[SAFE_POINT_STATEMENT]) * 9 / 10);
}

TEST(DecodedForm, RunsArrayAndFieldStatementsAsOperations) {
    // Entry 16 is the program with array elements and sprite fields, nested subscripts and
    // conditions on them; the index has to follow it if the table is reordered.
    const Case& loop = cases[16];
    Outcome bytes = run_with_budget(loop.body, 0);
    Outcome decoded = run_with_budget(loop.body, 100000);
    expect_same(bytes, decoded);
    // Equal outcomes would also come about if the byte loop had done all the work, so the share
    // done in bulk is checked as well. Of 1000 statement safe points, more than 900 must have been
    // passed on a budget.
    EXPECT_GT(decoded.result.statements_in_bulk,
              static_cast<uint32_t>(decoded.safe_points[SAFE_POINT_STATEMENT]) * 9 / 10);
}

// A tick runs machine_tick at every safe point, which leaves no stretch of statements to pass in
// bulk. The budget of 100000 is asked for all the same, to show that ticks take precedence over
// it.
TEST(DecodedForm, TicksAtEverySafePointLeaveEverythingToTheByteLoop) {
    const Case& loop = cases[0];
    Outcome bytes = run_with_budget(loop.body, 0, true);
    Outcome decoded = run_with_budget(loop.body, 100000, true);
    expect_same(bytes, decoded);
    EXPECT_EQ(decoded.result.statements_in_bulk, 0u);
}

TEST(DecodedForm, CutOffAtTheSameStatement) {
    // The fixture's safe point limit cuts the run; the budget never reaches
    // past it, so both stop after the same statement with the same values,
    // wherever the cut falls in a loop of every kind of operation.
    const std::string& body = cases[1].body;
    for (uint32_t limit = 2300; limit < 2360; ++limit) {
        SCOPED_TRACE(limit);
        MachineStub stub_bytes;
        InterpOptions options;
        options.safe_point_limit = limit;
        InterpResult bytes = run_vuk(stub_bytes, body, options);
        // Copied now because the second run uses the same int_vars; compared after it, the array
        // would only be checked against itself.
        std::vector<int16_t> bytes_ints(int_vars, int_vars + int_var_capacity);
        MachineStub stub_decoded;
        // The options are reused, so the limit stays the same and only the budget changes.
        options.budget = 1000;
        InterpResult decoded = run_vuk(stub_decoded, body, options);
        // Without a cut in both runs the values below would be those of a finished program and
        // would say nothing about where the run stopped.
        ASSERT_TRUE(bytes.cut_off);
        ASSERT_TRUE(decoded.cut_off);
        EXPECT_EQ(std::vector<int16_t>(int_vars, int_vars + int_var_capacity), bytes_ints);
        EXPECT_EQ(stub_decoded.safe_points[SAFE_POINT_STATEMENT],
                  stub_bytes.safe_points[SAFE_POINT_STATEMENT]);
        // A budget covers at most 1000 statements, so more than 2000 in bulk means that at least
        // three were used before the cut.
        EXPECT_GT(decoded.statements_in_bulk, 2000u);
    }
}

// The quotient and remainder without a divide against the divide itself:
// every dividend, for the small divisors, the powers of two, the extremes
// and a spread of others, of both signs.
TEST(LiteralDivisor, MatchesTheDivideForEveryDividend) {
    std::vector<int32_t> divisors;
    for (int32_t d = 1; d <= 300; ++d) divisors.push_back(d);
    // The neighbours of each power of two are taken as well, since a quotient found without a
    // divide is most easily off by one there. Powers up to 256 are already among the divisors 1 to
    // 300.
    for (int32_t d = 512; d <= 16384; d *= 2) divisors.insert(divisors.end(), {d - 1, d, d + 1});
    for (int32_t d = 301; d < 32768; d += 997) divisors.push_back(d);
    divisors.insert(divisors.end(), {32766, 32767, 32768});
    for (int32_t magnitude : divisors) {
        for (int32_t d : {magnitude, -magnitude}) {
            // 32768 does not fit int16_t and is tried only as -32768. Zero is not in the list: a
            // division by the literal 0 is left to the byte loop, which reports it.
            if (d > 32767) continue;
            LiteralDivisor divisor = literal_divisor(static_cast<int16_t>(d));
            for (int32_t a = -32768; a <= 32767; ++a) {
                int16_t quotient = literal_quotient(static_cast<int16_t>(a), divisor);
                int16_t remainder = literal_remainder(static_cast<int16_t>(a), divisor);
                // The divide is done in 32 bits and then narrowed, so -32768 / -1 gives 32768
                // without overflow and wraps to -32768, the result the language wants. The
                // remainder takes the sign of the dividend: -7 % 3 is -1 and 7 % -3 is 1.
                if (quotient != static_cast<int16_t>(a / d) ||
                    remainder != static_cast<int16_t>(a % d)) {
                    // FAIL leaves the test at the first wrong pair, so an error in the method does
                    // not print a line for each of millions of pairs.
                    FAIL() << a << " by " << d << ": " << quotient << " " << remainder;
                }
            }
        }
    }
}

}  // namespace
