// The terminal front end under a pseudo-terminal: half-block drawing in both
// colour modes, keys typed on the terminal, and the terminal given back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/host/term_screen.h"
#include "tests/host/xvfb.h"
#include "tests/support/run.h"

namespace {

long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The probe on a pseudo-terminal, 40 rows of 140 columns unless asked, that
// answers as a plain terminal (term_screen.h) unless told otherwise.
struct PtyProbe {
    TempDir dir;
    int master = -1;
    pid_t pid = -1;
    std::string out;
    bool ended = false;
    TermScreen screen;

    PtyProbe(const std::vector<std::string>& args, const std::string& colorterm,
             const std::vector<std::string>& more_env = {}, unsigned short rows = 40,
             unsigned short columns = 140, const TermProfile& profile = plain_terminal())
        : screen(profile, rows, columns) {
        std::map<std::string, std::string> env = {{"VUK_DISPLAY", "term"},
                                                  {"TERM", "xterm-256color"},
                                                  {"VUK_RAM", dir.file("ram.img")},
                                                  {"VUK_SCREEN_TEXT", dir.file("screen.txt")}};
        if (!colorterm.empty()) env["COLORTERM"] = colorterm;
        // more_env ("NAME=VALUE") over these.
        for (const std::string& setting : more_env) {
            const size_t equals = setting.find('=');
            env[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
        std::vector<std::string> argv = {"host_probe"};
        argv.insert(argv.end(), args.begin(), args.end());
        ProgramLaunch launch;
        program_launch_prepare(argv, env, &launch);
        pid = program_launch_on_terminal(launch, rows, columns, &master);
    }
    ~PtyProbe() {
        if (!ended && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads until the output holds `text` after `from`, or the time is up.
    bool read_until(const std::string& text, int timeout_ms = 20000, size_t from = 0) {
        long end = now_ms() + timeout_ms;
        while (out.find(text, from) == std::string::npos) {
            if (!screen.answers.empty()) {
                if (write(master, screen.answers.data(), screen.answers.size()) < 0) return false;
                screen.answers.clear();
            }
            long left = end - now_ms();
            pollfd fd = {master, POLLIN, 0};
            if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
            char buffer[8192];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return out.find(text, from) != std::string::npos;
            out.append(buffer, static_cast<size_t>(n));
            screen.feed(std::string(buffer, static_cast<size_t>(n)));
        }
        return true;
    }
    void resize(unsigned short rows, unsigned short columns) {
        screen.resize(rows, columns);
        winsize size = {rows, columns, 0, 0};
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    }
    void type(const std::string& keys) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int finish() {
        read_until("\x01never\x01", 20000);  // everything up to the end
        int status = 0;
        waitpid(pid, &status, 0);
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Raw mode undone: the line discipline is as forkpty made it.
    void expect_restored() {
        termios now;
        ASSERT_EQ(tcgetattr(master, &now), 0);
        EXPECT_NE(now.c_lflag & ICANON, 0u);
        EXPECT_NE(now.c_lflag & ECHO, 0u);
        EXPECT_NE(now.c_lflag & ISIG, 0u);
        size_t leave = out.rfind("\x1b[?1049l");
        ASSERT_NE(leave, std::string::npos);
        EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
        EXPECT_EQ(out.find("\xe2\x96\x80", leave), std::string::npos) << "drawn after leaving";
    }
};

TEST(TermFrontEnd, DrawsHalfBlocksInBothColourModesAndPalettes) {
    struct Case {
        const char* colorterm;
        const char* palette;
        const char* first_cell;  // (0,0) level 1 over (0,1) level 2, centred
    };
    const Case cases[] = {
        {"truecolor", "", "\x1b[5;7H\x1b[38;2;191;191;191m\x1b[48;2;127;127;127m\xe2\x96\x80"},
        {"", "grey", "\x1b[5;7H\x1b[38;5;250m\x1b[48;5;244m\xe2\x96\x80"},
        {"truecolor", "lcd", "\x1b[5;7H\x1b[38;2;154;165;127m\x1b[48;2;112;122;92m\xe2\x96\x80"},
        {"", "lcd", "\x1b[5;7H\x1b[38;5;108m\x1b[48;5;65m\xe2\x96\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorterm) + " " + c.palette);
        std::vector<std::string> env;
        if (c.palette[0] != 0) env.push_back(std::string("VUK_PALETTE=") + c.palette);
        PtyProbe probe({"front", "grey", "draw", "1", "wait", "300"}, c.colorterm, env);
        ASSERT_TRUE(probe.read_until("\xe2\x96\x80")) << probe.out;
        EXPECT_EQ(probe.finish(), 0);
        EXPECT_NE(probe.out.find("front term"), std::string::npos);
        EXPECT_NE(probe.out.find("\x1b[?1049h"), std::string::npos);
        EXPECT_NE(probe.out.find("\x1b[?25l"), std::string::npos);
        EXPECT_NE(probe.out.find(c.first_cell), std::string::npos);
        // 32 rows of 128 cells, no more, in the middle of a terminal of 40 x 140.
        EXPECT_NE(probe.out.find("\x1b[36;7H"), std::string::npos);
        EXPECT_EQ(probe.out.find("\x1b[37;7H"), std::string::npos);
        EXPECT_EQ(probe.out.find("\x1b[4;7H"), std::string::npos);
        probe.expect_restored();
        EXPECT_EQ(read_file(probe.dir.file("screen.txt")).substr(0, 3), "111");
    }
}

TEST(TermFrontEnd, KeysFromTheTerminal) {
    PtyProbe probe({"grey", "draw", "0", "console", "ready", "until", "9,5", "10000", "until",
                    "10,1", "10000", "until", "3,3", "10000", "until", "0,0", "10000"},
                   "truecolor");
    ASSERT_TRUE(probe.read_until("ready"));
    struct Step {
        const char* keys;
        const char* seen;
    };
    const Step steps[] = {
        {"\x1b[A", "held 9,5"}, {"\x1b[17~", "held 10,1"}, {"Q", "held 3,3"}, {"\x03", "held 0,0"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seen);
        size_t from = probe.out.size();
        probe.type(step.keys);
        EXPECT_TRUE(probe.read_until(step.seen, 20000, from)) << probe.out.substr(from);
    }
    EXPECT_EQ(probe.finish(), 0);
    EXPECT_EQ(probe.out.find("not held"), std::string::npos);
    probe.expect_restored();
}

TEST(TermFrontEnd, KeyScriptPlaysInRealTimeBesideTheKeyboard) {
    TempDir keys;
    write_file(keys.file("keys.txt"), "wait 500\ntap EXE 2\n");
    PtyProbe probe({"keys", "1,2", "1", "until", "1,2", "10000", "keys", "1,2", "2"}, "",
                   {"VUK_KEYS=" + keys.file("keys.txt")});
    EXPECT_EQ(probe.finish(), 0);
    EXPECT_NE(probe.out.find("keys 1,2: 0\r\nheld 1,2\r\nkeys 1,2: 10\r\n"), std::string::npos)
        << probe.out;
    probe.expect_restored();
}

TEST(TermFrontEnd, SignalAndQuitKeyGiveTheTerminalBack) {
    {
        PtyProbe probe({"grey", "draw", "2", "loop"}, "");
        ASSERT_TRUE(probe.read_until("looping"));
        kill(probe.pid, SIGTERM);
        EXPECT_EQ(probe.finish(), 143);
        probe.expect_restored();
        EXPECT_EQ(read_file(probe.dir.file("screen.txt")).substr(0, 3), "222");
    }
    {
        PtyProbe probe({"grey", "draw", "2", "loop"}, "");
        ASSERT_TRUE(probe.read_until("looping"));
        probe.type("\x1c");  // Ctrl+backslash
        EXPECT_EQ(probe.finish(), 143);
        probe.expect_restored();
    }
}

// Whatever the terminal sends (here: escape sequences cut anywhere, huge
// and many parameters, the protocol's forms with odd fields, bytes above
// 127) is only read: the program goes on, and the quit key still works.
TEST(TermFrontEnd, HostileInputIsOnlyRead) {
    PtyProbe probe({"grey", "draw", "2", "loop"}, "truecolor");
    ASSERT_TRUE(probe.read_until("looping"));
    const std::string pieces[] = {
        "\x1b[", "\x1bO", "\x1b[[", "\x1b[?", "99999999999", ";",    ":",    "u", "~", "A",
        "\x1b",  "1;5:3", "57362",  "?",      "\x03",        "\xff", "\x80", "[", "O"};
    uint32_t seed = 7;
    for (int burst = 0; burst < 40; ++burst) {
        std::string bytes;
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
        }
        probe.type(bytes);
        probe.read_until("\x01never\x01", 5);
    }
    // The help may be open now (its key was among the bytes): ESC closes it.
    probe.type("\x1b");
    probe.read_until("\x01never\x01", 100);
    probe.type("\x1c");  // Ctrl+backslash
    EXPECT_EQ(probe.finish(), 143);
    probe.expect_restored();
}

TEST(TermFrontEnd, ConsoleTextStaysAfterTheEnd) {
    PtyProbe probe({"console", "first", "clear", "console", "last words"}, "");
    EXPECT_EQ(probe.finish(), 0);
    size_t leave = probe.out.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_NE(probe.out.find("last words", leave), std::string::npos);
    EXPECT_EQ(probe.out.find("first", leave), std::string::npos);
    probe.expect_restored();
}

// Here a sextant is two columns wide, so the smallest picture is quadrants.
TEST(TermFrontEnd, TooSmallTerminalSaysSoUntilItGrows) {
    TermProfile no_sextants = plain_terminal();
    no_sextants.sextant_width = 2;
    PtyProbe probe({"grey", "draw", "1", "console", "drawn", "wait", "100000"}, "truecolor", {}, 24,
                   80, no_sextants);
    ASSERT_TRUE(probe.read_until("VUK needs a terminal of 64 x 32; this one is 80 x 24"))
        << probe.out;
    EXPECT_EQ(probe.out.find("\xe2\x96"), std::string::npos) << "picture drawn anyway";
    size_t from = probe.out.size();
    probe.resize(100, 60);  // 100 rows of 60 columns
    ASSERT_TRUE(probe.read_until("this one is 60 x 100", 20000, from));
    from = probe.out.size();
    probe.resize(12, 40);  // too narrow for one line: two centred lines, no wrap
    ASSERT_TRUE(probe.read_until("this one is 40 x 12", 20000, from)) << probe.out.substr(from);
    EXPECT_NE(probe.out.find(
                  "\x1b[6;5HVUK needs a terminal of 64 x 32;\x1b[7;11Hthis one is 40 x 12", from),
              std::string::npos)
        << probe.out.substr(from);
    from = probe.out.size();
    probe.resize(32, 128);
    ASSERT_TRUE(probe.read_until("\x1b[1;1H\x1b[38;2;191;191;191m", 20000, from))
        << probe.out.substr(from);
    kill(probe.pid, SIGTERM);
    EXPECT_EQ(probe.finish(), 143);
    probe.expect_restored();
}

// TERM=dumb cannot take the picture: asked for by name the terminal is
// refused; chosen by default the run goes on headless, saying so, and the
// terminal never sees an escape sequence.
TEST(TermFrontEnd, DumbTerminalIsNotDrawnOn) {
    {
        PtyProbe probe({"console", "hello"}, "", {"TERM=dumb"});
        EXPECT_EQ(probe.finish(), 2);
        EXPECT_NE(probe.out.find("vuk: the terminal front end cannot draw on TERM=dumb"),
                  std::string::npos)
            << probe.out;
        EXPECT_EQ(probe.out.find('\x1b'), std::string::npos) << probe.out;
    }
    {
        PtyProbe probe({"console", "hello"}, "", {"TERM=dumb", "VUK_DISPLAY="});
        EXPECT_EQ(probe.finish(), 0);
        EXPECT_NE(probe.out.find(
                      "vuk: the terminal front end cannot draw on TERM=dumb; running headless"),
                  std::string::npos)
            << probe.out;
        EXPECT_EQ(probe.out.find('\x1b'), std::string::npos) << probe.out;
    }
}

// The help replaces the picture until its key comes again; meanwhile the
// program stands still (its `until` runs out only after the help is gone)
// and no key reaches it, and afterwards the picture is drawn again.
TEST(TermFrontEnd, HelpKeyShowsTheKeyMapAndStopsTheProgram) {
    const char* const help_keys[] = {"?", "\x1b[21~"};
    for (const char* help : help_keys) {
        SCOPED_TRACE(help[0] == '?' ? "?" : "F10");
        PtyProbe probe({"grey", "draw", "1", "console", "ready", "until", "3,3", "1500", "until",
                        "3,3", "20000"},
                       "truecolor");
        ASSERT_TRUE(probe.read_until("ready"));
        ASSERT_TRUE(probe.read_until("\xe2\x96\x80"));
        size_t from = probe.out.size();
        probe.type(help);
        ASSERT_TRUE(probe.read_until("VUK keys: PC key, matrix position, key code", 20000, from));
        EXPECT_NE(probe.out.find("PageDown    6,1   -", from), std::string::npos);
        EXPECT_NE(probe.out.find("Keypad+     2,3   81", from), std::string::npos);
        probe.type("q");
        EXPECT_FALSE(probe.read_until("held 3,3", 2500, from)) << "the program ran on";
        from = probe.out.size();
        probe.type(help);
        ASSERT_TRUE(probe.read_until("not held 3,3", 20000, from)) << probe.out.substr(from);
        ASSERT_TRUE(probe.read_until("\x1b[38;2;191;191;191m", 20000, from));
        from = probe.out.size();
        probe.type("q");
        EXPECT_TRUE(probe.read_until("held 3,3", 20000, from));
        EXPECT_EQ(probe.finish(), 0);
        probe.expect_restored();
    }
}

// A help taller than the terminal keeps its closing line on the bottom row.
TEST(TermFrontEnd, HelpTallerThanTheTerminalStillSaysHowToClose) {
    PtyProbe probe({"console", "ready", "wait", "100000"}, "truecolor", {}, 24, 80);
    ASSERT_TRUE(probe.read_until("ready"));
    size_t from = probe.out.size();
    probe.type("?");
    ASSERT_TRUE(probe.read_until("\x1b[24;6HThe program waits: F10, ? or Esc closes this help",
                                 20000, from))
        << probe.out.substr(from);
    EXPECT_NE(probe.out.find("\x1b[1;6HKey names in programs", from), std::string::npos)
        << probe.out.substr(from);
    kill(probe.pid, SIGTERM);
    EXPECT_EQ(probe.finish(), 143);
    probe.expect_restored();
}

}  // namespace

namespace {

// A front end asked for by name that cannot open ends the program with its
// one line, whichever program it is: nothing else follows it, nothing is
// written.
TEST(FrontEndRefused, OneLineOnly) {
    struct Case {
        const char* display;
        const char* x_display;
        const char* line;
    };
    const Case cases[] = {
        {"term", "", "vuk: the terminal front end needs a terminal on standard input and output\n"},
#ifdef VUK_HAVE_SDL
        {"window", ":9999", "vuk: cannot open a window: "},
#else
        {"window", ":9999",
         "vuk: cannot open a window: this build has no window front end (it was built without "
         "SDL2)\n"},
#endif
    };
    for (const Case& c : cases) {
        for (const char* program : {"vukrun", "vukmenu", "vukspred", "host_probe"}) {
            SCOPED_TRACE(std::string(c.display) + " " + program);
            TempDir dir;
            RunResult result = run_program({program, "HELLO"}, {{"VUK_DISPLAY", c.display},
                                                                {"DISPLAY", c.x_display},
                                                                {"VUK_RAM", dir.file("ram.img")}});
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind(c.line, 0), 0u) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_FALSE(file_exists(dir.file("ram.img")));
        }
    }
}

#ifdef VUK_HAVE_SDL
constexpr bool window_built = true;
#else
constexpr bool window_built = false;
#endif

// No front end chosen and a display named that cannot be opened: the
// program gives way to the terminal when there is one, saying why in one
// line before the terminal takes the screen (a build without the window
// front end tries no window and says nothing). No line without a display,
// nor from a program that another one started (it would write into the
// picture that is already up), nor headless.
TEST(FrontEndDefault, NoWindowGivesWayToTheTerminalSayingWhyElseHeadless) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        bool said;
    };
    const Case cases[] = {
        {"a display that does not answer",
         {"VUK_DISPLAY=", "DISPLAY=:9999", "WAYLAND_DISPLAY="},
         window_built},
        {"no display", {"VUK_DISPLAY=", "DISPLAY=", "WAYLAND_DISPLAY="}, false},
        {"started by another program",
         {"VUK_DISPLAY=", "DISPLAY=:9999", "WAYLAND_DISPLAY=", "VUK_RESUME=0"},
         false},
    };
    const std::string line_start = "vuk: cannot open a window on display :9999 (";
    const std::string line_end = "); using the terminal\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtyProbe probe({"front"}, "", c.env);
        ASSERT_TRUE(probe.read_until("front ")) << probe.out;
        EXPECT_EQ(probe.finish(), 0) << probe.out;
        EXPECT_NE(probe.out.find("front term"), std::string::npos) << probe.out;
        size_t said = probe.out.find("vuk:");
        if (!c.said) {
            EXPECT_EQ(said, std::string::npos) << probe.out;
            continue;
        }
        // The line comes first, before the terminal's alternate screen.
        EXPECT_EQ(said, 0u) << probe.out;
        EXPECT_EQ(probe.out.rfind("vuk:"), 0u) << probe.out;
        size_t end = probe.out.find(line_end);
        ASSERT_NE(end, std::string::npos) << probe.out;
        EXPECT_EQ(probe.out.rfind(line_start, 0), 0u) << probe.out;
        EXPECT_EQ(probe.out.find('\n'), end + line_end.size() - 1) << "one line";
        EXPECT_LT(end, probe.out.find("\x1b[?1049h")) << probe.out;
    }

    TempDir dir;
    RunResult result =
        run_program({"host_probe", "front"},
                    {{"VUK_DISPLAY", ""}, {"DISPLAY", ":9999"}, {"VUK_RAM", dir.file("ram.img")}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "front none\n");
    // Neither a window nor a terminal: headless, said in one line.
    const std::string headless_end =
        ") and no terminal: running headless, for at most 600 s of the program's time "
        "(VUK_TIMEOUT_MS; VUK_DISPLAY=none to choose headless)\n";
    EXPECT_EQ(result.err.rfind("vuk: no window (", 0), 0u) << result.err;
    ASSERT_GT(result.err.size(), headless_end.size());
    EXPECT_EQ(result.err.substr(result.err.size() - headless_end.size()), headless_end);
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
}

// A display that answers: the window opens, and nothing is said on the
// terminal the program was started from.
TEST(FrontEndDefault, AWindowThatOpensSaysNothing) {
    if (!window_built) GTEST_SKIP() << "built without SDL2";
    Xvfb server;
    if (server.pid <= 0) GTEST_SKIP() << "no " << xvfb_path;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    PtyProbe probe({"front"}, "",
                   {"VUK_DISPLAY=", "DISPLAY=" + server.display, "WAYLAND_DISPLAY="});
    ASSERT_TRUE(probe.read_until("front ")) << probe.out;
    EXPECT_EQ(probe.finish(), 0) << probe.out;
    EXPECT_NE(probe.out.find("front window"), std::string::npos) << probe.out;
    EXPECT_EQ(probe.out.find("vuk:"), std::string::npos) << probe.out;
}

}  // namespace
