// VUK_GIF recordings run headless (virtual time, so the delays are exact),
// VUK_PALETTE, and the refusals of both settings.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/gif_read.h"
#include "tests/support/run.h"

namespace {

#ifdef VUK_HAVE_GIF
// A constant rather than an #ifdef around the tests: they compile in both builds, and the
// recording tests skip themselves at run time.
constexpr bool have_gif = true;
#else
constexpr bool have_gif = false;
#endif

// Gives a level from 0 to 4 that steps every 8 pixels across and every row down. For n = 1, x =
// 16, y = 3: 16 / 8 + 3 + 1 = 6, and 6 % 5 = 1. Patterns 1 to 4 differ from each other at every
// pixel, so a mixed-up frame cannot match. The probe has to draw by the same rule.
int pattern_level(int n, int x, int y) {
    return (x / 8 + y + n) % 5;
}

// The probe's test pattern `n` at `scale` in `frame`, in these colours.
void expect_pattern(const GifFrameRead& frame, int n, int scale, const uint32_t colours[5]) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The sizes come first
    // because rgb() finds its pixel through the width.
    ASSERT_EQ(frame.width, 128 * scale);
    ASSERT_EQ(frame.height, 64 * scale);
    for (int y = 0; y < 64; y += 3) {
        for (int x = 0; x < 128; x += 5) {
            // Samples the last pixel of each scaled block, where a wrong scale or offset shows: x
            // = 5 at scale 4 covers 20 to 23, and 5 * 4 + 4 - 1 = 23.
            ASSERT_EQ(frame.rgb(x * scale + scale - 1, y * scale + scale - 1),
                      colours[pattern_level(n, x, y)])
                << "pattern " << n << " at " << x << "," << y;
        }
    }
}

// Indexed by level: 0 is white and 4 is black.
const uint32_t grey_colours[5] = {0xFFFFFF, 0xBFBFBF, 0x7F7F7F, 0x3F3F3F, 0x000000};

TEST(GifRecording, OneImagePerFrameWithTheTimeBetween) {
    if (!have_gif) GTEST_SKIP() << "built without giflib";
    TempDir dir;
    std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")},
                                              {"VUK_GIF", dir.file("run.gif")},
                                              {"VUK_FRAMES", dir.file("frames.txt")}};
    RunResult result =
        run_program({"host_probe", "grey", "draw", "1", "wait", "100", "draw", "2", "wait", "250",
                     "ungrey", "draw", "4", "grey", "draw", "3", "wait", "30"},
                    env);
    ASSERT_EQ(result.status, 0) << result.err;
    GifRead gif = gif_read_file(dir.file("run.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    // Frames shown outside grey mode are not frames, as in VUK_FRAMES.
    ASSERT_EQ(gif.frames.size(), 3u);
    std::string frames = read_file(dir.file("frames.txt"));
    EXPECT_NE(frames.find("frame 3\n"), std::string::npos);
    EXPECT_EQ(frames.find("frame 4\n"), std::string::npos);
    EXPECT_EQ(gif.width, 512);  // scale 4 without a window
    const int patterns[3] = {1, 2, 3};
    // Hundredths of a second, from the waits of 100, 250 and 30 ms that follow the three grey
    // frames.
    const int delays[3] = {10, 25, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expect_pattern(gif.frames[static_cast<size_t>(i)], patterns[i], 4, grey_colours);
        EXPECT_EQ(gif.frames[static_cast<size_t>(i)].delay_cs, delays[i]);
    }
}

TEST(GifRecording, StartedProgramCarriesOnAndPaletteIsKept) {
    if (!have_gif) GTEST_SKIP() << "built without giflib";
    TempDir dir;
    // The recording must replace whatever the path held, even a file that is no GIF.
    write_file(dir.file("run.gif"), "an older file that is not a recording");
    std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")},
                                              {"VUK_GIF", dir.file("run.gif")},
                                              {"VUK_PALETTE", "lcd"},
                                              {"VUK_DRIVE_X", std::string(VUK_BIN_DIR)}};
    RunResult result = run_program({"host_probe", "grey", "draw", "1", "wait", "100", "exec",
                                    "X:\\HOST_PROBE.EXE", "grey", "draw", "2", "wait", "100"},
                                   env);
    ASSERT_EQ(result.status, 0) << result.err;
    GifRead gif = gif_read_file(dir.file("run.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    const uint32_t lcd[5] = {0xC4CFA1, 0x9AA57F, 0x707A5C, 0x46503A, 0x1C2618};
    // The first frame comes from the program that calls exec and the second from the one it
    // starts, so both the file and the palette have to survive the start.
    expect_pattern(gif.frames[0], 1, 4, lcd);
    expect_pattern(gif.frames[1], 2, 4, lcd);
    EXPECT_EQ(gif.frames[0].delay_cs, 10);

    // A program run on its own starts the file afresh.
    result = run_program({"host_probe", "grey", "draw", "3"}, env);
    ASSERT_EQ(result.status, 0) << result.err;
    gif = gif_read_file(dir.file("run.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    // The same path held two frames a moment ago; a count of one shows that nothing was carried
    // over.
    EXPECT_EQ(gif.frames.size(), 1u);
}

// This test also runs without giflib, where setting VUK_GIF is itself refused and have_gif picks
// the other message.
TEST(HostSettings, BadPaletteOrGifIsRefused) {
    TempDir dir;
    struct Case {
        const char* variable;
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"VUK_PALETTE", "green", "vuk: VUK_PALETTE: unknown palette 'green' (grey or lcd)\n"},
        {"VUK_PALETTE", "LCD", "vuk: VUK_PALETTE: unknown palette 'LCD' (grey or lcd)\n"},
        {"VUK_GIF", dir.file("no/such/folder.gif"),
         have_gif ? "vuk: " + dir.file("no/such/folder.gif") + ": No such file or directory\n"
                  : "vuk: VUK_GIF: this build cannot record GIFs (it was built without giflib)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RunResult result = run_program({"host_probe", "console", "ran"},
                                       {{"VUK_RAM", dir.file("ram.img")}, {c.variable, c.value}});
        EXPECT_EQ(result.status, 2);
        // The probe would have printed "ran", so empty output shows that the refusal came before
        // its first command.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
    }
    // A refused run must not create the RAM image either.
    EXPECT_FALSE(file_exists(dir.file("ram.img")));
}

}  // namespace
