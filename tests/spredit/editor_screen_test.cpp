// The sprite editor's screens, run headless with key scripts and compared
// pixel by pixel with the layout: the menu, the grid and its outlines, the
// preview, the legend, zooming and the save box.
#include <gtest/gtest.h>

#include <string>

#include "tests/spredit/editor_run.h"

namespace {

// The legend and the preview as they should stand right of the grid.
Frame right_side(const GridModel& model) {
    Drawing drawing;
    drawing.rect(65, 26, 69, 30, 1).text(71, 26, "F5 - mask");
    drawing.rect(65, 32, 69, 36, 0).text(71, 32, "F1 - white");
    drawing.rect(65, 38, 69, 42, 2).text(71, 38, "F2 - l gray");
    drawing.rect(65, 44, 69, 48, 3).text(71, 44, "F3 - d gray");
    drawing.rect(65, 50, 69, 54, 4).text(71, 50, "F4 - black");
    drawing.text(65, 56, "+/- zoom in/out");
    for (int x = 0; x < model.size; ++x) {
        for (int y = 0; y < model.size; ++y) {
            uint8_t value = model.values[x][y];
            drawing.rect(70 + x, 5 + y, 70 + x, 5 + y, value == 1 ? 0 : value);
        }
    }
    return drawing.frame();
}

void expect_editor_frame(const Frame& frame, const GridModel& model) {
    EXPECT_EQ(grid_difference(frame, model), "");
    EXPECT_EQ(region_difference(frame, right_side(model), 65, 0, 127, 63), "");
}

TEST(EditorScreen, MenuShowsItsTextsAndAGreyContactLine) {
    VukImage image;
    EditorRun run = run_editor(image, EditorScript{}.tap("F3").text);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_EQ(run.frames.size(), 1u);
    Frame menu = Drawing()
                     .text(1, 1, "Sprites Editor v 0.8")
                     .text(1, 11, "F1- Sprite 8x8")
                     .text(1, 21, "F2- Sprite 16x16")
                     .text(1, 31, "F3- EXIT")
                     .frame();
    EXPECT_EQ(region_difference(run.frames[0], menu, 0, 0, 127, 56), "");
    int grey = 0;
    for (int y = 57; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            int level = run.frames[0].level(x, y);
            EXPECT_TRUE(level == 0 || level == 2) << x << "," << y;
            grey += level == 2;
        }
    }
    EXPECT_GT(grey, 0);
}

// Opening shows the transparent sprite (light grey cells, white preview)
// and the legend; the first pass adds the cursor at (0, 0). Nothing waits
// for a key: ESC is seen in that first pass.
TEST(EditorScreen, OpensFullyTransparentWithLegendAndCursor) {
    struct Case {
        int size;
        int cell;
    };
    for (Case c : {Case{8, 4}, Case{16, 3}}) {
        SCOPED_TRACE(c.size);
        VukImage image;
        EditorRun run = run_editor(image, EditorScript{}.open(c.size).quit().text);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        // menu, opened editor, end of the first pass, menu again
        ASSERT_EQ(run.frames.size(), 4u);
        GridModel model(c.size, c.cell);
        expect_editor_frame(run.frames[1], model);
        model.cursor_x = model.cursor_y = 0;
        expect_editor_frame(run.frames[2], model);
    }
}

// Every value in the grid's colour and the preview's: mask is light grey in
// the grid and white in the preview. The fill key paints every cell.
TEST(EditorScreen, PaintedValuesInGridAndPreview) {
    VukImage image;
    EditorScript script;
    script.open(8).fill(4).paint(0, 0, 0).paint(1, 0, 2).paint(2, 0, 3).paint(4, 0, 1);
    script.paint(7, 7, 1).quit();
    EditorRun run = run_editor(image, script.text);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_GE(run.frames.size(), 3u);
    GridModel model(8, 4, 4);
    model.values[0][0] = 0;
    model.values[1][0] = 2;
    model.values[2][0] = 3;
    model.values[4][0] = 1;
    model.values[7][7] = 1;
    model.cursor_x = model.cursor_y = 7;
    expect_editor_frame(run.frames[run.frames.size() - 2], model);
}

// With a 16 x 16 sprite at cell size 4 the grid reaches y 64: the bottom
// row's outlines (and the cursor there) are not drawn, its insides are.
// Closing the save box leaves the grid's right edge (x 64) white from y 0 to
// 20, with the cells and the preview drawn again.
TEST(EditorScreen, SixteenAtCellSizeFourAndTheSaveBox) {
    VukImage image;
    EditorScript painted;
    painted.open(16).tap("2,3").paint(3, 15, 4).paint(15, 15, 0);
    GridModel model(16, 4);
    model.values[3][15] = 4;
    model.values[15][15] = 0;
    model.cursor_x = model.cursor_y = 15;

    EditorRun run = run_editor(image, EditorScript(painted).quit().text);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_GE(run.frames.size(), 3u);
    expect_editor_frame(run.frames[run.frames.size() - 2], model);

    // Then the open save box, the box saying where the sprite went, and one
    // more pass after it has closed.
    EditorRun saved = run_editor(image, EditorScript(painted).save(2).idle().quit().text);
    ASSERT_EQ(saved.result.status, 0) << saved.result.err;
    ASSERT_GE(saved.frames.size(), 5u);
    Frame box = Drawing()
                    .rect(64, 0, 127, 20, 1)
                    .text(70, 3, "Save to file:")
                    .text(70, 10, "F1 - F6 ?")
                    .frame();
    Frame done = Drawing().rect(64, 0, 127, 20, 1).text(70, 3, "Saved to F2").frame();
    EXPECT_EQ(region_difference(saved.frames[saved.frames.size() - 4], box, 64, 0, 127, 20), "");
    EXPECT_EQ(region_difference(saved.frames[saved.frames.size() - 3], done, 64, 0, 127, 20), "");
    model.save_box_cleared = true;
    expect_editor_frame(saved.frames[saved.frames.size() - 2], model);
}

// Zooming stays within cell sizes 2 to 4; a zoom key at its limit neither
// changes the size nor redraws (no extra frame). A redraw shows the grid and
// legend without the cursor, the pass that follows shows the cursor again.
TEST(EditorScreen, ZoomStopsAtBothLimits) {
    VukImage image;
    EditorScript script;
    script.open(8).tap("2,3").tap("2,2", 3).tap("2,3", 3).quit();
    EditorRun run = run_editor(image, script.text);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // pass 1: in at 4, nothing; passes 2, 3: out to 3, 2; pass 4: out at 2,
    // nothing, then in to 3 (the next step's key is tested later in the same
    // pass); pass 5: in to 4; pass 6: in at 4, nothing, ESC.
    struct Expect {
        int cell;
        bool cursor;
    };
    const Expect frames[] = {{4, false}, {4, true}, {3, false}, {3, true}, {2, false}, {2, true},
                             {3, false}, {3, true}, {4, false}, {4, true}, {4, true}};
    constexpr size_t count = sizeof frames / sizeof frames[0];
    ASSERT_EQ(run.frames.size(), count + 2);  // and the menu before and after
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 2));
        GridModel model(8, frames[i].cell);
        if (frames[i].cursor) model.cursor_x = model.cursor_y = 0;
        expect_editor_frame(run.frames[i + 1], model);
    }
}

}  // namespace
