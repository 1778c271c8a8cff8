// One window for a whole chain of programs, tried as a person would: the
// shell and a program in a window on a virtual X server of the test's own,
// keys pressed with xdotool, the screen taken with ImageMagick's import
// while the shell starts the program and the program comes back to it, and
// while `vuk run --watch` runs a saved file again.
// Skipped where there is no SDL2, Xvfb, xdotool, xwininfo or import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "tests/host/png_read.h"
#include "tests/host/spawn.h"
#include "tests/host/xvfb.h"
#include "tests/support/background.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

#ifdef VUK_HAVE_SDL
constexpr bool have_window = true;
#else
constexpr bool have_window = false;
#endif

// A command's standard output, its last line end taken off; "" on failure.
std::string command_output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) return "";
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};

// What the screen shows in the window's place.
struct Shot {
    bool taken = false;
    double black = 0;  // share of pure black pixels
    double dark = 0;   // share of pixels darker than mid grey
};

class Desktop {
  public:
    explicit Desktop(const std::string& display) : display_(display) {}

    std::string run(const std::string& command) const {
        return command_output("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
    }
    std::string find(const std::string& title) const {
        return run("xdotool search --name '^" + title + "$'");
    }
    // The window of that title once it shows (for up to 10 s); "" if none.
    std::string wait_for(const std::string& title) const {
        std::string window = find(title);
        for (int i = 0; i < 100 && window.empty(); ++i) {
            usleep(100000);
            window = find(title);
        }
        return window;
    }
    std::string title(const std::string& window) const {
        return run("xdotool getwindowname " + window);
    }
    Geometry geometry(const std::string& window) const {
        std::string out = run("xdotool getwindowgeometry --shell " + window);
        Geometry g;
        std::sscanf(out.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y,
                    &g.width, &g.height);
        return g;
    }
    // A key held for `hold_ms` on the focused window, as a person presses it.
    void press(const std::string& window, const std::string& key, int hold_ms) const {
        run("xdotool windowfocus --sync " + window + " keydown " + key + " sleep " +
            std::to_string(hold_ms / 1000.0) + " keyup " + key);
    }
    // Scale 3, chosen with the window's own key; the window's geometry once
    // it has taken it (a loaded machine may need a while).
    Geometry scale_3(const std::string& window) const {
        run("xdotool windowfocus --sync " + window + " key --delay 100 ctrl+3");
        Geometry g = geometry(window);
        for (int i = 0; i < 100 && g.width != 3 * 128; ++i) {
            usleep(100000);
            g = geometry(window);
        }
        return g;
    }
    Shot shot(const Geometry& where, const std::string& path) const {
        Shot shot;
        run("import -window root PNG24:" + path);
        PngImage image = png_read_file(path);
        if (!image.ok || where.width <= 0 || image.bit_depth != 8 || image.channels < 3)
            return shot;
        long black = 0, dark_pixels = 0, all = 0;
        for (int y = where.y; y < where.y + where.height && y < image.height; ++y) {
            for (int x = where.x; x < where.x + where.width && x < image.width; ++x) {
                const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) *
                                                 static_cast<size_t>(image.channels)];
                bool dark = true, darker = true;
                for (int c = 0; c < image.channels && c < 3; ++c) {
                    dark = dark && p[c] == 0;
                    darker = darker && p[c] < 128;
                }
                black += dark;
                dark_pixels += darker;
                ++all;
            }
        }
        shot.taken = all > 0;
        shot.black = all > 0 ? static_cast<double>(black) / static_cast<double>(all) : 0;
        shot.dark = all > 0 ? static_cast<double>(dark_pixels) / static_cast<double>(all) : 0;
        return shot;
    }

  private:
    std::string display_;
};

bool have_tools() {
    return access("/usr/bin/Xvfb", X_OK) == 0 &&
           command_output(
               "command -v xdotool >/dev/null && command -v import >/dev/null && "
               "command -v xwininfo >/dev/null && echo yes") == "yes";
}

// A program that shows a white screen with a line of text until EXE.
const char* const waiting_program =
    "VUK:\n#FNCT MAIN\n#CLRS\n#TEXT .10 .28 \"Waiting for EXE\" .3\n#DRAW\n#PAUS\n#FEND\n";

TEST(WindowChain, TheWindowStaysWithItsScaleFromShellToProgramAndBack) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    if (!have_tools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    Xvfb server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    Desktop desktop(server.display);
    VukImage image;
    ASSERT_TRUE(image.put("GAME", waiting_program));
    Spawned shell = spawn_program(
        {"vukmenu"}, image.env({{"VUK_DISPLAY", "window"}, {"DISPLAY", server.display}}));

    const std::string window = desktop.wait_for("VUK - shell");
    ASSERT_FALSE(window.empty()) << "no shell window";
    // The shell draws its menu at scale 3.
    Geometry scaled = desktop.scale_3(window);
    ASSERT_EQ(scaled.width, 3 * 128);
    ASSERT_EQ(scaled.height, 3 * 64);
    std::string folder = image.dir.path;

    // Each switch: the same window all the time, never black, and its title
    // names the program that runs now.
    auto watch_switch = [&](const std::string& next_title, const char* what) {
        SCOPED_TRACE(what);
        desktop.press(window, "Return", 150);
        // Shots until five after the title changed (a loaded machine may
        // take many shots to switch).
        int after = -1;
        for (int i = 0; i < 400 && (after < 0 || i < after + 5); ++i) {
            Shot shot = desktop.shot(scaled, folder + "/shot.png");
            std::string title = desktop.title(window);
            ASSERT_FALSE(title.empty()) << "the window went away, shot " << i;
            ASSERT_TRUE(shot.taken);
            EXPECT_LT(shot.black, 0.9) << "a black frame in shot " << i;
            if (after < 0 && title == next_title) after = i;
        }
        EXPECT_GE(after, 0) << "the title never became " << next_title;
        EXPECT_EQ(desktop.geometry(window), scaled);
    };
    watch_switch("VUK - GAME", "the shell starts the program");
    watch_switch("VUK - shell", "the program ends and the shell comes back");

    desktop.press(window, "Escape", 150);
    RunResult result = finish_program(shell, 20000);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(image.has("~GAME")) << "the program ran";
}

// Each run adds 1 to save slot 0, puts its version in slot 1, shows it and
// waits for EXE.
std::string watched_version(int version) {
    std::string v = std::to_string(version);
    return "#FNCT MAIN\n#READ .0 %N\n%N=%N+.1\n#WRTE .0 %N\n#WRTE .1 ." + v +
           "\n#CLRS\n#TEXT .10 .28 \"Version " + v + "\" .3\n#DRAW\n#PAUS\n#FEND\n";
}

// `vuk run --watch` of a file holding `text`, in a window on an X server
// of its own.
struct Watched {
    explicit Watched(const std::string& text)
        : desktop(server.display),
          file(image.dir.file("game.vuk")),
          written((write_file(file, text), true)),
          watch({"vuk", "run", "--watch", file},
                image.env({{"VUK_DISPLAY", "window"}, {"DISPLAY", server.display}})) {}
    Xvfb server;
    Desktop desktop;
    VukImage image;
    std::string file;
    bool written;
    Background watch;
};

TEST(WindowChain, AWatchedFileRunsAgainOnEverySaveInTheSameWindow) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    if (!have_tools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    Watched w(watched_version(1));
    ASSERT_FALSE(w.server.display.empty()) << "Xvfb did not start";
    Desktop& desktop = w.desktop;
    VukImage& image = w.image;
    const std::string& file = w.file;
    Background& watch = w.watch;

    const std::string window = desktop.wait_for("VUK - GAME");
    ASSERT_FALSE(window.empty()) << "no window";
    Geometry scaled = desktop.scale_3(window);
    ASSERT_EQ(scaled.width, 3 * 128);
    ASSERT_EQ(scaled.height, 3 * 64);
    std::string folder = image.dir.path;

    // Each save: the same window all the time (the only one of its title),
    // never black, in its place and at its scale.
    size_t seen = 0;
    auto save = [&](int version, bool by_rename, const char* what) {
        SCOPED_TRACE(what);
        if (by_rename) {
            write_file(file + ".new", watched_version(version));
            ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
        } else {
            write_file(file, watched_version(version));
        }
        const std::string again = "saved: running GAME again\n";
        for (int i = 0; i < 15; ++i) {
            Shot shot = desktop.shot(scaled, folder + "/shot.png");
            ASSERT_TRUE(shot.taken);
            EXPECT_LT(shot.black, 0.9) << "a black frame in shot " << i;
            EXPECT_EQ(desktop.find("VUK - GAME"), window) << "shot " << i;
        }
        ASSERT_TRUE(watch.wait_for_err(again, 20000, seen)) << watch.err;
        seen = watch.err.find(again, seen) + again.size();
        EXPECT_EQ(desktop.run("xwininfo -id " + window + " | grep -c 'Map State: IsViewable'"),
                  "1");
        EXPECT_EQ(desktop.geometry(window), scaled);
    };
    save(2, true, "a new file renamed over the old one");
    save(3, false, "the file written in place");
    usleep(500000);
    EXPECT_EQ(desktop.find("VUK - GAME"), window);
    EXPECT_EQ(desktop.geometry(window), scaled);

    EXPECT_EQ(watch.stop(SIGINT), 0) << watch.err;
    std::string slots = image.get("~GAME");
    ASSERT_GE(slots.size(), 6u);
    EXPECT_EQ(slots[2], 3) << "three runs, the slots carried over";
    EXPECT_EQ(slots[5], 3) << "the last text ran last";
    EXPECT_FALSE(image.has("~VUKTMP~"));
}

// Ctrl+C ends a watched run; the window keeps its last picture and says
// at the bottom, in the console font, that the next save of the file is
// waited for (not a plain white window).
TEST(WindowChain, BetweenTwoWatchedRunsTheLastPictureStaysWithTheWaitingLine) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    if (!have_tools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    Watched w(watched_version(1));
    ASSERT_FALSE(w.server.display.empty()) << "Xvfb did not start";
    Desktop& desktop = w.desktop;
    Background& watch = w.watch;
    const std::string window = desktop.wait_for("VUK - GAME");
    ASSERT_FALSE(window.empty()) << "no window";
    Geometry scaled = desktop.scale_3(window);
    ASSERT_EQ(scaled.width, 3 * 128);
    // "Version 1" in rows 28..35, the waiting line in rows 47..63.
    Geometry picture = scaled, caption = scaled;
    picture.y += 3 * 20;
    picture.height = 3 * 20;
    caption.y += 3 * 47;
    caption.height = 3 * 17;
    std::string shot_file = w.image.dir.file("shot.png");
    auto dark_in = [&](const Geometry& where) {
        Shot shot = desktop.shot(where, shot_file);
        return shot.taken ? shot.dark : -1;
    };
    for (int i = 0; i < 100 && dark_in(picture) < 0.01; ++i) usleep(100000);
    ASSERT_GT(dark_in(picture), 0.01) << "the program's picture";
    EXPECT_LT(dark_in(caption), 0.001) << "nothing at the bottom while the program runs";

    desktop.run("xdotool windowfocus --sync " + window + " key ctrl+c");
    ASSERT_TRUE(watch.wait_for_err("GAME ended; the next save")) << watch.err;
    double below = 0;
    for (int i = 0; i < 100 && below < 0.03; ++i) {
        if (i > 0) usleep(100000);
        below = dark_in(caption);
    }
    EXPECT_GT(below, 0.03) << "the waiting line";
    EXPECT_GT(dark_in(picture), 0.01) << "the last picture stays";
    usleep(500000);
    EXPECT_GT(dark_in(picture), 0.01) << "and stays";
    EXPECT_GT(dark_in(caption), 0.03);
    EXPECT_EQ(desktop.find("VUK - GAME"), window);

    // The next save takes the line away with the run it starts.
    write_file(w.file, watched_version(2));
    ASSERT_TRUE(watch.wait_for_err("saved: running GAME again")) << watch.err;
    double left = 1;
    for (int i = 0; i < 100 && left > 0.001; ++i) {
        if (i > 0) usleep(100000);
        left = dark_in(caption);
    }
    EXPECT_LT(left, 0.001) << "the waiting line left over a new run";
    EXPECT_EQ(watch.stop(SIGINT), 0) << watch.err;
}

// The console of a watched run starts empty, as a fresh vukrun's does: the
// error report of the run before is not seen again when the next one ends.
TEST(WindowChain, AWatchedRunStartsOnAnEmptyConsole) {
    if (!have_window) GTEST_SKIP() << "built without SDL2";
    if (!have_tools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    Watched w("#FNCT MAIN\n%A=5\n#FEND\n");
    ASSERT_FALSE(w.server.display.empty()) << "Xvfb did not start";
    Desktop& desktop = w.desktop;
    VukImage& image = w.image;
    const std::string& file = w.file;
    Background& watch = w.watch;
    const std::string window = desktop.wait_for("VUK - GAME");
    ASSERT_FALSE(window.empty()) << "no window";
    Geometry scaled = desktop.scale_3(window);
    ASSERT_EQ(scaled.width, 3 * 128);
    std::string shot_file = image.dir.file("shot.png");
    // Shots until the window's share of black passes `limit` upwards (or
    // downwards), for as long as a loaded machine may need; the last share.
    auto black_until = [&](double limit, bool above) {
        double black = above ? 0 : 1;
        for (int i = 0; i < 100 && (above ? black <= limit : black >= limit); ++i) {
            if (i > 0) usleep(100000);
            Shot shot = desktop.shot(scaled, shot_file);
            if (shot.taken) black = shot.black;
        }
        return black;
    };
    // The report in black on the white console.
    ASSERT_TRUE(watch.wait_for_err("hint: a number begins with a point")) << watch.err;
    EXPECT_GT(black_until(0.03, true), 0.03) << "the error report is shown";

    // Mended, the program ends at once and the window shows its empty
    // console, the watch's two lines at the bottom (rows 6 and 7).
    write_file(file, "#FNCT MAIN\n%A=.5\n#FEND\n");
    ASSERT_TRUE(watch.wait_for_err("GAME ended; the next save")) << watch.err;
    scaled.height = 3 * 47;
    EXPECT_LT(black_until(0.001, false), 0.001) << "the last run's report is seen again";
    EXPECT_EQ(watch.stop(SIGINT), 0) << watch.err;
}

}  // namespace
