// The execution loop: control flow, the start and end of a run, and the
// loop's own errors.
#include <gtest/gtest.h>

#include <string>

#include "interp/exec.h"
#include "interp/vars.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "tests/interp/interp_fixture.h"

namespace {

// Kept outside the test so that the lambda stored in `machine` can count without a capture.
int key_discards = 0;

TEST(RunProgram, MainWithOnlyFendEndsAndCleansUp) {
    MachineStub stub;
    key_discards = 0;
    machine.key_buffer_discard = [] { ++key_discards; };
    InterpResult run = run_vuk(stub, "#FNCT MAIN\n#FEND\n");
    EXPECT_EQ(key_discards, 1);
    EXPECT_FALSE(run.reported);
    EXPECT_FALSE(run.temporary_zone_left);
    EXPECT_FALSE(grey_mode_on());
    // The run must take its timer hook out again, or ticks would go on calling into a program that
    // has ended.
    EXPECT_NE(interrupt_vector_get(interrupt_timer_tick), tick_hook);
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), nullptr);
    // Only #FEND counts as a statement; the #FNCT header that starts MAIN does not.
    EXPECT_EQ(stub.safe_points[SAFE_POINT_STATEMENT], 1);
}

TEST(RunProgram, StartsWithClearedVariablesAndStopFlag) {
    // Leaves dirt in each global the program reads. Without the clearing, %R would end at 78, $S
    // at "xy" and ^P.Y at 9, since the first name of each kind takes index 0. A stop flag left set
    // would keep commands from running.
    stop_flag = 1;
    int_vars[0] = 77;
    string_vars[0][0] = 'x';
    sprites[0].x = 9;
    InterpResult run = run_vuk("#FNCT MAIN\n%R=%R+.1\n$S=$S+\"y\"\n^P.Y=^P.X\n#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(int_vars[0], 1);
    EXPECT_STREQ(string_vars[0], "y");
    EXPECT_EQ(sprites[0].y, 0);
}

struct FlowCase {
    const char* what;
    std::string source;
    int16_t trace;  // final value of %T, the first integer named
};

// Each program builds a trace in %T: T := T * 10 + step, so the digits show
// which statements ran and in what order.
TEST(ControlFlow, CallsReturnsRestartsAndConditions) {
    // In the FGOB case %T goes 1, 12, 122, 1222. The condition %T<.1000 then fails and skips
    // #FGOB, so #FEND returns to MAIN, which appends the 4: 12224. In the recursion case %T counts
    // to 5, where the failed condition skips #FRUN and #HALT is reached.
    const FlowCase cases[] = {
        {"FRUN returns to the line after the call, MAIN current again",
         "#FNCT MAIN\n%T=.1\n#FRUN A\n%T=%T*.10+.3\n#FEND\n"
         "#FNCT A\n%T=%T*.10+.2\n#FEND\n",
         123},
        {"FGOB restarts the called function; its FEND still returns",
         "#FNCT MAIN\n%T=.1\n#FRUN A\n%T=%T*.10+.4\n#FEND\n"
         "#FNCT A\n%T=%T*.10+.2\n#IIFF %T<.1000\n#FGOB\n#FEND\n",
         12224},
        {"HALT in a called function ends the whole program",
         "#FNCT MAIN\n%T=.1\n#FRUN A\n%T=.9\n#FEND\n#FNCT A\n%T=.2\n#HALT\n#FEND\n", 2},
        {"nested calls return through each caller",
         "#FNCT MAIN\n%T=.1\n#FRUN A\n%T=%T*.10+.5\n#FEND\n"
         "#FNCT A\n#FRUN B\n%T=%T*.10+.3\n#FEND\n#FNCT B\n%T=%T*.10+.2\n#FEND\n",
         1235},
        {"a false IIFF skips the next line only",
         "#FNCT MAIN\n%T=.1\n#IIFF .1=.2\n%T=.9\n%T=%T*.10+.2\n#FEND\n", 12},
        {"a false IIFF before a blank line skips only the blank line",
         "#FNCT MAIN\n%T=.1\n#IIFF .1=.2\n\n%T=%T*.10+.2\n#FEND\n", 12},
        {"a true IIFF runs the next line and goes on",
         "#FNCT MAIN\n%T=.1\n#IIFF .1=.1\n%T=%T*.10+.2\n%T=%T*.10+.3\n#FEND\n", 123},
        {"FGOB in MAIN loops until HALT", "#FNCT MAIN\n%T=%T+.1\n#IIFF %T=.5\n#HALT\n#FGOB\n", 5},
        // A function called while active overwrites its one return record:
        // MAIN called from itself returns into itself, so only HALT ends it.
        {"recursion overwrites the return record",
         "#FNCT MAIN\n%T=%T+.1\n#IIFF %T<.5\n#FRUN MAIN\n#HALT\n", 5},
        {"a letter after FEND is its separator", "#FNCT MAIN\n%T=.7\n#FENDX\n", 7},
        {"MAIN2 is the main function wherever it stands",
         "#FNCT A\n%T=.2\n#FEND\n#FNCT MAIN2\n%T=.1\n#FRUN A\n#FEND\n", 2},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        InterpResult run = run_vuk(c.source);
        ASSERT_FALSE(run.reported) << run.error;
        // A program that loops for ever is cut off without a report, so this has to be checked
        // apart from `reported`.
        ASSERT_FALSE(run.cut_off);
        EXPECT_EQ(int_vars[0], c.trace);
    }
}

// A program that must fail, with the full report and the source line that goes with it.
struct LoopErrorCase {
    const char* what;
    std::string source;
    std::string error;
    std::string line;  // the source line shown
};

TEST(LoopErrors, ReportTheTextsAndTheLine) {
    const LoopErrorCase cases[] = {
        {"running into a function header", "#FNCT MAIN\n%A=.1\n#FNCT B\n#FEND\n",
         "ERROR 4: FNCT Interpreter syntax error!", "#FNCT B"},
        {"DEND outside a DATA section", "#FNCT MAIN\n#DEND\n#FEND\n",
         "ERROR 3: DEND Interpreter syntax error!", "#DEND"},
        {"BITM outside a DATA section", "#FNCT MAIN\n#BITM\n#FEND\n",
         "ERROR 3: BITM Interpreter syntax error!", "#BITM"},
        {"a stray operator", "#FNCT MAIN\n+\n#FEND\n", "ERROR 3: + Syntax error!", "+"},
        {"a stray digit shows as the digit", "#FNCT MAIN\n5\n#FEND\n", "ERROR 3: 5 Syntax error!",
         "5"},
        {"a sprite field letter that names no field", "#FNCT MAIN\n^S.P=.1\n#FEND\n",
         "ERROR 3: P Syntax error!", "^S.P=.1"},
        {"D followed by a letter other than X or Y", "#FNCT MAIN\n^S.DB=.1\n#FEND\n",
         "ERROR 3: B Syntax error!", "^S.DB=.1"},
        {"FRUN without a name", "#FNCT MAIN\n#FRUN\n#FEND\n",
         "ERROR 3: FRUN FRUN is trying to execute non-existing function", "#FRUN"},
        {"FRUN of a function named only inside a string",
         "#FNCT MAIN\n$S=\"#FNCT F\"\n#FRUN F\n#FEND\n",
         "ERROR 4: FRUN FRUN is trying to execute non-existing function", "#FRUN F"},
        {"control running past the last line", "#FNCT MAIN\n%A=.1\n",
         "ERROR 3: FEND The program ran past its last line. Probably no #FEND.", "%A=.1"},
        {"past the last line without a final line end", "#FNCT MAIN\n%A=.1",
         "ERROR 3: FEND The program ran past its last line. Probably no #FEND.", "%A=.1"},
        {"DISP steps over the end of an image without a line end", "#FNCT MAIN\n#DISP ^S",
         "ERROR 3: FEND The program ran past its last line. Probably no #FEND.", "#DISP ^S"},
        {"a false IIFF on the last line", "#FNCT MAIN\n#IIFF .1=.2",
         "ERROR 3: FEND The program ran past its last line. Probably no #FEND.", "#IIFF .1=.2"},
        {"MAIN named only inside a string", "$S=\"#FNCT MAIN\"\n#FEND\n",
         "ERROR 1:  There is no MAIN function!", "VUK:"},
    };
    for (const LoopErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        InterpResult run = run_vuk(c.source);
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.source_line, c.line);
        // An error must clean up just as a normal #FEND does.
        EXPECT_FALSE(run.temporary_zone_left);
        EXPECT_FALSE(grey_mode_on());
    }
}

// A raw 255 byte inside a string literal is a line end to the loop's line
// skipping, so a false IIFF can land inside the literal and run its bytes as
// statements. Whatever they hold, they end in a reported error.
TEST(LoopErrors, BytesOfAStringLiteralReachedByALineSkip) {
    // `literal_tail` is what the loop meets as a statement, and `error_texts` is the report
    // without its "ERROR n: " start.
    struct Case {
        const char* what;
        std::string literal_tail;  // after the 255 inside the literal
        std::string error_texts;
    };
    // Inside a literal the characters are not turned into tokens. In "$A" the loop therefore takes
    // the letter A, 65, as the index of a string, which is beyond the table. The byte \xC8 is 200,
    // the number shown for a command that has no name.
    const Case cases[] = {
        {"a command number beyond the table", "#\xC8", "#200 Interpreter syntax error!"},
        {"FRUN of a function index beyond the table", std::string("#\x02\xC8", 3),
         "FRUN FRUN is trying to execute non-existing function"},
        {"a string index beyond the table", "$A", "Bad use of a string. "},
        {"a sprite index beyond the table", "#\x1C^A", "Bad use of a sprite. "},
        {"an array index beyond the table", "@A(", "Bad use of an array. "},
        {"a control byte shows as ?", "\x1B", "? Syntax error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // .1=.2 is false, so the skip runs to the 255 after Q and the tail is the next thing
        // executed.
        InterpResult run =
            run_vuk("#FNCT MAIN\n#IIFF .1=.2\n$X=\"Q\xFF" + c.literal_tail + "\"\n#FEND\n");
        ASSERT_TRUE(run.reported) << run.console;
        // Cuts off everything up to the first ": ", so the comparison does not depend on the line
        // number.
        std::string error = run.error.substr(run.error.find(": ") + 2);
        EXPECT_EQ(error, c.error_texts);
    }
}

TEST(BreakKey, EndsAnEndlessLoopAfterTheCurrentStatement) {
    MachineStub stub;
    // Holds the key at {0, 0} down from the 1000th key test on, so the loop has been running for a
    // while before it is asked to stop.
    stub.on_key_test = [](MachineStub& s, int, int) {
        if (s.key_tests == 1000) s.held.insert({0, 0});
    };
    InterpOptions options;
    // The program reads no key itself; with ticks on, key tests go on while it loops.
    options.ticks = true;
    InterpResult run = run_vuk(stub, "#FNCT MAIN\n%N=%N+.1\n#FGOB\n", options);
    EXPECT_FALSE(run.reported);
    // Shows that the key ended the run, and not the safe point limit.
    EXPECT_FALSE(run.cut_off);
    EXPECT_GT(int_vars[0], 100);
    EXPECT_FALSE(run.temporary_zone_left);
    EXPECT_FALSE(grey_mode_on());
    EXPECT_NE(interrupt_vector_get(interrupt_timer_tick), tick_hook);
}

TEST(ExecuteCommand, DoesNothingOnceTheStopFlagIsSet) {
    MachineStub stub;
    InterpResult run = run_vuk(stub, "#FNCT MAIN\n#FEND\n");
    ASSERT_FALSE(run.reported);
    // The image is gone with "~VUKTMP~"; give the command a small one.
    uint8_t image[] = {'#', CMD_CLRS, 255};
    // The two globals are put back at the end, because `image` lives on this test's stack and a
    // pointer to it must not outlive the test.
    uint8_t* saved_image = token_image;
    uint16_t saved_length = token_length;
    token_image = image;
    token_length = sizeof image;
    // A mark for #CLRS to wipe: while it is still 0xFF the command has not run.
    display_planes[0][0] = 0xFF;
    stop_flag = 1;
    uint16_t pos = 0;
    execute_command(pos);
    // With the flag set, only the '#' is stepped over. In the second call the command byte is
    // taken as well, so `pos` ends at 2, on the line end.
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(display_planes[0][0], 0xFF);
    // Both must be reset before the second call: the flag would block the command again, and `pos`
    // has already moved past the '#'.
    stop_flag = 0;
    pos = 0;
    execute_command(pos);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(display_planes[0][0], 0);
    token_image = saved_image;
    token_length = saved_length;
}

}  // namespace
