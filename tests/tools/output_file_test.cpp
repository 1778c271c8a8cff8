// What the commands that write a file do with OUT when the write fails or
// OUT is not a plain file: a device or a link to one is written into and
// kept, a regular file keeps its old bytes, and no temporary file stays;
// and standard output that cannot take a command's output fails it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/vuk_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const bitmaps =
    "VUK:\n#FNCT MAIN\n#FEND\n#DATA\n#BITM [AB 8\nFF00FF00FF00FF00\n0F0F0F0F0F0F0F0F\n"
    "000000000000FFFF\n#DEND\n";

// An image holding the program P (with a bitmap) and a 4 KB zone BIG, a
// source file of the bitmap and a stand-in player folder for export-html.
struct Outputs {
    ToolImage image;
    std::string source = image.dir.file("b.vuk");
    std::string web = image.dir.file("web");
    std::string out = image.dir.file("out");

    Outputs() {
        write_file(source, bitmaps);
        fs::create_directory(web);
        write_file(web + "/player.html", "<title>@NAME@</title><style>@STYLE@</style>@SCRIPTS@");
        for (const char* name : {"page.css", "page.js", "vuk.js", "vuk.wasm"}) {
            write_file(web + "/" + name, std::string(2000, 'w'));
        }
        EXPECT_EQ(image.vuk({"put", "P", source}).status, 0);
        EXPECT_EQ(image.vuk({"put", "BIG", "-"}, std::string(4096, 'x')).status, 0);
    }

    // The commands that write OUT.
    std::vector<std::vector<std::string>> writers(const std::string& to) const {
        return {{"bitm-to-png", source, to, "--scale", "32"},
                {"get", "BIG", to},
                {"export-html", "P", to}};
    }

    // Runs vuk through the shell, with `shell` (a limit, a redirection)
    // before it.
    RunResult vuk(const std::string& shell, const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"/bin/sh", "-c", shell + "; exec \"$@\"", "sh",
                                         program_path("vuk")};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, {{"VUK_RAM", image.path}, {"VUK_WEB_DIR", web}});
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(image.dir.path)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }
};

bool one_line(const std::string& text) {
    return text.rfind("vuk: ", 0) == 0 && text.find('\n') == text.size() - 1;
}

// A device that cannot take the bytes, named straight or through a link:
// the command fails with the device's reason, and the node and the link
// are still there (the device is a private /dev/full where nodes can be
// made, else the link points at /dev/full itself).
TEST(OutputFiles, ADeviceOrALinkToOneIsWrittenIntoAndKept) {
    Outputs o;
    std::string node = o.image.dir.file("full");
    bool have_node = mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    std::string link = o.image.dir.file("link.png");
    ASSERT_EQ(symlink(have_node ? node.c_str() : "/dev/full", link.c_str()), 0);
    std::vector<std::string> targets = {link};
    if (have_node) targets.push_back(node);
    for (const std::string& target : targets) {
        for (const std::vector<std::string>& args : o.writers(target)) {
            SCOPED_TRACE(args[0] + " to " + target);
            RunResult r = o.vuk(":", args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
            EXPECT_TRUE(one_line(r.err)) << r.err;
            struct stat info;
            ASSERT_EQ(lstat(link.c_str(), &info), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode));
            ASSERT_EQ(stat(link.c_str(), &info), 0);
            EXPECT_TRUE(S_ISCHR(info.st_mode));
        }
    }
}

// /dev/stdout (a link through /proc to what standard output is open on) is
// written into, whether a pipe or a file, never replaced.
TEST(OutputFiles, DevStdoutIsWrittenIntoWhateverItIs) {
    Outputs o;
    std::string file = o.image.dir.file("stdout.txt");
    // All but export-html, the last, which prints its summary line there too.
    std::vector<std::vector<std::string>> writers = o.writers("/dev/stdout");
    writers.pop_back();
    for (const std::vector<std::string>& args : writers) {
        SCOPED_TRACE(args[0]);
        RunResult piped = o.vuk(":", args);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_GT(piped.out.size(), 512u);
        RunResult filed = o.vuk("exec >" + file, args);
        EXPECT_EQ(filed.status, 0) << filed.err;
        EXPECT_EQ(read_file(file), piped.out);
    }
}

// A write that fails (a file-size limit of 512 bytes) leaves the file, and
// the file behind a link, as they were, the link a link, and no temporary
// file beside them.
TEST(OutputFiles, AFailedWriteKeepsTheOldFile) {
    Outputs o;
    std::string kept = o.image.dir.file("kept");
    std::string link = o.image.dir.file("link");
    ASSERT_EQ(symlink("kept", link.c_str()), 0);
    write_file(kept, "old bytes");
    std::set<std::string> before = o.names();
    for (const std::string& target : {kept, link}) {
        for (const std::vector<std::string>& args : o.writers(target)) {
            SCOPED_TRACE(args[0] + " to " + target);
            write_file(kept, "old bytes");
            RunResult r = o.vuk("ulimit -f 1", args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
            EXPECT_TRUE(one_line(r.err)) << r.err;
            EXPECT_EQ(read_file(kept), "old bytes");
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(o.names(), before);
        }
    }
}

// A write that succeeds through a link replaces the file it names and
// keeps the link; an old file keeps its mode, a new one has the umask's.
TEST(OutputFiles, AWriteReplacesTheFileTheLinkNamesAndKeepsItsMode) {
    Outputs o;
    std::string kept = o.image.dir.file("kept");
    std::string link = o.image.dir.file("link");
    ASSERT_EQ(symlink("kept", link.c_str()), 0);
    for (const std::vector<std::string>& args : o.writers(link)) {
        SCOPED_TRACE(args[0]);
        write_file(kept, "old bytes");
        ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
        RunResult r = o.vuk("umask 077", args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_GT(read_file(kept).size(), 512u);
        struct stat info;
        ASSERT_EQ(stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0604u);

        std::string fresh = o.image.dir.file("fresh");
        std::vector<std::string> to_fresh = args;
        std::replace(to_fresh.begin(), to_fresh.end(), link, fresh);
        r = o.vuk("umask 027", to_fresh);
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(stat(fresh.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        ASSERT_EQ(unlink(fresh.c_str()), 0);
    }
}

// Every command that prints on standard output and would succeed fails
// with one line when the output cannot be written, as vuk get does.
TEST(OutputFiles, StandardOutputThatCannotBeWrittenFailsTheCommand) {
    Outputs o;
    std::string png = o.image.dir.file("p.png");
    ASSERT_EQ(o.vuk(":", {"bitm-to-png", o.source, png}).status, 0);
    ASSERT_EQ(o.vuk(":", {"slots", "P", "--set", "0", "7"}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"ls"},
        {"get", "BIG"},
        {"slots", "P"},
        {"slots", "P", "--set", "1", "8"},
        {"keys"},
        {"tokens", o.source},
        {"bitm-from-png", png},
        {"export-html", "P", "-"},
        {"export-html", "P", o.image.dir.file("p.html")},
        {"init", "--force"},
        {"help"},
        {"help", "ls"},
        {"ls", "--help"},
        {"--help"},
        {"--version"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        RunResult r = o.vuk("exec >/dev/full", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vuk: cannot write standard output: No space left on device\n");
    }
}

}  // namespace
