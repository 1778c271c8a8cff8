// The error report through the real vukrun, headless: what the user sees,
// the answer by key script, the source zone afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {
const std::string prompt = "Insert \"ERR:\" tag at\nerror? Y(F1)/N(F6)";
const std::string prnt_source = "VUK:\r#FNCT MAIN\r#PRNT\r#FEND\r";

// The image keeps its zones between calls, so a second run sees what the first one wrote. The key
// script answers the prompt in place of a user.
RunResult run_vukrun(const VukImage& image, const std::string& zone, const std::string& keys) {
    return run_program({"vukrun", zone}, image.env({{"VUK_KEYS", image.keys(keys)}}));
}

TEST(ErrorEndToEnd, TagWithF1) {
    VukImage image;
    ASSERT_TRUE(image.put("PROG", prnt_source));
    RunResult run = run_vukrun(image, "PROG", "tap F1\n");
    // A reported program error still ends vukrun with status 0; the report itself has to be
    // checked in the output.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("#PRNT\nERROR 3: Syntax error! Unknown command. \n" + prompt),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("PROG:3:1: error: Syntax error! Unknown command."), std::string::npos)
        << run.err;
    // The tag is put at the start of the faulty line, and the other bytes of the source stay the
    // same.
    EXPECT_EQ(image.get("PROG"), "VUK:\r#FNCT MAIN\rERR:#PRNT\r#FEND\r");
    EXPECT_FALSE(image.has("~VUKTMP~"));

    // The tag makes the next run stop on that line.
    RunResult again = run_vukrun(image, "PROG", "tap F6\n");
    // The line now begins with ERR:, so the same line number comes with the general message
    // instead of the one for #PRNT.
    EXPECT_NE(again.out.find("ERR:#PRNT\nERROR 3: Error during compiling! It may be some extra "
                             "space. \n"),
              std::string::npos)
        << again.out;
    // Declining leaves the one tag from the first run and adds no second.
    EXPECT_EQ(image.get("PROG"), "VUK:\r#FNCT MAIN\rERR:#PRNT\r#FEND\r");
}

TEST(ErrorEndToEnd, DeclineWithF6) {
    VukImage image;
    ASSERT_TRUE(image.put("PROG", prnt_source));
    RunResult run = run_vukrun(image, "PROG", "tap F6\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(prompt), std::string::npos) << run.out;
    EXPECT_EQ(image.get("PROG"), prnt_source);
    EXPECT_FALSE(image.has("~VUKTMP~"));
}

TEST(ErrorEndToEnd, RunTimeErrorIsTaggedOnItsLine) {
    // DEND outside a DATA section reaches the interpreter, which rejects it.
    VukImage image;
    ASSERT_TRUE(image.put("PROG", "VUK:\r#FNCT MAIN\r%A=.1\r#DEND\r#FEND\r"));
    RunResult run = run_vukrun(image, "PROG", "tap F1\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("#DEND\nERROR 4: "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("PROG:4:1: error: DEND Interpreter syntax error!"), std::string::npos)
        << run.err;
    EXPECT_EQ(image.get("PROG"), "VUK:\r#FNCT MAIN\r%A=.1\rERR:#DEND\r#FEND\r");
    EXPECT_FALSE(image.has("~VUKTMP~"));
}

TEST(ErrorEndToEnd, RunTimeLinesStayInStepWithTheSource) {
    // A division by zero on the last statement line, after a line that is
    // easy to get out of step with the token image.
    struct Case {
        const char* what;
        std::string before;  // lines 2 .. line - 1
        // Number of the division line: the lines in before, plus one for VUK: and one for itself.
        // Six lines give 8.
        int line;
    };
    const Case cases[] = {
        {"a space after #DATA", "#FNCT MAIN\r#FRUN F\r#FEND\r#DATA \r#DEND\r#FNCT F\r", 8},
        {"a space after #DEND", "#FNCT MAIN\r#FRUN F\r#FEND\r#DATA\r#DEND \r#FNCT F\r", 8},
        {"a 255 byte in a string literal", "#FNCT MAIN\r$S=\"A\xff\"\r", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        const std::string source = "VUK:\r" + c.before + "%A=.1/.0\r#FEND\r";
        ASSERT_TRUE(image.put("PROG", source));
        RunResult run = run_vukrun(image, "PROG", "tap F1\n");
        // The echoed line and the number are matched together, so a right number beside the wrong
        // line fails too.
        EXPECT_NE(run.out.find("%A=.1/.0\nERROR " + std::to_string(c.line) + ": "),
                  std::string::npos)
            << run.out;
        // The tag shows that the place in the source was found as well, not just the number.
        EXPECT_EQ(image.get("PROG"), "VUK:\r" + c.before + "ERR:%A=.1/.0\r#FEND\r");
    }
}

TEST(ErrorEndToEnd, MissingSourceWaitsForEsc) {
    VukImage image;
    ASSERT_TRUE(image.put("OTHER", prnt_source));
    // Without a source there is no line to tag: the program waits for ESC instead of asking for F1
    // or F6.
    RunResult run = run_vukrun(image, "NOPE", "wait 500\ntap ESC\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ERROR: NOPE No input file\n[ESC]"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("NOPE: error: NOPE No input file"), std::string::npos) << run.err;
    EXPECT_FALSE(image.has("~VUKTMP~"));
    // Failing to open the source must not create it.
    EXPECT_FALSE(image.has("NOPE"));
}
}  // namespace
