// Console text and the host's own lines on one terminal: a program run
// headless from a shell prints its console on standard output and the
// host's lines ("vuk: ...") on standard error, both to the same terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/support/background.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

// The error report's question ends inside a line, waiting for F1 or F6.
constexpr const char* question_end = "Y(F1)/N(F6)";

// What follows the question, up to the line end after it.
std::string after_question(const std::string& out, size_t from = 0) {
    size_t at = out.find(question_end, from);
    if (at == std::string::npos) return "<no question>";
    at += std::string(question_end).size();
    return out.substr(at, out.find('\n', at + 2) - at);
}

TEST(SharedTerminal, TheHostsLineAfterAnUnansweredQuestionStartsALineOfItsOwn) {
    VukImage image;
    std::string file = image.dir.file("f.vuk");
    write_file(file, "#FNCT MAIN\n%A=5\n#FEND\n");
    {
        SCOPED_TRACE("the time limit ends the run at the question");
        Background run({"vuk", "run", file},
                       image.env({{"VUK_DISPLAY", "none"}, {"VUK_TIMEOUT_MS", "300"}}), true);
        EXPECT_EQ(run.finish(), 3) << run.out;
        EXPECT_EQ(after_question(run.out), "\r\nvuk: time limit reached\r") << run.out;
    }
    {
        SCOPED_TRACE("a watch runs the saved file again");
        Background watch({"vuk", "run", "--watch", file},
                         image.env({{"VUK_DISPLAY", "none"}, {"VUK_TIMEOUT_MS", "100000000"}}),
                         true);
        // The question is seen while it waits, though its line has not ended.
        ASSERT_TRUE(watch.wait_for_out(question_end)) << watch.out;
        write_file(file, "#FNCT MAIN\n%A=.5\n#FEND\n");
        ASSERT_TRUE(watch.wait_for_out("runs it again")) << watch.out;
        EXPECT_EQ(after_question(watch.out), "\r\nvuk: " + file + " saved: running F again\r")
            << watch.out;
        EXPECT_EQ(watch.stop(SIGINT), 0) << watch.out;
    }
}

}  // namespace
