// VUK programs run by the real vukrun, headless: values through the save
// zone, screens through VUK_SCREEN_TEXT, keys through key scripts, and the
// error report on standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vuk_image.h"

namespace {

// Each Program has an image of its own, so zones do not carry over between tests. screen_file
// takes its path from image.dir, so image must stay declared before it.
struct Program {
    VukImage image;
    std::string screen_file = image.dir.file("screen.txt");

    // Stores "VUK:\n" + body in zone PROG and runs it with the key script.
    RunResult run(const std::string& body, const std::string& keys = "") {
        EXPECT_TRUE(image.put("PROG", "VUK:\n" + body));
        std::map<std::string, std::string> extra = {{"VUK_SCREEN_TEXT", screen_file}};
        if (!keys.empty()) extra["VUK_KEYS"] = image.keys(keys);
        return run_program({"vukrun", "PROG"}, image.env(extra));
    }
    int16_t slot(int k) const {
        std::string data = image.get("~PROG");
        // -12345 marks a save zone that is missing or has the wrong size; no test expects it as a
        // value.
        if (data.size() != 99) return -12345;
        auto byte = [&](int i) { return static_cast<uint8_t>(data[3 * k + i]); };
        uint16_t magnitude = static_cast<uint16_t>(byte(1) << 8 | byte(2));
        return static_cast<int16_t>(byte(0) != 0 ? -magnitude : magnitude);
    }
    std::string screen() const { return read_file(screen_file); }
};

std::string example(const std::string& name) {
    return read_file(std::string(VUK_SOURCE_DIR) + "/examples/" + name);
}

struct SlotCase {
    const char* statements;  // lines ending in a WRTE to slot `slot`
    int slot;
    int16_t expected;
};

TEST(VukrunPrograms, ValuesThroughTheSaveZone) {
    // Operators apply from left to right without precedence: 2+3*4 is 20. Division and the
    // remainder | cut toward zero, so -7/2 is -3 and -7|3 is -1. Results wrap to 16 bits: 100000 -
    // 131072 is -31072, and -32768 / -1 comes back as -32768.
    const SlotCase cases[] = {
        {"#WRTE .0 .2+.3*.4", 0, 20},
        {"#WRTE .1 .10-.2-.3", 1, 5},
        {"#WRTE .2 .-7|.3", 2, -1},
        {"#WRTE .3 .-7/.2", 3, -3},
        {"#WRTE .4 .32767+.1", 4, -32768},
        {"#WRTE .5 .100000", 5, -31072},
        {"#WRTE .6 .-0", 6, 0},
        {"#WRTE .7 .-32768/.-1", 7, -32768},
        {"#ARRY @A .3\n@A(.0)=.1\n@A(@A(.0)+.1)=.9\n#WRTE .8 @A(.2)+@A(.1)", 8, 9},
        {"%T=.1\n#FRUN F\n%T=%T*.10+.3\n#WRTE .9 %T", 9, 123},
        {"#IIFF .1=.2&@A(.9)=.0\n%T=.0\n#WRTE .10 %T", 10, 123},
        {"^S.VX=.250\n#DISP ^S\n#DISP ^S\n#DISP ^S\n#WRTE .11 ^S.X", 11, 7},
        {"#WRTE .12 ^S.DX", 12, 50},
        {"^S.VY=.-150\n#DISP ^S\n#WRTE .13 ^S.Y", 13, -1},
        {"#WRTE .14 ^S.DY", 14, -50},
        {"^B.X=.12\n^B.Y=.-7\n#CLSN ^S ^B %C\n#WRTE .15 %C", 15, 1},
        {"^B.X=.18\n#CLSN ^S ^B %C\n#WRTE .16 %C", 16, 0},
        {"#WRTE .17 .-32768\n#READ .17 %V\n#WRTE .18 %V", 18, -32768},
        {"#FMEM %F\n#WRTE .19 %F|.16", 19, 0},
    };
    // The cases share one run, so their order matters: slot 10 relies on T = 123 from slot 9 and
    // on array A from slot 8. Its false first half must skip both @A(.9), which is out of bounds,
    // and the assignment to T.
    std::string body = "#FNCT MAIN\n";
    for (const SlotCase& c : cases) body += std::string(c.statements) + "\n";
    // F works on the caller's T: 1 * 10 + 2 is 12, and back in MAIN 12 * 10 + 3 is 123.
    body += "#FEND\n#FNCT F\n%T=%T*.10+.2\n#FEND\n";
    Program program;
    RunResult run = program.run(body);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(run.out, "");
    // The collision cases build on the moves before them: the fourth DISP of S takes X from 7 rest
    // 50 to 10, and Y to -1. B at (12, -7) is 2 and 6 away and collides; at X = 18 it is 8 away
    // and does not.
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(program.slot(c.slot), c.expected);
    }
    std::string data = program.image.get("~PROG");
    // Slot 17 starts at byte 3 * 17. The raw bytes are checked as well because matching errors in
    // WRTE and READ would cancel out.
    EXPECT_EQ(data.substr(51, 3), std::string("\x01\x80\x00", 3));  // slot 17
}

TEST(VukrunPrograms, RandomNumbersStayInTheirRange) {
    Program program;
    RunResult run = program.run(
        "#FNCT MAIN\n%LO=.32767\n%HI=.-32768\n%I=.0\n#FRUN ROLL\n#WRTE .0 %LO\n#WRTE .1 %HI\n"
        "#RNDM .5 .5 %R\n#WRTE .2 %R\n#FEND\n"
        "#FNCT ROLL\n#RNDM .10 .5 %R\n#IIFF %R<%LO\n%LO=%R\n#IIFF %R>%HI\n%HI=%R\n"
        "%I=%I+.1\n#IIFF %I<.300\n#FGOB\n#FEND\n");
    ASSERT_EQ(run.status, 0) << run.out;
    // The reversed range 10..5 gives 7..10: its span is -4, cut toward zero after scaling. 300
    // rolls of four values make a missed end practically impossible.
    EXPECT_EQ(program.slot(0), 7);
    EXPECT_EQ(program.slot(1), 10);
    EXPECT_EQ(program.slot(2), 5);
}

TEST(VukrunPrograms, SaveSlotsOutliveTheRun) {
    Program program;
    for (int runs = 1; runs <= 2; ++runs) {
        // The source is stored afresh each time, yet the count goes on, so replacing the program
        // has to leave its save zone alone.
        ASSERT_TRUE(program.image.put("PROG", example("counter.vuk")));
        RunResult run = run_program(
            {"vukrun", "PROG"},
            program.image.env({{"VUK_KEYS", program.image.keys("wait 300\ntap EXE\n")}}));
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(program.slot(0), runs);
    }
}

TEST(VukrunPrograms, TextOfVariablesDrawsLikeTheLiteral) {
    Program program;
    ASSERT_EQ(program.run("#FNCT MAIN\n#TEXT .3 .5 \"-120 OK\" .3\n#DRAW\n#FEND\n").status, 0);
    // Read before the next run overwrites the screen file.
    std::string literal = program.screen();
    ASSERT_EQ(literal.size(), 64u * 129u);
    ASSERT_NE(literal.find('4'), std::string::npos);
    ASSERT_EQ(program.run("#FNCT MAIN\n%A=.-120\n$S=%A+\" OK\"\n#TEXT .3 .5 $S .3\n#DRAW\n#FEND\n")
                  .status,
              0);
    EXPECT_EQ(program.screen(), literal);
}

TEST(VukrunPrograms, RectDrawsOutlineAndInside) {
    Program program;
    ASSERT_EQ(program
                  .run("#FNCT MAIN\n#FRCT .0 .0 .127 .63 .1\n#RECT .20 .20 .10 .10 .3 .0\n"
                       "#DRAW\n#FEND\n")
                  .status,
              0);
    std::string screen = program.screen();
    // 129 is the row length with its line end. The corners are given in reverse, yet the border
    // runs from 10 to 20.
    auto at = [&](int x, int y) { return screen.at(static_cast<size_t>(y) * 129 + x); };
    EXPECT_EQ(at(10, 10), '4');
    EXPECT_EQ(at(20, 17), '4');
    EXPECT_EQ(at(11, 11), '0');
    EXPECT_EQ(at(19, 19), '0');
    EXPECT_EQ(at(9, 10), '2');
}

TEST(VukrunPrograms, WkeyWaitsForTheKeyOfTheScript) {
    Program program;
    ASSERT_TRUE(program.image.put("PROG", example("keys.vuk")));
    std::map<std::string, std::string> extra = {
        {"VUK_SCREEN_TEXT", program.screen_file},
        {"VUK_KEYS",
         program.image.keys("wait 300\nhold 4,6\nwait 5000\nrelease 4,6\nwait 300\ntap EXE\n")}};
    RunResult run = run_program({"vukrun", "PROG"}, program.image.env(extra));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(program.slot(0), 62);
    // The screen is taken before the second run, which draws the expected texts and overwrites the
    // file.
    std::string shown = program.screen();
    ASSERT_EQ(
        program
            .run("#FNCT MAIN\n#CLRS\n#TEXT .4 .4 \"Key code 62\" .3\n#TEXT .4 .56 \"EXE ends\" .2\n"
                 "#DRAW\n#FEND\n")
            .status,
        0);
    EXPECT_EQ(shown, program.screen());
}

TEST(VukrunPrograms, GkeyAndPausFollowTheScript) {
    Program program;
    // GKEY 11 tests F1. While it reads 0, FGOB starts MAIN again, so N counts the passes made
    // before the tap.
    RunResult gkey =
        program.run("#FNCT MAIN\n%N=%N+.1\n#GKEY .11 %H\n#IIFF %H=.0\n#FGOB\n#WRTE .0 %N\n#FEND\n",
                    "wait 200\ntap F1\n");
    ASSERT_EQ(gkey.status, 0) << gkey.out << gkey.err;
    EXPECT_GT(program.slot(0), 10);

    // 1 is stored before the wait and 2 after it, so a PAUS that never ended would leave 1.
    RunResult paus =
        program.run("#FNCT MAIN\n#WRTE .0 .1\n#PAUS\n#WRTE .0 .2\n#FEND\n", "wait 200\ntap EXE\n");
    ASSERT_EQ(paus.status, 0) << paus.out << paus.err;
    EXPECT_EQ(program.slot(0), 2);
}

TEST(VukrunPrograms, BreakKeyEndsAnEndlessLoopAndAPause) {
    const char* programs[] = {
        "#FNCT MAIN\n%N=%N+.1\n#WRTE .0 %N\n#FGOB\n#FEND\n",
        "#FNCT MAIN\n#WRTE .0 .1\n#PAUS\n#WRTE .0 .2\n#FEND\n",
    };
    for (const char* body : programs) {
        SCOPED_TRACE(body);
        Program program;
        // The break key ends the run in the ordinary way: status 0, no report on standard output
        // and no temporary zone.
        RunResult run = program.run(body, "wait 300\nhold BREAK\nwait 5000\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(program.image.has("~VUKTMP~"));
        int16_t slot = program.slot(0);
        // Only the loop counts up; a slot above 100 shows that it was running before the key came.
        if (std::string(body).find("FGOB") != std::string::npos) {
            EXPECT_GT(slot, 100);
        } else {
            EXPECT_EQ(slot, 1);  // the statement after the wait never ran
        }
    }
}

struct ErrorCase {
    const char* body;  // after "VUK:\n#FNCT MAIN\n"
    const char* shown;
    const char* error;
};

TEST(VukrunPrograms, RuntimeErrorsReportTheirTextsAndLine) {
    const ErrorCase cases[] = {
        {"^S.P=.1\n#FEND\n", "^S.P=.1", "ERROR 3: P Syntax error!"},
        {"%A=.1\n#FNCT B\n#FEND\n", "#FNCT B", "ERROR 4: FNCT Interpreter syntax error!"},
        {"%A=.5/%Z\n#FEND\n", "%A=.5/%Z", "ERROR 3: %INT Division by zero!"},
        {"#ARRY @A .2\n%B=@A(.2)\n#FEND\n", "%B=@A(.2)",
         "ERROR 4: array subscript out of bounds or attempted access to an un-initialized "
         "array. "},
        {"#ARRY @A .2\n#ARRY @A .2\n#FEND\n", "#ARRY @A .2",
         "ERROR 4: ARRY array already initialized, cannot re-initialize an existing array."},
        {"#ARRY @A .0\n#FEND\n", "#ARRY @A .0",
         "ERROR 3: ARRY Out of memory! Try to make smaller array."},
        {"#WRTE .33 .1\n#FEND\n", "#WRTE .33 .1",
         "ERROR 3: WRTE Bad index of a slot in a vuk save file."},
        {"#READ .-1 %A\n#FEND\n", "#READ .-1 %A",
         "ERROR 3: READ Bad index of a slot in a vuk save file."},
        {"#IIFF .1 .2\n#FEND\n", "#IIFF .1 .2", "ERROR 3: Bad condition "},
        {"#IIFF .1 =.2\n#FEND\n", "#IIFF .1 =.2",
         "ERROR 3: IIFF Error in counting operation. It may be an exta space or word."},
        {"#PIXT .1 .2 .3\n#FEND\n", "#PIXT .1 .2 .3",
         "ERROR 3: PIXT Bad parameter! It should be int or array value."},
        {"$S=\"0123456789012345678901234567890123456789012345678\"\n#FEND\n",
         "$S=\"012345678901234567890123456789012345",
         "ERROR 3: %INT Sring length too long. Probably you have forgot about ."},
        {"%A.1\n#FEND\n", "%A.1", "ERROR 3: Bad use of an integer. "},
        {"$S.1\n#FEND\n", "$S.1", "ERROR 3: Bad use of a string. "},
        {"@A.1\n#FEND\n", "@A.1", "ERROR 3: Bad use of an array. "},
        {"^SX=.1\n#FEND\n", "^SX=.1", "ERROR 3: Bad use of a sprite. "},
        {"%A=@A(.0)\n#FEND\n", "%A=@A(.0)",
         "ERROR 3: array subscript out of bounds or attempted access to an un-initialized "
         "array. "},
        {"#TEXT .1 .1 .2 .3\n#FEND\n", "#TEXT .1 .1 .2 .3",
         "ERROR 3: TEXT Bad parameter! It should be int or string."},
        {"#ARRY %A .1\n#FEND\n", "#ARRY %A .1", "ERROR 3: ARRY Bad use of command."},
        {"#FMEM @A\n#FEND\n", "#FMEM @A", "ERROR 3: FMEM Bad use of command."},
        {"#DEND\n#FEND\n", "#DEND", "ERROR 3: DEND Interpreter syntax error!"},
        {"%A=.1\n5\n#FEND\n", "5", "ERROR 4: 5 Syntax error!"},
        {"#FRUN\n#FEND\n", "#FRUN",
         "ERROR 3: FRUN FRUN is trying to execute non-existing function"},
        {"%A=.1\n", "%A=.1",
         "ERROR 3: FEND The program ran past its last line. Probably no #FEND."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.body);
        Program program;
        std::string source = std::string("#FNCT MAIN\n") + c.body;
        // F6 declines the tag, so the stored program must come back unchanged below. The exit
        // status is 0 even after a reported error.
        RunResult run = program.run(source, "tap F6\n");
        EXPECT_EQ(run.status, 0);
        std::string expected = std::string(c.shown) + "\n" + c.error + "\n" +
                               "Insert \"ERR:\" tag at\nerror? Y(F1)/N(F6)";
        EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
        EXPECT_EQ(
            program.image.get("PROG"), "VUK:\r" + [&] {
                // Lines are stored with '\r' where the test text has '\n', so the expected text is
                // converted first.
                std::string cr = source;
                for (char& ch : cr) ch = ch == '\n' ? '\r' : ch;
                return cr;
            }());
        EXPECT_FALSE(program.image.has("~VUKTMP~"));
    }
}

TEST(VukrunPrograms, F1TagsTheLineOfARuntimeError) {
    Program program;
    RunResult run = program.run("#FNCT MAIN\n%A=.1\n%B=%A/.0\n#FEND\n", "tap F1\n");
    EXPECT_EQ(run.status, 0);
    // The failing line is the fourth, and the message also reaches standard error.
    EXPECT_NE(run.err.find("PROG:4:9: error: %INT Division by zero!"), std::string::npos)
        << run.err;
    // Only the failing line gains the tag; the text around it stays as it was.
    EXPECT_EQ(program.image.get("PROG"), "VUK:\r#FNCT MAIN\r%A=.1\rERR:%B=%A/.0\r#FEND\r");
}

TEST(VukrunPrograms, ExamplesRun) {
    struct Case {
        const char* file;
        const char* keys;
    };
    const Case cases[] = {
        {"hello.vuk", "wait 100\ntap EXE\n"},
        {"bounce.vuk", "wait 2000\ntap F1\n"},
        {"dice.vuk", "wait 100\ntap EXE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Program program;
        ASSERT_TRUE(program.image.put("PROG", example(c.file)));
        std::map<std::string, std::string> extra = {{"VUK_SCREEN_TEXT", program.screen_file}};
        if (c.keys[0] != 0) extra["VUK_KEYS"] = program.image.keys(c.keys);
        RunResult run = run_program({"vukrun", "PROG"}, program.image.env(extra));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        // Empty output rules out an error report, and a '4' means that something black was drawn;
        // the pictures themselves are not compared.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(program.screen().find('4'), std::string::npos);
    }
}

}  // namespace
