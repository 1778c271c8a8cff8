// One program after another in one process: each finds the system's state
// as a fresh process has it. The state probe (tests/drivers/state) runs the
// programs as the host does and, after every program's end and the program
// table's reset, compares every static of every library with the copy it
// took at its start, so a static that a new feature adds and the reset
// leaves out is found here without being named.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

struct ProbeCase {
    std::string label;
    std::vector<std::string> args;
    std::string keys;
    int programs;  // the programs it goes through
};

RunResult probe(const std::vector<std::string>& args, const std::string& keys) {
    TempDir dir;
    write_file(dir.file("keys"), keys);
    std::vector<std::string> argv = {"state_probe"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {{"VUK_KEYS", dir.file("keys")}, {"VUK_TIMEOUT_MS", "60000"}});
}

const std::string editor_keys =
    "tap F1\ntap RIGHT 2\ntap F4\ntap 8,6\ntap 4,3\ntap F6\ntap F2\ntap ESC\ntap F3\n";

TEST(StateReset, EveryProgramStartFindsAFreshState) {
    std::vector<ProbeCase> cases = {
        // The shell starts HELLO (its sixth program), which ends on EXE and
        // starts the shell again; ESC ends that.
        {"shell, program, shell",
         {"vukmenu"},
         "tap DOWN 5\ntap EXE\nwait 500\ntap EXE\nwait 300\ntap ESC\n",
         3},
        {"shell1, program", {"vukmenu1"}, "tap DOWN 5\ntap EXE\nwait 500\ntap EXE\n", 2},
        {"sprite editor", {"vukspred"}, editor_keys, 1},
    };
    for (const char* example : {"bounce", "counter", "dice", "draw", "game", "hello", "keys",
                                "keytest", "life", "scroller"}) {
        std::string zone = example;
        for (char& c : zone) c = static_cast<char>(c - 'a' + 'A');
        cases.push_back({std::string("example ") + example,
                         {"vukrun", zone, "VUKMENU.EXE"},
                         read_file(std::string(VUK_SOURCE_DIR) + "/examples/" + example + ".keys"),
                         2});
    }
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        RunResult run = probe(c.args, c.keys);
        if (run.status == 77) GTEST_SKIP() << run.out;
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out, "fresh after " + std::to_string(c.programs) + " programs\n");
    }
}

// The comparison finds what a forgotten reset leaves behind: each library's
// reset left out in turn, a run that changes its state is not fresh.
TEST(StateReset, AForgottenResetIsFound) {
    const struct {
        const char* library;
        std::vector<std::string> args;
        std::string keys;
    } cases[] = {
        {"platform", {"vukrun", "HELLO"}, "wait 500\ntap EXE\n"},
        {"lang", {"vukrun", "HELLO"}, "wait 500\ntap EXE\n"},
        {"interp", {"vukrun", "HELLO"}, "wait 500\ntap EXE\n"},
        {"spredit", {"vukspred"}, editor_keys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        std::vector<std::string> args = {"--skip", c.library};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = probe(args, c.keys);
        if (run.status == 77) GTEST_SKIP() << run.out;
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("not fresh after "), std::string::npos) << run.out;
    }
}

}  // namespace
