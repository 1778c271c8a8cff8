/*
 * Checks how three bit planes become a frame of five grey levels, and how that frame leaves the
 * program as text, as PNG and as numbered entries in a log. The pixel tests build planes with a
 * known pattern, convert them with frame_from_planes and compare the output with the same formula.
 * The rest cover failing paths, a FIFO without a working reader, and appending through one open
 * descriptor.
 */
#include "host/capture/capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tests/host/png_read.h"
#include "tests/support/run.h"

namespace {

// Planes holding pixel (x, y) at level (x + 2 y) % 5, with the bit choices
// of the colour table.
void level_planes(uint8_t planes[plane_count][plane_bytes]) {
    // One row per level, one column per plane: pixel (1, 1) has level 3, so its bit is set in
    // planes 0 and 1 and stays clear in plane 2.
    static const uint8_t bits[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    // The loop below only ORs bits in, and callers pass uninitialised arrays.
    std::memset(planes, 0, plane_count * plane_bytes);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            int level = (x + 2 * y) % 5;
            for (int p = 0; p < plane_count; ++p) {
                if (bits[level][p] != 0) planes[p][plane_index(x, y)] |= plane_bit(x);
            }
        }
    }
}

TEST(Capture, LevelsAndTextLayout) {
    uint8_t planes[plane_count][plane_bytes];
    level_planes(planes);
    ScreenFrame frame;
    frame_from_planes(planes, &frame);
    std::string text = frame_text(frame);
    // 128 digits and a line end for each of 64 rows; the indexing below relies on this size.
    ASSERT_EQ(text.size(), 64u * 129u);
    for (int y = 0; y < screen_height; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(text[static_cast<size_t>(y) * 129 + 128], '\n');
        // A step of 9 moves one bit further within a byte each time, so all eight bit positions
        // are sampled.
        for (int x = 0; x < screen_width; x += 9) {
            EXPECT_EQ(text[static_cast<size_t>(y) * 129 + static_cast<size_t>(x)],
                      '0' + (x + 2 * y) % 5);
        }
    }
    // Row 0 is the top of the screen: plane byte 1023 holds its left pixels.
    std::memset(planes, 0, sizeof planes);
    // Plane 1 alone, a combination level_planes never produces, must read as level 2.
    planes[1][1023] = 0x80;
    frame_from_planes(planes, &frame);
    EXPECT_EQ(frame_text(frame).substr(0, 3), "200");
}

TEST(Capture, PngReadsBackGreyLevels) {
    uint8_t planes[plane_count][plane_bytes];
    level_planes(planes);
    ScreenFrame frame;
    frame_from_planes(planes, &frame);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(frame_write_png(dir.file("s.png"), frame, &error)) << error;
    PngImage image = png_read_file(dir.file("s.png"));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 64);
    EXPECT_EQ(image.bit_depth, 8);
    EXPECT_EQ(image.color_type, PNG_COLOR_TYPE_GRAY);
    const uint8_t grey[5] = {255, 191, 127, 63, 0};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(image.pixels[static_cast<size_t>(y * 128 + x)], grey[(x + 2 * y) % 5])
                << x << "," << y;
        }
    }
}

TEST(Capture, WriteFailuresNameTheFile) {
    ScreenFrame frame;
    std::string error;
    EXPECT_FALSE(frame_write_text("/nonexistent/dir/s.txt", frame, &error));
    // rfind from position 0 tests the prefix only; the reason after it is left open.
    EXPECT_EQ(error.rfind("/nonexistent/dir/s.txt: ", 0), 0u) << error;
    EXPECT_FALSE(frame_write_png("/nonexistent/dir/s.png", frame, &error));
    EXPECT_EQ(error.rfind("/nonexistent/dir/s.png: ", 0), 0u) << error;
}

// A FIFO nobody reads is refused at once; one whose reader has stopped
// reading holds a write only until the caller gives up.
TEST(Capture, AFifoNeverBlocksForGood) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ScreenFrame frame;
    std::string error;
    EXPECT_FALSE(frame_write_text(fifo, frame, &error));
    EXPECT_EQ(error, fifo + ": no program reads this FIFO");
    EXPECT_FALSE(frame_write_png(fifo, frame, &error));
    EXPECT_EQ(error, fifo + ": no program reads this FIFO");
    EXPECT_LT(capture_open(fifo, true, &error), 0);

    // O_NONBLOCK lets this open return before a writer exists; a blocking one would wait forever,
    // since the writer is opened afterwards on the same thread.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int out = capture_open(fifo, true, &error);
    ASSERT_GE(out, 0) << error;
    static int asked = 0;
    // The initialiser runs only once per process; on a repeated run the count would start at 3 and
    // never equal 3 again.
    asked = 0;
    // 64 KiB fills the pipe; the caller gives up on its third look.
    std::string lots(1 << 20, 'x');
    EXPECT_FALSE(capture_write(
        out, fifo, lots, [] { return ++asked == 3; }, &error));
    EXPECT_EQ(error, fifo + ": interrupted");
    EXPECT_EQ(asked, 3);
    close(out);
    close(reader);
}

TEST(Capture, FrameLogEntry) {
    TempDir dir;
    std::string error;
    int out = capture_open(dir.file("frames"), true, &error);
    ASSERT_GE(out, 0) << error;
    ScreenFrame frame;
    // The bottom right pixel, so its digit is the last before the entry's final line end.
    frame.level[63][127] = 4;
    ASSERT_TRUE(frame_append(out, dir.file("frames"), 1, frame, &error)) << error;
    ASSERT_TRUE(frame_append(out, dir.file("frames"), 2, frame, &error)) << error;
    close(out);
    std::string text = read_file(dir.file("frames"));
    std::string one = "frame 1\n" + frame_text(frame);
    EXPECT_EQ(text, one + "frame 2\n" + frame_text(frame));
    EXPECT_EQ(one.substr(one.size() - 3), "04\n");
}

}  // namespace
