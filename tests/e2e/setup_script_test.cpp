// scripts/setup.sh, which `make`, `make run`, `make test` and CI start with,
// on stand-ins for dpkg-query, apt-get, sudo and id: what it finds missing,
// what it says, and how it installs (as root, through sudo) or why not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/run.h"

namespace {

struct Machine {
    TempDir dir;
    std::string bin = dir.file("bin");

    Machine() {
        mkdir(bin.c_str(), 0755);
        // Everything is installed but the packages listed in `missing`.
        tool("dpkg-query",
             "for last; do :; done\n"
             "grep -qx \"$last\" \"$STUB/missing\" && exit 1\n"
             "echo 'install ok installed'\n");
        tool("apt-get", "echo \"apt-get $*\" >> \"$STUB/log\"\n");
        tool("id", "echo \"$STUB_UID\"\n");
        EXPECT_EQ(symlink("/bin/grep", (bin + "/grep").c_str()), 0);
        EXPECT_EQ(symlink("/usr/bin/env", (bin + "/env").c_str()), 0);
        write_file(dir.file("missing"), "");
        write_file(dir.file("log"), "");
    }
    void tool(const std::string& name, const std::string& body) {
        std::string path = bin + "/" + name;
        write_file(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
    }
    RunResult run(const std::string& uid, const std::string& need = "test") {
        return run_program({"/bin/sh", std::string(VUK_SOURCE_DIR) + "/scripts/setup.sh", need},
                           {{"PATH", bin}, {"STUB", dir.path}, {"STUB_UID", uid}});
    }
    std::string log() { return read_file(dir.file("log")); }
};

TEST(SetupScript, NothingMissingNothingDone) {
    Machine machine;
    RunResult result = machine.run("0");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(machine.log(), "");
}

TEST(SetupScript, AsRootSaysWhatItInstallsThenInstallsIt) {
    Machine machine;
    write_file(machine.dir.file("missing"), "cmake\nxvfb\n");
    RunResult result = machine.run("0");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "setup: installing cmake xvfb\n");
    EXPECT_EQ(machine.log(),
              "apt-get update -qq\n"
              "apt-get install -y -qq --no-install-recommends cmake xvfb\n");
    // The programs alone do not need the test packages.
    write_file(machine.dir.file("log"), "");
    result = machine.run("0", "build");
    EXPECT_EQ(result.out, "setup: installing cmake\n");
}

TEST(SetupScript, ThroughSudoOtherwise) {
    Machine machine;
    machine.tool("sudo", "echo \"sudo $1 $2\" >> \"$STUB/log\"\nexec \"$@\"\n");
    write_file(machine.dir.file("missing"), "libsdl2-dev\n");
    RunResult result = machine.run("1000", "build");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "setup: installing libsdl2-dev (through sudo)\n");
    EXPECT_EQ(machine.log(),
              "sudo env DEBIAN_FRONTEND=noninteractive\n"
              "apt-get update -qq\n"
              "sudo env DEBIAN_FRONTEND=noninteractive\n"
              "apt-get install -y -qq --no-install-recommends libsdl2-dev\n");
}

TEST(SetupScript, OneLineWhenItCannotInstall) {
    Machine machine;
    write_file(machine.dir.file("missing"), "g++\n");
    RunResult result = machine.run("1000", "build");  // no sudo
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "setup: missing packages; as root, run: apt-get install g++\n");
    EXPECT_EQ(machine.log(), "");

    // What the build needs beside what it can do without: all of it named.
    write_file(machine.dir.file("missing"), "g++\nlibsdl2-dev\n");
    result = machine.run("1000", "build");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "setup: missing packages; as root, run: apt-get install g++ libsdl2-dev\n");

    // No apt at all, and no compiler: the whole list, in one line.
    unlink((machine.bin + "/apt-get").c_str());
    unlink((machine.bin + "/dpkg-query").c_str());
    result = machine.run("0", "build");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "setup: this machine has no apt-get; install these (Debian names, with the same "
              "libraries' -dev packages elsewhere): cmake ninja-build g++ make libpng-dev "
              "libgif-dev libsdl2-dev libreadline-dev nlohmann-json3-dev\n");
}

// SDL2 and the window tests' tools are optional: a user who cannot install
// them is told what is missed, and `make` and `make test` go on.
TEST(SetupScript, WithoutSudoWhatTheBuildCanDoWithoutIsSaidAndSkipped) {
    Machine machine;
    write_file(machine.dir.file("missing"), "libsdl2-dev\n");
    RunResult result = machine.run("1000", "build");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "setup: without libsdl2-dev: no window (the programs run in the terminal or "
              "headless)\n"
              "setup: to have them, as root, run: apt-get install libsdl2-dev\n");
    EXPECT_EQ(machine.log(), "");

    write_file(machine.dir.file("missing"), "xdotool\nimagemagick\n");
    result = machine.run("1000", "test");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "setup: without xdotool: the window tests that need it are skipped\n"
              "setup: without imagemagick: the window tests that need it are skipped\n"
              "setup: to have them, as root, run: apt-get install xdotool imagemagick\n");

    // GoogleTest is no option for the tests; for the programs it is not asked.
    write_file(machine.dir.file("missing"), "libgtest-dev\n");
    EXPECT_EQ(machine.run("1000", "test").status, 1);
    EXPECT_EQ(machine.run("1000", "build").status, 0);
}

// The window tests' tools come with `make test`, so that none of them skips.
TEST(SetupScript, TheTestsToolsAreInstalledForTheTests) {
    Machine machine;
    write_file(machine.dir.file("missing"), "xdotool\nx11-utils\nimagemagick\n");
    RunResult result = machine.run("0", "test");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "setup: installing xdotool x11-utils imagemagick\n");
    EXPECT_EQ(machine.run("0", "build").out, "");
}

}  // namespace
