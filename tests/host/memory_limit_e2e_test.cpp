// The programs under a small address-space limit (`ulimit -v`): memory that
// runs out ends a program with one line and status 1, never an abort; and
// files that are read whole only up to a bound.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/capture/snapshot.h"

#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VUK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUK_ASAN 1
#endif
#endif

// Runs argv under `ulimit -v KB` through the shell.
RunResult run_in(int kb, const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env) {
    std::vector<std::string> shell = {"/bin/sh", "-c",
                                      "ulimit -v " + std::to_string(kb) + "; exec \"$@\"", "sh"};
    shell.push_back(program_path(argv[0]));
    shell.insert(shell.end(), argv.begin() + 1, argv.end());
    return run_program(shell, env);
}

// From the limit under which the program starts at all (with a margin for
// the C++ runtime's own reserve) up to one under which the run succeeds,
// in steps of 256 KB: each run either succeeds or says "out of memory" in
// one line with status 1; and some do (the key script of 1 MiB, read whole
// before the program starts, is what runs out).
TEST(MemoryLimit, ProgramsThatRunOutOfMemorySaySoInOneLine) {
#ifdef VUK_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    VukImage image;
    ASSERT_TRUE(image.put("HELLO", "VUK:\r#FNCT MAIN\r#FEND\r"));
    std::string script;
    while (script.size() + 8 <= 1u << 20) script += "tap EXE\n";
    std::map<std::string, std::string> env = image.env({{"VUK_KEYS", image.keys(script)}});
    int start = 0;
    for (int kb = 4096; kb < 262144 && start == 0; kb += 512) {
        if (run_in(kb, {"vukrun", "--version"}, env).status == 0) start = kb + 1024;
    }
    ASSERT_GT(start, 0);
    int said = 0;
    bool done = false;
    for (int kb = start; kb < start + 65536 && !done; kb += 256) {
        SCOPED_TRACE(kb);
        RunResult run = run_in(kb, {"vukrun", "HELLO"}, env);
        done = run.status == 0;
        if (done) break;
        ASSERT_EQ(run.status, 1) << run.err;
        ASSERT_EQ(run.err, "vuk: out of memory\n");
        ++said;
    }
    EXPECT_TRUE(done);
    EXPECT_GT(said, 0);
}

// The shots folder comes from user-dirs.dirs, read only in part: as a link
// to an endless device it gives the default folder without taking memory
// (a whole read takes all there is, as much as a child with 256 MB of
// address space has, before the stream gives up).
TEST(MemoryLimit, AnEndlessUserDirsFileIsReadOnlyInPart) {
    TempDir dir;
    ASSERT_EQ(symlink("/dev/zero", dir.file("user-dirs.dirs").c_str()), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifndef VUK_ASAN
        rlimit limit = {256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
        alarm(20);
        setenv("HOME", dir.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
        unsetenv("VUK_SHOTS");
        unsetenv("XDG_PICTURES_DIR");
        rusage before = {}, after = {};
        getrusage(RUSAGE_SELF, &before);
        bool right = snapshot_folder() == dir.path + "/Pictures/vuk";
        getrusage(RUSAGE_SELF, &after);
        _exit(!right ? 1 : after.ru_maxrss - before.ru_maxrss > 16 * 1024 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
