// A sprite painted in the editor, got out of its zone with the vuk tool,
// pasted into a DATA section and drawn by a VUK program with DBMP: the
// program shows the painted values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/spredit/editor_run.h"

namespace {

struct Cell {
    int x, y;
    uint8_t value;
};

// The shade a pixel of each editor value shows over a black and over a white
// background: white, mask (the background), light grey (level 2), dark grey
// (level 3), black.
constexpr int on_black[5] = {0, 4, 2, 3, 4};
constexpr int on_white[5] = {0, 0, 2, 3, 4};

TEST(SpriteRoundTrip, ExportedTextDrawnByAProgram) {
    struct Case {
        int size;
        std::vector<Cell> cells;  // painted; every other pixel is mask
    };
    const Case cases[] = {
        {8, {{0, 0, 0}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {7, 0, 0}, {6, 7, 2}, {7, 7, 4}}},
        {16, {{0, 0, 4}, {7, 0, 3}, {8, 0, 2}, {15, 0, 0}, {9, 15, 4}, {15, 15, 3}, {4, 9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        VukImage image;
        EditorScript script;
        script.open(c.size);
        for (const Cell& cell : c.cells) script.paint(cell.x, cell.y, cell.value);
        EditorRun edit = run_editor(image, script.save(5).quit().text);
        ASSERT_EQ(edit.result.status, 0) << edit.result.err;

        // As a user takes it out: CR line ends become LF; the zero bytes
        // after the text are not part of it.
        RunResult got = run_program({"vuk", "get", "AVUKSPR5"}, image.env());
        ASSERT_EQ(got.status, 0) << got.err;
        std::string bitmap = got.out.substr(0, got.out.find('\0'));
        ASSERT_EQ(bitmap.substr(0, 14), c.size == 8 ? "#BITM [NAME 8\n" : "#BITM [NAME 6\n");

        // The bitmap over black at (10, 10) and over white at (80, 10).
        std::string program = "VUK:\n#DATA\n" + bitmap +
                              "#DEND\n"
                              "#FNCT MAIN\n"
                              "#CLRS\n"
                              "#FRCT .0 .0 .63 .63 .3\n"
                              "#DBMP [NAME .10 .10\n"
                              "#DBMP [NAME .80 .10\n"
                              "#DRAW\n"
                              "#FEND\n";
        ASSERT_TRUE(image.put("SHOW", program));
        std::string screen = image.dir.file("screen.txt");
        RunResult run = run_program({"vukrun", "SHOW"}, image.env({{"VUK_SCREEN_TEXT", screen}}));
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::vector<Frame> frames = parse_frames("frame 1\n" + read_file(screen));
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0].rows.size(), 64u) << run.out;

        uint8_t values[16][16];
        for (auto& column : values) {
            for (uint8_t& v : column) v = 1;
        }
        for (const Cell& cell : c.cells) values[cell.x][cell.y] = cell.value;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
                EXPECT_EQ(frames[0].level(10 + x, 10 + y), on_black[values[x][y]]);
                EXPECT_EQ(frames[0].level(80 + x, 10 + y), on_white[values[x][y]]);
            }
        }
    }
}

}  // namespace
