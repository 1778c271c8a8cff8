// A sprite painted in the editor, got out of its zone with the vuk tool,
// pasted into a DATA section and drawn by a VUK program with DBMP: the
// program shows the painted values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/spredit/editor_run.h"
#include "tools/png_file.h"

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

// The same sprite seen again as a picture: bitm-to-png of the editor's zone
// shows every painted value, the mask with alpha 0.
TEST(SpriteRoundTrip, SavedSpriteAsAPicture) {
    // Lightness (alpha 255) of white, -, light grey, dark grey, black.
    constexpr int lightness[5] = {255, -1, 128, 64, 0};
    const std::vector<Cell> cells = {{0, 0, 0}, {1, 0, 2},   {2, 0, 3},
                                     {3, 0, 4}, {15, 15, 3}, {9, 4, 0}};
    VukImage image;
    EditorScript script;
    script.open(16);
    for (const Cell& cell : cells) script.paint(cell.x, cell.y, cell.value);
    EditorRun edit = run_editor(image, script.save(2).quit().text);
    ASSERT_EQ(edit.result.status, 0) << edit.result.err;
    std::string png = image.dir.file("sprite.png"), error;
    RunResult to =
        run_program({"vuk", "bitm-to-png", "AVUKSPR2", png, "--scale", "3"}, image.env());
    ASSERT_EQ(to.status, 0) << to.err;
    RgbaPicture picture;
    ASSERT_TRUE(png_read_rgba(png, &picture, &error)) << error;
    ASSERT_EQ(picture.width, 48);
    ASSERT_EQ(picture.height, 48);
    uint8_t values[16][16];
    for (auto& column : values) {
        for (uint8_t& v : column) v = 1;
    }
    for (const Cell& cell : cells) values[cell.x][cell.y] = cell.value;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            uint8_t value = values[x / 3][y / 3];
            const uint8_t* at = &picture.rgba[(size_t(y) * 48 + size_t(x)) * 4];
            if (value == 1) {
                ASSERT_EQ(at[3], 0);
            } else {
                ASSERT_EQ(at[3], 255);
                ASSERT_EQ(at[0], lightness[value]);
            }
        }
    }
}

}  // namespace
