// vuk check's static pass against the interpreter, both run for real: for
// a faulty line of each statement form, check reports exactly what a run of
// the same file reports (place, texts, source line, caret, hint), and for a
// fault that depends on values check stays quiet while the run fails.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "lang/commands.h"
#include "tests/support/vuk_image.h"

namespace {

// The diagnostic lines of stderr: from the first "error:" line on, without
// the tool's own lines ("vuk: ...").
std::string diagnostic_of(const std::string& err) {
    std::string kept;
    bool inside = false;
    for (const std::string& line : text_lines(err)) {
        if (line.find(": error: ") != std::string::npos) inside = true;
        if (!inside || line.rfind("vuk: ", 0) == 0) continue;
        kept += line + "\n";
    }
    return kept;
}

// MAIN with the faulty line as line 2, then a function MOVES.
std::string program_with(const std::string& line) {
    return "#FNCT MAIN\n" + line + "\n#FEND\n#FNCT MOVES\n#FEND\n";
}

struct Both {
    RunResult check;
    RunResult run;
};

Both check_and_run(const std::string& text) {
    VukImage image;
    std::string file = image.dir.file("f.vuk");
    write_file(file, text);
    Both both;
    both.check = run_program({"vuk", "check", file}, image.env());
    both.run = run_program({"vuk", "run", file}, image.env({{"VUK_KEYS", image.keys("tap F6\n")}}));
    return both;
}

TEST(StaticCheck, ReportsWhatTheRunReportsForEveryStatementForm) {
    const char* const lines[] = {
        // operands and operators
        "%A=5",             // no '.' before a number
        "^S.X=5",           // the same in a sprite assignment
        "%A=.1+5",          // ... after an operator
        "%A=.5/.0",         // division by a literal 0
        "#WRTE .30+.5 .1",  // a slot folded from literals: 35
        "%A=.5/.2-.2",      // (.5/.2)-.2: no fault
        "%A=^S.B",          // a sprite field that is none
        "%A=^S.DZ",         // D without its axis
        "@T.1=.2",          // an array element without '('
        // the assignment forms
        "%A+.1",        // no '='
        "$S.5",         // no '=' in a string assignment
        "$S=.5",        // a number where a text must be
        "$S=\"A\"+.5",  // ... after '+'
        "^S.M=.5",      // a field letter no sprite has
        "%A=.1 %B=.2",  // two statements on a line
        // commands: a parameter of the wrong kind
        "#WAIT 100", "#TEXT .1 .1 .5 .3",
        "#TEXT .1 .1 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ\" .1", "#PIXT .1 .1 .5",
        "#RNDM .1 .6 .3", "#GKEY .1 .2", "#CLSN ^A ^B .1", "#ARRY .5 .5", "#FMEM .1",
        "#WRTE .40 .1", "#READ .-1 %A",
        "#FRUN MOVE",  // a function that is not there
        "#DEND",       // a DATA section keyword where a statement runs
        // commands: a missing parameter (the next line is read for it)
        "#PIXL .1 .2", "#LINE .1 .1 .5 .5", "#RECT .1 .1 .5 .5 .1", "#SHFT .1 .1", "#TEXT .1 .1 $S",
        "#DBMP [A .1",
        // conditions
        "#IIFF %A = .1", "#IIFF %A>=.1", "#IIFF %A&.1",
        "#IIFF .1=.1&%A=5",  // the second condition is read: the first holds
    };
    int reported = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Both both = check_and_run(program_with(line));
        std::string from_run = diagnostic_of(both.run.err);
        std::string from_check = diagnostic_of(both.check.err);
        EXPECT_EQ(from_check, from_run) << "check:\n" << both.check.err << "run:\n" << both.run.err;
        EXPECT_EQ(both.check.status, from_run.empty() ? 0 : 1) << both.check.err;
        if (!from_check.empty()) ++reported;
    }
    // All but the faultless one.
    EXPECT_EQ(reported, static_cast<int>(sizeof lines / sizeof lines[0]) - 1);
}

// What depends on values is left to the run: check passes these lines,
// though each run of them fails.
TEST(StaticCheck, LeavesWhatDependsOnValuesToTheRun) {
    const char* const lines[] = {
        "%A=.5/%B",                  // a division by a variable
        "@T(.3)=.1",                 // an array not made
        "%A=@T(.0)+5",               // ... before a fault: the subscript fails first
        "#WRTE %A+.40 .1",           // a slot not known
        "#ARRY @T .2\n#ARRY @T .2",  // made twice
        "#IIFF %A=.1&%B>=.1",        // the second condition, read only when %A is 1
        "#IIFF %A=.0 %B=.1",         // what follows the list runs only when it holds
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Both both = check_and_run(program_with(line));
        EXPECT_EQ(both.check.status, 0) << both.check.err;
        EXPECT_EQ(both.check.err, "");
        EXPECT_NE(diagnostic_of(both.run.err), "") << both.run.err;
    }
}

// A well-formed argument of each kind, and one of the wrong kind that the
// handler refuses ("" where every argument is taken: sprites, bitmaps).
struct KindSample {
    const char* good;
    const char* bad;
};

KindSample sample_of(ParamKind kind) {
    switch (kind) {
        case PARAM_EXPR:
            return {".1", "5"};
        case PARAM_SLOT:
            return {".1", ".40"};
        case PARAM_DEST:
        case PARAM_DEST_READ:
            return {"%A", ".5"};
        case PARAM_TEXT:
            return {"\"A\"", ".5"};
        case PARAM_SPRITE:
            return {"^S", ""};
        case PARAM_BITMAP:
            return {"[B", ""};
        case PARAM_NEW_ARRAY:
            return {"@T", "%T"};
        case PARAM_INT_VAR:
            return {"%V", ".1"};
        case PARAM_FUNCTION:
            return {"MOVES", "MOVE"};
        case PARAM_CONDITIONS:
            return {".1=.2", "%A .0"};
        default:
            return {"", ""};
    }
}

// The shape each row of the command list gives its command is the one its
// handler reads: a line of good arguments passes the check, and a wrong
// argument in any place, or the last one left out (the next line is read
// for it), is reported by check exactly as the run reports it.
TEST(StaticCheck, EveryCommandIsReadAsItsHandlerReadsIt) {
    for (const CommandInfo& info : command_info) {
        if (info.flow == FLOW_NEVER) continue;
        SCOPED_TRACE(info.keyword);
        const int count = command_param_count(info);
        auto line_with = [&](int wrong, int kept) {
            std::string line = std::string("#") + info.keyword;
            for (int k = 0; k < kept; ++k) {
                KindSample sample = sample_of(info.params[k].kind);
                line += std::string(" ") + (k == wrong ? sample.bad : sample.good);
            }
            return line;
        };
        VukImage image;
        std::string file = image.dir.file("good.vuk");
        write_file(file, program_with(line_with(-1, count)));
        RunResult good = run_program({"vuk", "check", file}, image.env());
        EXPECT_EQ(good.status, 0) << line_with(-1, count) << "\n" << good.err;
        std::vector<std::string> faulty;
        for (int k = 0; k < count; ++k) {
            if (sample_of(info.params[k].kind).bad[0] != 0) faulty.push_back(line_with(k, count));
        }
        // Left out, a sprite or a bitmap takes the line end and what follows.
        if (count > 0 && sample_of(info.params[count - 1].kind).bad[0] != 0) {
            faulty.push_back(line_with(-1, count - 1));
        }
        for (const std::string& line : faulty) {
            SCOPED_TRACE(line);
            Both both = check_and_run(program_with(line));
            std::string from_run = diagnostic_of(both.run.err);
            EXPECT_NE(from_run, "") << both.run.err;
            EXPECT_EQ(diagnostic_of(both.check.err), from_run) << "check:\n"
                                                               << both.check.err << "run:\n"
                                                               << both.run.err;
        }
    }
}

// Every line found, listed by line, each as its own run would report it
// (the faulty lines are emptied one by one as for the tokenizer's errors).
TEST(StaticCheck, ListsEveryFaultyLineOfAFile) {
    VukImage image;
    std::string file = image.dir.file("f.vuk");
    write_file(file, "#FNCT MAIN\n%A=5\n#FRUN GAME\n#FEND\n#FNCT GAME\n#WAIT %A=.1\n#FEND\n");
    RunResult r = run_program({"vuk", "check", file}, image.env());
    EXPECT_EQ(r.status, 1);
    size_t two = r.err.find(file + ":2:4: error: %INT Error in counting operation.");
    size_t six = r.err.find(file + ":6:9: error: = Syntax error!");
    ASSERT_NE(two, std::string::npos) << r.err;
    ASSERT_NE(six, std::string::npos) << r.err;
    EXPECT_LT(two, six);
    EXPECT_NE(r.err.find("hint: a number begins with a point: write .5 for 5"), std::string::npos)
        << r.err;
}

// The programs of examples/ are clean (the manual's are checked against
// their runs in tests/e2e/manual_examples_test.cpp).
TEST(StaticCheck, TheExamplesAreClean) {
    std::string folder = std::string(VUK_SOURCE_DIR) + "/examples";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".vuk") {
            files.push_back(folder + "/" + name);
        }
    }
    closedir(dir);
    ASSERT_FALSE(files.empty());
    VukImage image;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        RunResult r = run_program({"vuk", "check", file}, image.env());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
