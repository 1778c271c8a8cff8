// The RAM image while programs run on it: readers never wait, writers go
// through while the shell and the sprite editor wait for keys, a writer that
// has to wait for a running program says so at once (or gives up with
// --no-wait), no update is lost in any order; images that cannot be locked
// or are refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/background.h"
#include "tests/tools/vuk_fixture.h"

namespace {

const char* const loop_program = "VUK:\n#FNCT MAIN\n#WRTE .0 .7\n#FGOB\n#FEND\n";
const char* const quick_program = "VUK:\n#FNCT MAIN\n#FEND\n";
const std::string npos_note = "has the image open; this is the image as last written";

// A program's text as a run leaves it: every line end a CR.
std::string as_run(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = '\r';
    }
    return text;
}

// How many times `part` appears in `text`: a line said twice is a fault.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string who(const Background& program, const char* name) {
    return std::string(name) + " (pid " + std::to_string(program.pid) + ")";
}

// Waits until the lock file holds `text`.
bool lock_file_holds(const ToolImage& image, const std::string& text) {
    long end = monotonic_ms() + 20000;
    while (monotonic_ms() < end) {
        if (read_file(image.path + ".lock").find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

// Waits until the lock file says that `name` runs on the image with the
// lock given back ("open") or held ("holds").
bool lock_file_says(const ToolImage& image, const Background& program, const char* name,
                    const char* state) {
    std::string line = std::to_string(program.pid) + " " + name + " " + state + "\n";
    return lock_file_holds(image, line);
}

std::map<std::string, std::string> background_env(const ToolImage& image,
                                                  std::map<std::string, std::string> more = {}) {
    more["VUK_RAM"] = image.path;
    more["VUK_TIMEOUT_MS"] = "100000000";
    return more;
}

TEST(ImageSharing, AWriterWaitsForARunningProgramSaysSoAtOnceAndLosesNothing) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
    Background run({"vukrun", "LOOP"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    const std::string holder = who(run, "vukrun");

    // Readers read the last image written, and say who has it open.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"ls"}, {"--no-wait", "ls"}}) {
        RunResult ls = image.vuk(args);
        EXPECT_EQ(ls.status, 0) << ls.err;
        EXPECT_NE(ls.out.find("LOOP"), std::string::npos);
        EXPECT_EQ(ls.err, "vuk: " + holder + " " + npos_note + "\n");
    }
    RunResult get = image.vuk({"get", "LOOP", "--raw"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, loop_program);
    EXPECT_EQ(image.vuk({"slots", "LOOP"}).status, 1) << "no slots written back yet";

    // --no-wait gives up at once, with its own status, for every writer,
    // wherever it stands before "--" (before the command too).
    write_file(image.dir.file("x.vuk"), "x");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"put", "--no-wait", "X", image.dir.file("x.vuk")},
                                               {"--no-wait", "put", "X", image.dir.file("x.vuk")},
                                               {"rm", "LOOP", "--no-wait"},
                                               {"init", "--force", "--no-wait"},
                                               {"slots", "LOOP", "--set", "1", "5", "--no-wait"},
                                               {"run", "--no-wait", image.dir.file("x.vuk")}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult busy = image.vuk(args);
        EXPECT_EQ(busy.status, 6);
        EXPECT_EQ(count_of(busy.err, "in use by " + holder + "; not waiting"), 1) << busy.err;
        EXPECT_EQ(count_of(busy.err, "\n"), 1) << busy.err;
    }

    // A writer that waits names what it waits for at once.
    Background put({"vuk", "put", "X", image.dir.file("x.vuk")}, {{"VUK_RAM", image.path}});
    EXPECT_TRUE(put.wait_for_err("vuk: waiting for " + holder +
                                 ", which has the image open (Ctrl+C to give up)\n"));
    // So does a program that starts meanwhile.
    Background menu({"vukmenu"}, background_env(image));
    EXPECT_TRUE(menu.wait_for_err("vuk: waiting for " + holder));
    // Ctrl+C gives up the wait, says so once and changes nothing.
    Background rm({"vuk", "rm", "LOOP"}, {{"VUK_RAM", image.path}});
    EXPECT_TRUE(rm.wait_for_err("waiting for " + holder));
    EXPECT_EQ(rm.stop(SIGINT), 128 + SIGINT);
    const std::string gave_up =
        "vuk: waiting for " + holder +
        ", which has the image open (Ctrl+C to give up)\nvuk: " + image.path +
        ": gave up waiting for " + holder + "\n";
    EXPECT_EQ(rm.err, gave_up);
    // So does a program waiting for the image at its start.
    for (const char* name : {"vukrun", "vukspred"}) {
        SCOPED_TRACE(name);
        Background waiting({name, "LOOP"}, background_env(image));
        EXPECT_TRUE(waiting.wait_for_err("waiting for " + holder));
        EXPECT_EQ(waiting.stop(SIGINT), 128 + SIGINT);
        EXPECT_EQ(waiting.err, gave_up);
    }
    EXPECT_TRUE(put.running());

    // The program ends (image written back), then the waiting writer runs.
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(put.finish(), 0) << put.err;
    EXPECT_TRUE(lock_file_says(image, menu, "vukmenu", "open"));
    EXPECT_EQ(menu.stop(SIGTERM), 128 + SIGTERM);
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones["X"], "x");
    EXPECT_EQ(zones["LOOP"], as_run(loop_program));
    EXPECT_EQ(zones["~LOOP"].substr(0, 3), std::string("\0\0\7", 3)) << "the run's slot";
}

TEST(ImageSharing, WritersGoThroughWhileTheShellWaitsInItsMenu) {
    for (const char* shell : {"vukmenu", "vukmenu1"}) {
        SCOPED_TRACE(shell);
        ToolImage image;
        ASSERT_EQ(image.vuk({"put", "GAME", "-", "--raw"}, quick_program).status, 0);
        ASSERT_EQ(image.vuk({"put", "OLD", "-", "--raw"}, quick_program).status, 0);
        Background menu({shell}, background_env(image));
        ASSERT_TRUE(lock_file_says(image, menu, shell, "open"));

        // Each of these would give up with status 6 if it had to wait.
        write_file(image.dir.file("hello.vuk"), "#FNCT MAIN\n#WRTE .0 .5\n#FEND\n");
        ASSERT_EQ(mkdir(image.dir.file("examples").c_str(), 0700), 0);
        write_file(image.dir.file("examples/ex.vuk"), quick_program);
        EXPECT_EQ(image.vuk({"put", "--no-wait", "NEW", "-", "--raw"}, quick_program).status, 0);
        EXPECT_EQ(image.vuk({"rm", "--no-wait", "OLD"}).status, 0);
        RunResult imported =
            image.vuk({"import-examples", "--no-wait", image.dir.file("examples")});
        EXPECT_EQ(imported.status, 0) << imported.err;
        RunResult run = image.vuk({"run", "--no-wait", image.dir.file("hello.vuk")});
        EXPECT_EQ(run.status, 0) << run.err;
        RunResult ls = image.vuk({"ls"});
        EXPECT_NE(ls.err.find(who(menu, shell) + " " + npos_note), std::string::npos) << ls.err;

        // The shell writes back on its way out and keeps all of it.
        EXPECT_TRUE(menu.running());
        EXPECT_EQ(menu.stop(SIGTERM), 128 + SIGTERM);
        auto zones = image_zones(image.path);
        EXPECT_EQ(zones.count("OLD"), 0u);
        for (const char* name : {"GAME", "NEW", "EX", "HELLO"}) EXPECT_EQ(zones.count(name), 1u);
        EXPECT_EQ(zones["~HELLO"].substr(0, 3), std::string("\0\0\5", 3));
        EXPECT_EQ(read_file(image.path + ".lock"), "") << "nobody has the image open any more";
    }
}

TEST(ImageSharing, TheShellSharesTheImageAgainAfterAFailedStart) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "GAME", "-", "--raw"}, quick_program).status, 0);
    // Drive L holds a "vukrun" that cannot be started.
    std::string drive = image.dir.file("drive");
    ASSERT_EQ(mkdir(drive.c_str(), 0700), 0);
    write_file(drive + "/vukrun", "not a program");
    ASSERT_EQ(chmod((drive + "/vukrun").c_str(), 0755), 0);
    write_file(image.dir.file("keys"), "tap EXE\n");
    Background menu({"vukmenu"}, background_env(image, {{"VUK_DRIVE_L", drive},
                                                        {"VUK_KEYS", image.dir.file("keys")}}));
    ASSERT_TRUE(menu.wait_for_err("cannot start"));
    ASSERT_TRUE(lock_file_says(image, menu, "vukmenu", "open"));
    EXPECT_EQ(image.vuk({"put", "--no-wait", "NEW", "-"}, "new").status, 0);
    EXPECT_EQ(menu.stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(image_zones(image.path)["NEW"], "new");
}

TEST(ImageSharing, WritersGoThroughWhileTheSpriteEditorWaits) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "OLD", "-"}, "old").status, 0);
    Background editor({"vukspred"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, editor, "vukspred", "open"));
    EXPECT_EQ(image.vuk({"put", "--no-wait", "NEW", "-"}, "new").status, 0);
    EXPECT_EQ(image.vuk({"rm", "--no-wait", "OLD"}).status, 0);
    RunResult get = image.vuk({"get", "NEW"});
    EXPECT_EQ(get.out, "new");
    EXPECT_NE(get.err.find(who(editor, "vukspred")), std::string::npos) << get.err;
    EXPECT_EQ(editor.stop(SIGTERM), 128 + SIGTERM);
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones["NEW"], "new");
}

// A foreign tool that writes the image in place (under the lock, at the
// same size, and putting the modification time back) while the shell or
// the editor waits for keys: the program takes the new bytes in when it
// takes the lock again, and its write-back on the way out keeps them.
TEST(ImageSharing, AnInPlaceWriteWithTheSameTimeIsNotWrittenOver) {
    for (const char* name : {"vukmenu", "vukspred"}) {
        SCOPED_TRACE(name);
        ToolImage image;
        ASSERT_EQ(image.vuk({"put", "OLD", "-"}, "old").status, 0);
        Background waiting({name}, background_env(image));
        ASSERT_TRUE(lock_file_says(image, waiting, name, "open"));

        // The other writer's image: this one with zone NEW added and OLD gone.
        std::string other = image.dir.file("other.img");
        write_file(other, read_file(image.path));
        ASSERT_EQ(run_program({"vuk", "put", "NEW", "-"}, {{"VUK_RAM", other}}, "new").status, 0);
        ASSERT_EQ(run_program({"vuk", "rm", "OLD"}, {{"VUK_RAM", other}}).status, 0);
        std::string bytes = read_file(other);

        int lock = open((image.path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        struct stat before;
        ASSERT_EQ(stat(image.path.c_str(), &before), 0);
        int fd = open(image.path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        close(fd);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, image.path.c_str(), times, 0), 0);
        struct stat after;
        ASSERT_EQ(stat(image.path.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        flock(lock, LOCK_UN);
        close(lock);

        // A writer that goes through meanwhile, renaming as every vuk does.
        EXPECT_EQ(image.vuk({"put", "--no-wait", "LATER", "-"}, "later").status, 0);
        EXPECT_TRUE(waiting.running());
        EXPECT_EQ(waiting.stop(SIGTERM), 128 + SIGTERM) << waiting.err;
        auto zones = image_zones(image.path);
        EXPECT_EQ(zones["NEW"], "new");
        EXPECT_EQ(zones["LATER"], "later");
        EXPECT_EQ(zones.count("OLD"), 0u);
    }
}

// A run that changes nothing writes nothing back, whatever the file holds
// when it ends: a backup copied in place meanwhile stays.
TEST(ImageSharing, ARunThatChangedNothingKeepsARestoreCopiedInPlace) {
    ToolImage image;
    const char* const idle = "VUK:\n#FNCT MAIN\n#FGOB\n#FEND\n";
    ASSERT_EQ(image.vuk({"put", "IDLE", "-", "--raw"}, idle).status, 0);
    // Once, so that its save zone is there and a run changes nothing.
    RunResult first =
        run_program({"vukrun", "IDLE"}, {{"VUK_RAM", image.path}, {"VUK_TIMEOUT_MS", "10"}});
    ASSERT_EQ(first.status, 3) << first.err;
    std::string backup = image.dir.file("backup.img");
    write_file(backup, read_file(image.path));
    ASSERT_EQ(run_program({"vuk", "put", "SAVED", "-"}, {{"VUK_RAM", backup}}, "saved").status, 0);

    Background run({"vukrun", "IDLE"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    write_file(image.path, read_file(backup));  // in place, as cp does
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM) << run.err;
    EXPECT_TRUE(read_file(image.path) == read_file(backup)) << "the restore is kept";
}

// Removing the lock file while a program runs (a clean-up tool) lets no
// writer in: the program holds the image file too. One that does not wait
// is refused, one that waits goes on when the program ends, and nothing is
// lost.
TEST(ImageSharing, ALockFileRemovedWhileAProgramRunsLetsNoWriterIn) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
    Background run({"vukrun", "LOOP"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    ASSERT_EQ(unlink((image.path + ".lock").c_str()), 0);

    RunResult busy = image.vuk({"put", "--no-wait", "X", "-"}, "x");
    EXPECT_EQ(busy.status, 6) << busy.err;
    EXPECT_NE(busy.err.find("in use by another program; not waiting"), std::string::npos)
        << busy.err;
    write_file(image.dir.file("y.vuk"), "y");
    Background put({"vuk", "put", "Y", image.dir.file("y.vuk")}, {{"VUK_RAM", image.path}});
    EXPECT_TRUE(put.wait_for_err("vuk: waiting for another program"));
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(put.finish(), 0) << put.err;
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones.count("X"), 0u);
    EXPECT_EQ(zones.count("Y"), 1u);
    EXPECT_EQ(zones["~LOOP"].substr(0, 3), std::string("\0\0\7", 3)) << "the run's slot";
}

// A program that shared the image and is told to end while another holds
// it ends at once: it has nothing of the store left to write (it wrote its
// changes when it gave the lock back), so the wait is given up, not made
// endless. Before, one SIGTERM left it waiting for as long as the run went on.
TEST(ImageSharing, ASignalEndsAProgramWaitingToTakeTheImageBack) {
    for (const char* name : {"vukmenu", "vukspred"}) {
        SCOPED_TRACE(name);
        ToolImage image;
        ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
        Background waiting({name}, background_env(image));
        ASSERT_TRUE(lock_file_says(image, waiting, name, "open"));
        Background run({"vukrun", "LOOP"}, background_env(image));
        ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));

        kill(waiting.pid, SIGTERM);
        EXPECT_EQ(waiting.finish(5000), 128 + SIGTERM) << waiting.err;
        EXPECT_EQ(count_of(waiting.err, "gave up waiting for " + who(run, "vukrun")), 1)
            << waiting.err;
        EXPECT_TRUE(run.running()) << "the run goes on";
        EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
        EXPECT_EQ(image_zones(image.path)["LOOP"], as_run(loop_program));
    }
}

// The same for the shell starting a program (in its own process) while a
// run holds the image: the start is given up with the wait, and the
// terminal is given back.
TEST(ImageSharing, ASignalEndsAShellWaitingToStartAProgram) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
    Background menu({"vukmenu"}, background_env(image, {{"VUK_DISPLAY", "term"}}), true);
    ASSERT_TRUE(lock_file_says(image, menu, "vukmenu", "open"));
    Background run({"vukrun", "LOOP"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    menu.type("\r");  // EXE on LOOP
    // The terminal holds the waiting line back while it shows the screen, so
    // the shell is given ample time to reach the wait before the signal.
    usleep(1500 * 1000);
    EXPECT_EQ(menu.stop(SIGTERM, 5000), 128 + SIGTERM) << menu.out;
    size_t restored = menu.out.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos) << "terminal given back";
    // Both lines come after the terminal is given back, not over its screen.
    EXPECT_NE(menu.out.find("waiting for " + who(run, "vukrun"), restored), std::string::npos)
        << menu.out;
    EXPECT_NE(menu.out.find("gave up waiting", restored), std::string::npos) << menu.out;
    EXPECT_EQ(count_of(menu.out, "gave up waiting"), 1) << menu.out;
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
}

TEST(ImageSharing, NamesInTheLockFileReachTheTerminalOnlyWhenPrintable) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "A", "-"}, "a").status, 0);
    // A live process whose name holds terminal controls, named in the lock
    // file as if it had the image open.
    const char* hostile = "\x1b[2Jevil";
    pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_NAME, hostile);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    long end = monotonic_ms() + 5000;
    while (read_file("/proc/" + std::to_string(child) + "/comm") != std::string(hostile) + "\n" &&
           monotonic_ms() < end) {
        usleep(1000);
    }
    write_file(image.path + ".lock", std::to_string(child) + " " + hostile + " open\n");
    RunResult ls = image.vuk({"ls"});
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ls.status, 0);
    EXPECT_EQ(ls.err.find('\x1b'), std::string::npos) << ls.err;
}

TEST(ImageSharing, AnImageThatCannotBeLockedStillReads) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "A", "-"}, "a").status, 0);
    // A lock file that cannot be made (here: a folder in its place; a
    // read-only folder does the same to anyone but root).
    std::remove((image.path + ".lock").c_str());
    ASSERT_EQ(mkdir((image.path + ".lock").c_str(), 0700), 0);
    std::string before = read_file(image.path);

    RunResult ls = image.vuk({"ls"});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ls.err, "");
    EXPECT_EQ(image.vuk({"get", "A"}).out, "a");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"put", "B", "-"}, {"rm", "A"}, {"init", "--force"}}) {
        SCOPED_TRACE(args[0]);
        RunResult refused = image.vuk(args, "b");
        EXPECT_EQ(refused.status, 5);
        EXPECT_NE(refused.err.find(".lock: cannot make the lock file"), std::string::npos)
            << refused.err;
    }
    RunResult run = run_program({"vukrun", "A"}, {{"VUK_RAM", image.path}});
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.err.find("cannot make the lock file"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(image.path), before);
}

// The lock file's name is known to anyone who can write in the image's
// folder: a symbolic link planted there must not make a change of the store
// write the lines of who has the image into the file it points to.
TEST(ImageSharing, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "A", "-"}, "a").status, 0);
    std::string victim = image.dir.file("victim.txt");
    write_file(victim, "precious\n");
    std::remove((image.path + ".lock").c_str());
    ASSERT_EQ(symlink(victim.c_str(), (image.path + ".lock").c_str()), 0);
    RunResult put = image.vuk({"put", "B", "-"}, "b");
    EXPECT_EQ(put.status, 5) << put.err;
    EXPECT_NE(put.err.find(".lock: cannot make the lock file"), std::string::npos) << put.err;
    EXPECT_EQ(read_file(victim), "precious\n");
}

TEST(ImageSharing, ARefusedImageGetsNoLockFile) {
    ToolImage image;
    ASSERT_EQ(mkfifo(image.path.c_str(), 0600), 0);
    std::string short_image = image.dir.file("short.img");
    write_file(short_image, std::string(1000, '\0'));
    bool dev_null_clean = !file_exists("/dev/null.lock");
    for (const std::string& path : {image.path, short_image, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"ls"}, {"get", "A"}, {"rm", "A"}}) {
            RunResult result = run_program({"vuk", args[0], args.size() > 1 ? args[1] : "--"},
                                           {{"VUK_RAM", path}});
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_NE(result.err.find("not a RAM image"), std::string::npos) << result.err;
        }
        EXPECT_EQ(run_program({"vukmenu"}, {{"VUK_RAM", path}}).status, 2);
        if (path != "/dev/null" || dev_null_clean) {
            EXPECT_FALSE(file_exists(path + ".lock"));
        }
    }
}

// The save slots of program `name` as the image holds them: slot k's value.
int slot_value(const ToolImage& image, const std::string& name, int slot) {
    std::string save = image_zones(image.path)["~" + name];
    if (save.size() < static_cast<size_t>(3 * slot + 3)) return -99999;
    auto byte = [&](int i) { return static_cast<unsigned char>(save[3 * slot + i]); };
    int magnitude = byte(1) << 8 | byte(2);
    return byte(0) != 0 ? -magnitude : magnitude;
}

// Each run adds 1 to slot 0, sets slot 1 to the version and waits for EXE.
std::string watched_version(int version, bool ends) {
    return "#FNCT MAIN\n#READ .0 %N\n%N=%N+.1\n#WRTE .0 %N\n#WRTE .1 ." + std::to_string(version) +
           "\n" + (ends ? "" : "#PAUS\n") + "#FEND\n";
}

TEST(RunWatch, EachSaveEndsTheRunAndRunsTheNewTextWithTheSlotsKept) {
    ToolImage image;
    std::string file = image.dir.file("game.vuk");
    write_file(file, watched_version(1, false));
    Background watch({"vuk", "run", "--watch", file}, background_env(image));
    ASSERT_TRUE(watch.wait_for_err("vuk: watching " + file));

    // A save as editors make it: a new file renamed over the old one.
    ASSERT_TRUE(lock_file_holds(image, " vukrun holds\n"));
    write_file(file + ".new", watched_version(2, false));
    ASSERT_EQ(rename((file + ".new").c_str(), file.c_str()), 0);
    const std::string again = "saved: running GAME again\n";
    ASSERT_TRUE(watch.wait_for_err(again));
    ASSERT_TRUE(lock_file_holds(image, " vukrun holds\n"));
    // A save written in place; this version ends by itself.
    write_file(file, watched_version(3, true));
    size_t second = watch.err.find(again) + again.size();
    ASSERT_TRUE(watch.wait_for_err(again, 20000, second));

    // Once the third run has ended on its own, Ctrl+C ends the watch.
    long end = monotonic_ms() + 20000;
    while (slot_value(image, "GAME", 1) != 3 && monotonic_ms() < end) usleep(10000);
    EXPECT_TRUE(watch.wait_for_err("GAME ended; the next save of " + file + " runs it again\n"));
    EXPECT_EQ(watch.stop(SIGINT), 0) << watch.err;
    EXPECT_EQ(slot_value(image, "GAME", 0), 3) << "three runs, the slots carried over";
    EXPECT_EQ(slot_value(image, "GAME", 1), 3) << "the last text ran last";
    auto zones = image_zones(image.path);
    EXPECT_EQ(zones["GAME"], as_run("VUK:\n" + watched_version(3, true)));
    EXPECT_EQ(zones.count("~VUKTMP~"), 0u) << "each run ended as the break key ends it";
    EXPECT_EQ(watch.err.find("error"), std::string::npos) << watch.err;
}

TEST(RunWatch, AnErrorReportIsShownAndTheNextSaveRunsAgain) {
    ToolImage image;
    std::string file = image.dir.file("bad.vuk");
    write_file(file, "#FNCT MAIN\n#PRNT\n#FEND\n");
    Background watch({"vuk", "run", "--watch", file},
                     {{"VUK_RAM", image.path}, {"VUK_TIMEOUT_MS", "2000"}});
    ASSERT_TRUE(watch.wait_for_out("Syntax error!"));
    // The diagnostic names the file and its own line, as `vuk run` does.
    EXPECT_TRUE(watch.wait_for_err(file + ":2:")) << watch.err;
    write_file(file, watched_version(1, true));
    ASSERT_TRUE(watch.wait_for_err("saved: running BAD again"));
    long end = monotonic_ms() + 20000;
    while (slot_value(image, "BAD", 1) != 1 && monotonic_ms() < end) usleep(10000);
    EXPECT_EQ(slot_value(image, "BAD", 1), 1);
    EXPECT_EQ(watch.stop(SIGINT), 0);
}

// Saves as some editors make them, each in steps with pauses between: the
// run starts once the file is whole, never from the empty or half-written
// file (either would report an error).
TEST(RunWatch, ASaveInStepsRunsOnlyTheWholeFile) {
    ToolImage image;
    std::string file = image.dir.file("game.vuk");
    write_file(file, watched_version(1, true));
    Background watch({"vuk", "run", "--watch", file}, background_env(image));
    ASSERT_TRUE(watch.wait_for_err("GAME ended; the next save")) << watch.err;

    auto append = [&](const std::string& text, int flags) {
        int fd = open(file.c_str(), O_WRONLY | flags);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    };
    struct Step {
        const char* what;
        bool emptied_first;  // truncated and closed, then 300 ms (more than the moment)
        int pause_ms;        // between the two halves
        bool one_open;       // both halves written through one descriptor
    };
    const Step steps[] = {
        {"emptied, then written", true, 0, false},
        {"written in two appends", false, 50, false},
        {"emptied, then two writes 300 ms apart in one open", true, 300, true},
    };
    int version = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ++version;
        size_t seen = watch.err.size();
        std::string text = watched_version(version, true);
        std::string first = text.substr(0, text.size() / 2), rest = text.substr(first.size());
        if (step.emptied_first) {
            append("", O_TRUNC);
            usleep(300000);
        }
        if (step.one_open) {
            int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
            usleep(step.pause_ms * 1000);
            ASSERT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
            close(fd);
        } else {
            append(first, O_TRUNC);
            usleep(step.pause_ms * 1000);
            append(rest, O_APPEND);
        }
        ASSERT_TRUE(watch.wait_for_err("GAME ended; the next save", 20000, seen)) << watch.err;
        EXPECT_EQ(slot_value(image, "GAME", 1), version);
    }
    EXPECT_EQ(watch.stop(SIGINT), 0) << watch.err;
    EXPECT_EQ(slot_value(image, "GAME", 0), version) << "one run a save:\n" << watch.err;
    EXPECT_EQ(watch.err.find("error"), std::string::npos) << watch.err;
}

// The terminal stays set up from one run to the next; Ctrl+C, the break
// key there, ends the run, and pressed again while the watch waits, the
// watch. The watch's lines come after the terminal is given back.
TEST(RunWatch, OnTheTerminalTheFirstCtrlCEndsTheRunAndTheNextTheWatch) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"init"}).status, 0);
    std::string file = image.dir.file("game.vuk");
    write_file(file, watched_version(1, false));
    Background watch({"vuk", "run", "--watch", file},
                     background_env(image, {{"VUK_DISPLAY", "term"}}), true);
    ASSERT_TRUE(lock_file_holds(image, " vukrun holds\n"));
    write_file(file, watched_version(2, false));
    long end = monotonic_ms() + 20000;
    while (slot_value(image, "GAME", 1) != 1 && monotonic_ms() < end) watch.drain(20);
    ASSERT_EQ(slot_value(image, "GAME", 1), 1) << "the save ended the first run";
    ASSERT_TRUE(lock_file_holds(image, " vukrun holds\n"));
    watch.drain(300);
    watch.type("\x03");
    while (slot_value(image, "GAME", 1) != 2 && monotonic_ms() < end) watch.drain(20);
    ASSERT_EQ(slot_value(image, "GAME", 1), 2) << "Ctrl+C ended the second run";
    watch.drain(300);
    EXPECT_TRUE(watch.running()) << "the watch goes on";
    watch.type("\x03");
    EXPECT_EQ(watch.finish(), 0) << watch.out;
    auto count = [&](const std::string& part) {
        int n = 0;
        for (size_t at = watch.out.find(part); at != std::string::npos;
             at = watch.out.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("\x1b[?1049h"), 1) << "the alternate screen entered once";
    EXPECT_EQ(count("\x1b[?1049l"), 1) << "and left once, at the end";
    size_t restored = watch.out.find("\x1b[?1049l");
    size_t saved = watch.out.find("game.vuk saved: running GAME again");
    size_t ended = watch.out.find("GAME ended; the next save of " + file);
    EXPECT_NE(saved, std::string::npos) << watch.out;
    EXPECT_NE(ended, std::string::npos) << watch.out;
    EXPECT_GT(saved, restored);
    EXPECT_GT(ended, restored);
    EXPECT_EQ(slot_value(image, "GAME", 0), 2);
    EXPECT_EQ(image_zones(image.path).count("~VUKTMP~"), 0u);
}

// A vukrun told not to wait (VUK_NO_WAIT=1, as `vuk run --no-wait` starts
// it) gives up at its start the way the tool does: one line, status 6.
TEST(ImageSharing, AVukrunToldNotToWaitGivesUpWithItsOneLine) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
    ASSERT_EQ(image.vuk({"put", "QUICK", "-", "--raw"}, quick_program).status, 0);
    Background run({"vukrun", "LOOP"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    RunResult refused =
        run_program({"vukrun", "QUICK"}, {{"VUK_RAM", image.path}, {"VUK_NO_WAIT", "1"}});
    EXPECT_EQ(refused.status, 6);
    EXPECT_EQ(refused.err, "vuk: " + image.path + ": in use by " + who(run, "vukrun") +
                               "; not waiting (--no-wait)\n");
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(image_zones(image.path).count("~QUICK"), 0u) << "the refused run made nothing";
}

// `vuk run --no-wait` hands that on: when another program takes the image
// between the store and vukrun's start, vukrun gives up too.
TEST(ImageSharing, RunNoWaitHandsItOnToVukrun) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"init"}).status, 0);
    std::string file = image.dir.file("quick.vuk");
    write_file(file, quick_program);
    // Takes the lock the moment the store has replaced the image, before the
    // vukrun that `vuk run` starts can (it has still to be loaded).
    int events = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, image.dir.path.c_str(), IN_MOVED_TO), 0);
    int lock = open((image.path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    Background run({"vuk", "run", "--no-wait", file}, background_env(image));
    alignas(inotify_event) char buffer[4096];
    ASSERT_GT(read(events, buffer, sizeof buffer), 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    int status = run.finish();
    flock(lock, LOCK_UN);
    close(lock);
    close(events);
    EXPECT_EQ(status, 6) << run.err;
    EXPECT_NE(run.err.find("; not waiting (--no-wait)\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("waiting for"), std::string::npos) << run.err;
    EXPECT_EQ(image_zones(image.path)["QUICK"], quick_program) << "stored all the same";
}

// The sprite editor told to end while it waits to take the image back for a
// save: the save is not made, and the wait given up is said once (before,
// once at the save and again on the way out).
TEST(ImageSharing, AnEditorSaveGivenUpIsSaidOnce) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
    Background editor({"vukspred"}, background_env(image, {{"VUK_DISPLAY", "term"}}), true);
    ASSERT_TRUE(lock_file_says(image, editor, "vukspred", "open"));
    Background run({"vukrun", "LOOP"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    editor.type("\x1bOP");  // F1: an 8 x 8 sprite
    editor.drain(500);
    editor.type("\x1b[17~");  // F6: the save box
    editor.drain(800);
    editor.type("\x1bOP");  // slot 1: the editor waits for the image
    // The terminal holds the waiting line back while it shows the screen.
    editor.drain(1500);
    EXPECT_EQ(editor.stop(SIGTERM, 5000), 128 + SIGTERM) << editor.out;
    EXPECT_EQ(count_of(editor.out, "waiting for " + who(run, "vukrun")), 2) << editor.out;
    EXPECT_EQ(count_of(editor.out, "gave up waiting for " + who(run, "vukrun")), 1) << editor.out;
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(image_zones(image.path).count("AVUKSPR1"), 0u);
}

// The image replaced while the shell waits in its menu by a file that is
// not an image: EXE starts nothing (before, the shell ended and the program
// was refused), one line says why, and the file is never written over.
TEST(ImageSharing, TheShellStartsNothingOnAnImageThatCannotBeTakenBack) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "GAME", "-", "--raw"}, quick_program).status, 0);
    Background menu({"vukmenu"}, background_env(image, {{"VUK_DISPLAY", "term"}}), true);
    ASSERT_TRUE(lock_file_says(image, menu, "vukmenu", "open"));
    const std::string bad(1 << 20, '\xFF');
    write_file(image.path + ".other", bad);
    ASSERT_EQ(rename((image.path + ".other").c_str(), image.path.c_str()), 0);
    menu.drain(300);
    menu.type("\r");  // EXE on GAME
    menu.drain(1000);
    EXPECT_TRUE(menu.running()) << "the shell stays in its menu";
    EXPECT_TRUE(lock_file_says(image, menu, "vukmenu", "open"));
    menu.type("\x1b");
    EXPECT_EQ(menu.finish(), 1) << menu.out;
    size_t restored = menu.out.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos);
    EXPECT_EQ(count_of(menu.out, "not a RAM image"), 1) << menu.out;
    EXPECT_NE(menu.out.find("vuk: " + image.path + ": not a RAM image", restored),
              std::string::npos)
        << menu.out;
    EXPECT_EQ(read_file(image.path), bad);
}

// A shell on the terminal that has to wait for the image at its end says so
// after the terminal is given back, not into the screen.
TEST(ImageSharing, AShellOnTheTerminalSaysWhatItWaitsForAfterTheScreen) {
    ToolImage image;
    ASSERT_EQ(image.vuk({"put", "LOOP", "-", "--raw"}, loop_program).status, 0);
    Background shell({"vukmenu"}, background_env(image, {{"VUK_DISPLAY", "term"}}), true);
    ASSERT_TRUE(lock_file_says(image, shell, "vukmenu", "open"));
    Background run({"vukrun", "LOOP"}, background_env(image));
    ASSERT_TRUE(lock_file_says(image, run, "vukrun", "holds"));
    shell.drain(300);
    shell.type("\x1b");
    shell.drain(1000);
    EXPECT_TRUE(shell.running()) << "the shell waits for the image at its end";
    EXPECT_EQ(run.stop(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(shell.finish(), 0) << shell.out;
    size_t restored = shell.out.rfind("\x1b[?1049l");
    size_t waiting = shell.out.find("vuk: waiting for " + who(run, "vukrun"));
    ASSERT_NE(restored, std::string::npos);
    ASSERT_NE(waiting, std::string::npos) << shell.out;
    EXPECT_GT(waiting, restored) << "the line came into the screen";
}

}  // namespace
