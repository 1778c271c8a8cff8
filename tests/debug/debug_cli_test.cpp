// vuk debug's command line on a pseudo terminal (with readline's line
// editing), and piped, against plain runs of the same programs.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/pty_program.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

// Three calls of ADD from a loop; the user's file has no VUK: line, so the
// lines are the file's.
constexpr const char* calls_program =
    "#FNCT MAIN\n"    // 1
    "%S=.0\n"         // 2
    "%I=.0\n"         // 3
    "#ARRY @A .3\n"   // 4
    "$T=\"hi\"\n"     // 5
    "^B.X=.7\n"       // 6
    "#FRUN LOOP\n"    // 7
    "#WRTE .1 %S\n"   // 8
    "#FEND\n"         // 9
    "\n"              // 10
    "#FNCT LOOP\n"    // 11
    "#FRUN ADD\n"     // 12
    "#IIFF %I<.3\n"   // 13
    "#FGOB\n"         // 14
    "#FEND\n"         // 15
    "\n"              // 16
    "#FNCT ADD\n"     // 17
    "%I=%I+.1\n"      // 18
    "%S=%S+%I*.10\n"  // 19
    "@A(.1)=%S\n"     // 20
    "#DRAW\n"         // 21
    "#FEND\n";        // 22

constexpr const char* prompt = "(vuk) ";

struct Session {
    VukImage image;
    std::string file;
    PtyProgram program;

    // A day of the program's time: a run that spins is stopped by the
    // test, not by the limit.
    explicit Session(const std::string& text, const std::string& name = "calls.vuk")
        : file(write_program(image, name, text)),
          program({"vuk", "debug", file, "--headless"}, image.env({{"VUK_TIMEOUT_MS", "86400000"}}),
                  TermKind::plain) {}

    static std::string write_program(const VukImage& image, const std::string& name,
                                     const std::string& text) {
        std::string path = image.dir.file(name);
        write_file(path, text);
        return path;
    }

    bool started() { return program.read_for(20000, prompt); }

    // Types a command and reads until `expect` shows up after it (then
    // until the next prompt); what the command printed.
    std::string ask(const std::string& command, const std::string& expect) {
        size_t from = program.out.size();
        program.type(command + "\r");
        bool seen = program.read_for(20000, expect, from + command.size());
        EXPECT_TRUE(seen) << "after " << command << ", no " << expect << " in\n"
                          << program.out.substr(from);
        if (expect != prompt) {
            program.read_for(20000, prompt, program.out.find(expect, from) + expect.size());
        }
        return program.out.substr(from);
    }
};

TEST(DebugCli, BreakpointStopsAtItsLineWithTheValuesOfThatMoment) {
    Session s(calls_program);
    ASSERT_TRUE(s.started()) << s.program.out;
    EXPECT_NE(s.program.out.find("Before the first statement, MAIN at line 2"), std::string::npos);
    s.ask("break 18", "Breakpoint 1 at line 18");
    s.ask("run", "Breakpoint 1, ADD at line 18");
    s.ask("print %I", "%I = 0");
    std::string chain = s.ask("backtrace", "#2  MAIN at line 7");
    EXPECT_NE(chain.find("#0  ADD at line 18"), std::string::npos) << chain;
    EXPECT_NE(chain.find("#1  LOOP at line 12"), std::string::npos) << chain;
    s.ask("continue", "Breakpoint 1, ADD at line 18");
    s.ask("print %S", "%S = 10");
    s.ask("print @A", "@A = {0, 10, 0}");
    s.ask("print ^B", "^B = {X=7 Y=0 DX=0 DY=0 VX=0 VY=0 B=0}");
    s.ask("print $T", "$T = \"hi\"");
    s.ask("print %S*.2+.1", "= 21");
    s.ask("print slot 1", "slot 1 = 0");
    std::string listed = s.ask("list", "    22");
    EXPECT_NE(listed.find("b   18 => %I=%I+.1"), std::string::npos) << listed;
    s.ask("delete", "Deleted");
    s.ask("continue", "[the program ended with status 0]");
    EXPECT_EQ(s.program.finish(), 0);
}

TEST(DebugCli, ConditionsAndHitCountsChooseTheStop) {
    Session s(calls_program);
    ASSERT_TRUE(s.started());
    s.ask("break 19 if %I=.2", "Breakpoint 1 at line 19 if %I=.2");
    s.ask("break 18 hits 3", "Breakpoint 2 at line 18 hits 3");
    s.ask("run", "Breakpoint 1, ADD at line 19");
    s.ask("print %S", "%S = 10");
    s.ask("continue", "Breakpoint 2, ADD at line 18");
    s.ask("print %I", "%I = 2");
    s.ask("info breakpoints", "reached 3 times");
}

TEST(DebugCli, WatchStopsAfterTheStatementThatChangesIt) {
    Session s(calls_program);
    ASSERT_TRUE(s.started());
    s.ask("watch %S", "Watch 1: %S = 0");
    std::string stop = s.ask("continue", "ADD at line 20");
    EXPECT_NE(stop.find("Watch 1: %S: 0 -> 10"), std::string::npos) << stop;
    // A change made from the debugger is no change of the program's.
    s.ask("set %S=.100", prompt);
    stop = s.ask("continue", "ADD at line 20");
    EXPECT_NE(stop.find("%S: 100 -> 1020"), std::string::npos) << stop;
}

TEST(DebugCli, StepNextFinishUntilAndFrameGoWhereTheySay) {
    Session s(calls_program);
    ASSERT_TRUE(s.started());
    s.ask("break 12", "Breakpoint 1");
    s.ask("run", "Breakpoint 1, LOOP at line 12");
    s.ask("step", "ADD at line 18");
    s.ask("finish", "ADD at line 22");
    s.ask("step", "LOOP at line 13");
    s.ask("step", "LOOP at line 14");
    s.ask("step", "Breakpoint 1, LOOP at line 12");
    s.ask("next", "LOOP at line 13");
    s.ask("print %I", "%I = 2");
    s.ask("delete", "Deleted");
    s.ask("until 21", "ADD at line 21");
    s.ask("frame", "Frame shown; ADD at line 22");
    // until stops where the function returns, as gdb's does.
    s.ask("until 8", "LOOP at line 13");
    // An empty line steps again.
    s.ask("step", "LOOP at line 15");
    s.ask("", "MAIN at line 8");
}

TEST(DebugCli, BadInputGetsOneAnswerAndLeavesTheProgramAsItWas) {
    Session s(calls_program);
    ASSERT_TRUE(s.started());
    s.ask("break 19", "Breakpoint 1");
    s.ask("run", "Breakpoint 1, ADD at line 19");
    struct Case {
        std::string command;
        std::string answer;
    };
    const Case cases[] = {
        {"break 10", "line 10 has no statement"},
        {"break 99", "there is no line 99"},
        {"break NOPE", "the program has no function NOPE"},
        {"break 19 if %S>", "an operand is missing"},
        {"break 19 hits x", "a hit count is N"},
        {"break 19 if %Q=.1", "the program has no %Q"},
        {"until 16", "line 16 has no statement"},
        {"print %Q", "the program has no %Q"},
        {"print .1/%S", "division by zero"},
        {"print 5", "a number is written with a point"},
        {"print %S)", "cannot read ')' at the end"},
        {"set %S=.1/.0", "division by zero"},
        {"set @A(.5)=.1", "subscript 5 is outside the array (length 3)"},
        {"set %S", "set takes TARGET=VALUE"},
        {"set $T=nothing", "a string takes a \"text\""},
        {"set $T=\"" + std::string(60, 'x') + "\"", "a string holds at most 49 characters"},
        {"print slot 40", "the save slots are 0 to 32"},
        {"delete 77", "There is no breakpoint or watch 77"},
        {"frobnicate", "Unknown command \"frobnicate\""},
        {"list 500", "There is no line 500"},
    };
    for (const Case& c : cases) s.ask(c.command, c.answer);
    s.ask("print %S", "%S = 0");
    s.ask("print %I", "%I = 1");
    s.ask("print @A", "@A = {0, 0, 0}");
    s.ask("print $T", "$T = \"hi\"");
    s.ask("info breakpoints", "1    breakpoint at line 19, reached 1 times");
    s.ask("delete", "Deleted");
    s.ask("continue", "[the program ended with status 0]");
    EXPECT_EQ(s.program.finish(), 0);
}

TEST(DebugCli, AnErrorReportIsAStopAtItsLine) {
    Session s("#FNCT MAIN\n%A=.5\n%B=.0\n%C=%A/%B\n#FEND\n", "divide.vuk");
    ASSERT_TRUE(s.started());
    s.ask("run", "Error at line 4:");
    EXPECT_NE(s.program.out.find("Division by zero!"), std::string::npos) << s.program.out;
    s.ask("print %A", "%A = 5");
    s.ask("step", "continue ends it");
    s.ask("continue", "[the program ended with status 0]");
    EXPECT_EQ(s.program.finish(), 0);
    // The report's question was answered No: the program's zone is as stored.
    EXPECT_EQ(s.image.get("DIVIDE").find("ERR:"), std::string::npos);
}

TEST(DebugCli, HistoryAndCtrlCPauseARunningProgram) {
    Session s("#FNCT MAIN\n#FRUN SPIN\n#FEND\n#FNCT SPIN\n%I=%I+.1\n#FGOB\n#FEND\n", "spin.vuk");
    ASSERT_TRUE(s.started());
    s.ask("print %I+.41", "= 41");
    // Up recalls the last line.
    size_t from = s.program.out.size();
    s.program.type("\x1b[A\r");
    EXPECT_TRUE(s.program.read_for(20000, "= 41", from)) << s.program.out.substr(from);
    s.program.read_for(200);
    s.program.type("run\r");
    s.program.read_for(300);
    s.ask("\x03", "Paused, SPIN at line");
    // It ran in the decoded form until now; a breakpoint holds from here.
    s.ask("break 6", "Breakpoint 1");
    s.ask("continue", "Breakpoint 1, SPIN at line 6");
    s.ask("set %I=.7", prompt);
    s.ask("continue", "Breakpoint 1, SPIN at line 6");
    s.ask("print %I", "%I = 8");
    s.ask("delete", "Deleted");
    s.ask("quit", "[the program ended with status 0]");
    EXPECT_EQ(s.program.finish(), 0);
}

TEST(DebugCli, StepsBackToTheStatementBeforeWithTheEarlierValues) {
    Session s(calls_program);
    ASSERT_TRUE(s.started());
    s.ask("break 19", "Breakpoint 1");
    s.ask("run", "Breakpoint 1, ADD at line 19");
    s.ask("display %I", "1: %I = 1");
    s.ask("continue", "Breakpoint 1, ADD at line 19");
    s.ask("print %S", "%S = 10");
    std::string back = s.ask("reverse-step", "1: %I = 1");
    EXPECT_NE(back.find("ADD at line 18"), std::string::npos) << back;
    s.ask("print %S", "%S = 10");
    s.ask("reverse-step", "LOOP at line 12");
    s.ask("reverse-step", "LOOP at line 14");
    // The last breakpoint before here: the first call's.
    s.ask("reverse-continue", "Breakpoint 1, ADD at line 19");
    s.ask("print %S", "%S = 0");
    s.ask("reverse-next", "ADD at line 18");
    s.ask("print %I", "%I = 0");
    // Forward again from the past, with a change made there: the run goes
    // on from it.
    s.ask("set %S=.5", prompt);
    s.ask("continue", "Breakpoint 1, ADD at line 19");
    s.ask("print %S", "%S = 5");
    s.ask("continue", "Breakpoint 1, ADD at line 19");
    s.ask("print %S", "%S = 60");
    s.ask("reverse-frame", "Frame shown; ADD at line 22");
    s.ask("print @A", "@A = {0, 60, 0}");
    s.ask("delete", "Deleted");
    s.ask("continue", "[the program ended with status 0]");
    EXPECT_EQ(s.program.finish(), 0);
    // The run that went on from the change wrote its slot: S was 5 before
    // the first call's line 19, then (5+1)*10, (60+2)*10, (620+3)*10.
    RunResult slots = run_program({"vuk", "slots", "CALLS"}, s.image.env());
    EXPECT_NE(slots.out.find("1 6230"), std::string::npos) << slots.out << slots.err;
}

TEST(DebugCli, SteppingBackBeforeTheStartIsRefusedAndGoingBackToItIsNot) {
    Session s(calls_program);
    ASSERT_TRUE(s.started());
    s.ask("reverse-step", "there is no earlier place in the run");
    // The first step stops at the first statement, before it runs.
    s.ask("step", "MAIN at line 2");
    s.ask("step", "MAIN at line 3");
    s.ask("reverse-frame", "Back at the start of the run, MAIN at line 2");
    s.ask("print %S", "%S = 0");
    s.ask("quit", "[the program ended with status 0]");
    EXPECT_EQ(s.program.finish(), 0);
}

TEST(DebugCli, OnTheTerminalThePictureIsShownAtEachStop) {
    VukImage image;
    std::string file = image.dir.file("box.vuk");
    write_file(file, "#FNCT MAIN\n#CLRS\n#RECT .0 .0 .127 .63 .3 .3\n#DRAW\n%A=.1\n#FEND\n");
    PtyProgram program({"vuk", "debug", file, "--term"}, image.env(), TermKind::plain);
    ASSERT_TRUE(program.read_for(20000, prompt)) << program.out;
    size_t from = program.out.size();
    program.type("break 5\r");
    program.type("run\r");
    ASSERT_TRUE(program.read_for(20000, "Breakpoint 1, MAIN at line 5", from)) << program.out;
    // The black picture, in half blocks, just before the stop's line.
    size_t stop = program.out.find("Breakpoint 1, MAIN", from);
    // Its checkpoints would need the terminal twice: no step back here.
    program.type("reverse-step\r");
    EXPECT_TRUE(program.read_for(20000, "stepping back needs a headless run", stop));
    size_t black = program.out.rfind("\x1b[38;5;232;48;5;232m\xe2\x96\x80", stop);
    EXPECT_TRUE(black != std::string::npos && black > from) << program.out.substr(from);
    program.type("continue\r");
    EXPECT_TRUE(program.read_for(20000, "[the program ended with status 0]", stop));
    EXPECT_EQ(program.finish(), 0);
}

// ---- the same run with and without the debugger ---------------------------

struct PlainAndDebugged {
    RunResult plain;
    RunResult debugged;
    std::string plain_frames;
    std::string debugged_frames;
    std::string plain_slots;
    std::string debugged_slots;
};

PlainAndDebugged both_runs(const std::string& example, const std::string& interp,
                           const std::string& commands) {
    PlainAndDebugged r;
    std::string file = std::string(VUK_SOURCE_DIR) + "/examples/" + example + ".vuk";
    std::string keys = std::string(VUK_SOURCE_DIR) + "/examples/" + example + ".keys";
    VukImage plain_image;
    VukImage debug_image;
    std::string zone = example;
    for (char& c : zone) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    r.plain = run_program({"vuk", "run", file},
                          plain_image.env({{"VUK_KEYS", keys},
                                           {"VUK_INTERP", interp},
                                           {"VUK_FRAMES", plain_image.dir.file("frames")}}));
    r.debugged = run_program(
        {"vuk", "debug", file, "--keys", keys},
        debug_image.env({{"VUK_INTERP", interp}, {"VUK_FRAMES", debug_image.dir.file("frames")}}),
        commands);
    r.plain_frames = read_file(plain_image.dir.file("frames"));
    r.debugged_frames = read_file(debug_image.dir.file("frames"));
    r.plain_slots = plain_image.get("~" + zone.substr(0, 7));
    r.debugged_slots = debug_image.get("~" + zone.substr(0, 7));
    return r;
}

TEST(DebugExact, WithoutABreakpointFramesSlotsAndTimeAreAPlainRunsInBothForms) {
    for (const char* interp : {"decoded", "bytes"}) {
        // bounce: the timer (WAIT) and a save slot each frame; the key script
        // ends it after three seconds of its time.
        for (const char* commands :
             {"continue\n", "break 12 if %N<.0\ncontinue\n", "watch %N>.100000\ncontinue\n"}) {
            SCOPED_TRACE(std::string(interp) + ": " + commands);
            PlainAndDebugged r = both_runs("bounce", interp, commands);
            EXPECT_EQ(r.plain.status, 0) << r.plain.err;
            EXPECT_EQ(r.debugged.status, r.plain.status) << r.debugged.err << r.debugged.out;
            EXPECT_GT(r.plain_frames.size(), 1000u);
            EXPECT_TRUE(r.plain_frames == r.debugged_frames);
            EXPECT_EQ(r.plain_slots, r.debugged_slots);
            // The debugger's lines are its own, never the program's capture.
            EXPECT_EQ(r.debugged_frames.find("(vuk)"), std::string::npos);
        }
    }
}

TEST(DebugExact, ABreakpointInsideADecodedLoopIsHonoured) {
    VukImage image;
    std::string file = image.dir.file("loop.vuk");
    write_file(file,
               "#FNCT MAIN\n%I=.0\n#FRUN LOOP\n#FEND\n#FNCT LOOP\n%I=%I+.1\n"
               "#IIFF %I<.20000\n#FGOB\n#FEND\n");
    for (const char* interp : {"decoded", "bytes"}) {
        SCOPED_TRACE(interp);
        RunResult r = run_program({"vuk", "debug", file}, image.env({{"VUK_INTERP", interp}}),
                                  "break 8 if %I=.12345\ncontinue\nprint %I\nstep\ndelete\n"
                                  "continue\n");
        EXPECT_EQ(r.status, 0) << r.err;
        // The decoded form runs the IIFF and the FGOB after it as one
        // operation; the FGOB's line is still a stop.
        EXPECT_NE(r.out.find("Breakpoint 1, LOOP at line 8"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("%I = 12345"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("LOOP at line 6"), std::string::npos) << r.out;
    }
}

TEST(DebugUsage, WrongUseIsRefusedWithOneLine) {
    VukImage image;
    struct Case {
        std::vector<std::string> argv;
        const char* said;
    };
    const Case cases[] = {
        {{"vuk", "debug"}, "usage: vuk debug FILE|ZONE"},
        {{"vuk", "debug", "a.vuk", "b.vuk"}, "usage: vuk debug FILE|ZONE"},
        {{"vuk", "debug", "x", "--window", "--term"}, "give one of --window"},
        {{"vuk", "debug", "x", "--keys"}, "--keys needs the key script"},
        {{"vuk", "debug", "x", "--fast"}, "unknown option --fast"},
    };
    for (const Case& c : cases) {
        RunResult r = run_program(c.argv, image.env());
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

}  // namespace
