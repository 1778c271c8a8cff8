#include "host/core/drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/run.h"

namespace {

void make_file(const std::string& path, mode_t mode) {
    write_file(path, "#!/bin/sh\n");
    chmod(path.c_str(), mode);
}

// Sets (or clears, for null) an environment variable for one test.
struct ScopedEnv {
    std::string name;
    ScopedEnv(const char* variable, const char* value) : name(variable) {
        if (value != nullptr) {
            setenv(variable, value, 1);
        } else {
            unsetenv(variable);
        }
    }
    ~ScopedEnv() { unsetenv(name.c_str()); }
};

TEST(Drive, LookupRules) {
    TempDir dir;
    make_file(dir.file("vukrun"), 0755);
    make_file(dir.file("MIXED.EXE"), 0755);
    make_file(dir.file("plain"), 0644);
    make_file(dir.file("tool.exe"), 0755);
    mkdir(dir.file("folder").c_str(), 0755);
    mkdir(dir.file("sub").c_str(), 0755);
    make_file(dir.file("sub/inner"), 0755);
    ScopedEnv drive("VUK_DRIVE_M", dir.path.c_str());
    struct Case {
        const char* word;
        const char* found;  // file name in the folder, "" for none
    };
    const Case cases[] = {
        {"M:\\VUKRUN.EXE", "vukrun"},  // lower case, ".EXE" dropped
        {"m:\\vukrun", "vukrun"},      // drive letter in either case
        {"M:VUKRUN.EXE", "vukrun"},
        {"M:\\MIXED.EXE", "MIXED.EXE"},  // the exact name comes first
        {"M:\\mixed.exe", ""},           // lower case of it is "mixed"
        {"M:\\TOOL.EXE", ""},            // only ".EXE" is dropped, never added
        {"M:\\tool.exe", "tool.exe"},
        {"M:\\PLAIN", ""},  // not executable
        {"M:\\plain", ""},
        {"M:\\FOLDER", ""},      // not a file
        {"M:\\sub\\inner", ""},  // separators and climbing are never found
        {"M:\\sub/inner", ""},
        {"M:\\..\\vukrun", ""},
        {"M:\\..", ""},
        {"M:\\", ""},
        {"M:", ""},
        {"N:\\VUKRUN.EXE", ""},  // a drive without a folder holds nothing
        {"VUKRUN.EXE", ""},      // no drive
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::string expected = c.found[0] != 0 ? dir.file(c.found) : "";
        EXPECT_EQ(drive_resolve(c.word), expected);
    }
}

TEST(Drive, DriveLIsTheProgramFolderUnlessSet) {
    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    std::string own(exe, static_cast<size_t>(length));
    std::string folder = own.substr(0, own.rfind('/'));
    std::string name = own.substr(own.rfind('/') + 1);
    {
        ScopedEnv cleared("VUK_DRIVE_L", nullptr);
        EXPECT_EQ(drive_folder('L'), folder);
        EXPECT_EQ(drive_folder('l'), folder);
        EXPECT_EQ(drive_folder('Q'), "");
        EXPECT_EQ(drive_resolve(("L:\\" + name).c_str()), own);
    }
    TempDir dir;
    ScopedEnv set("VUK_DRIVE_L", dir.path.c_str());
    EXPECT_EQ(drive_folder('L'), dir.path);
    EXPECT_EQ(drive_resolve(("L:\\" + name).c_str()), "");
}

TEST(Drive, ExecOfAMissingProgramDoesNothing) {
    ScopedEnv cleared("VUK_DRIVE_L", nullptr);
    static bool called = false;
    const char* argv[] = {"L:\\NO_SUCH_PROGRAM.EXE", "X", nullptr};
    EXPECT_EQ(drive_exec(argv, environ, [] { return called = true; }), -1);
    EXPECT_FALSE(called);
}

}  // namespace
