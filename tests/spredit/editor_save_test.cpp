// Saving from the real sprite editor: the zones it leaves in the RAM image,
// read back byte for byte with the vuk tool.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/machine.h"
#include "tests/spredit/editor_run.h"
#include "tests/support/zone_fixture.h"

namespace {

std::string line(const std::string& digits) {
    return digits + "\r";
}
std::string zeros(int n) {
    return std::string(static_cast<size_t>(n), '0');
}

const std::string header_8 = "#BITM [NAME 8\r";
const std::string header_16 = "#BITM [NAME 6\r";

// Whole size and data length of a zone as `vuk ls` lists them ("size data"),
// and how many lines name it.
std::string listed_size(const VukImage& image, const std::string& name, int* lines = nullptr) {
    std::istringstream ls(image.ls());
    std::string row, found;
    int count = 0;
    while (std::getline(ls, row)) {
        std::istringstream words(row);
        std::string type, zone, size, data;
        words >> type >> zone >> size >> data;
        if (zone != name) continue;
        ++count;
        found = size + " " + data;
    }
    if (lines != nullptr) *lines = count;
    return found;
}

TEST(EditorSave, ZoneBytesForEachSprite) {
    struct Case {
        const char* what;
        EditorScript script;
        const char* zone;
        std::string data;
        const char* size;  // whole size and data length as vuk ls shows them
    };
    EditorScript top_row;
    top_row.open(8).fill(0);
    for (int x = 0; x < 8; ++x) top_row.paint(x, 0, 4);
    const std::string g16_col8 = line("0080" + zeros(60));
    const std::string g16_col7 = line("0100" + zeros(60));
    Case cases[] = {
        {"transparent 8 x 8", EditorScript().open(8).save(1), "AVUKSPR1",
         header_8 + line(zeros(16)) + line(zeros(16)) + line("FFFFFFFFFFFFFFFF") +
             std::string(5, '\0'),
         "94 70"},
        {"black top row", top_row.save(2), "AVUKSPR2",
         header_8 + line("FF" + zeros(14)) + line("FF" + zeros(14)) + line(zeros(16)) +
             std::string(5, '\0'),
         "94 70"},
        {"16 x 16, black at column 8 of row 0",
         EditorScript().open(16).fill(0).paint(8, 0, 4).save(3), "AVUKSPR3",
         header_16 + g16_col8 + g16_col8 + line(zeros(64)), "233 209"},
        // F6 still held when the dialog polls: slot 6.
        {"16 x 16, black at column 7 of row 0",
         EditorScript().open(16).fill(0).paint(7, 0, 4).save(6), "AVUKSPR6",
         header_16 + g16_col7 + g16_col7 + line(zeros(64)), "233 209"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        VukImage image;
        EditorRun run = run_editor(image, c.script.quit().text);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(image.get(c.zone), c.data);
        EXPECT_EQ(listed_size(image, c.zone), c.size) << image.ls();
        // The box names the slot the sprite went to: shown once, after the
        // question and before the box closes.
        const std::string said = std::string("Saved to F") + c.zone[7];
        Frame done = Drawing().rect(64, 0, 127, 20, 1).text(70, 3, said.c_str()).frame();
        int shown = 0;
        for (const Frame& frame : run.frames) {
            if (region_difference(frame, done, 64, 0, 127, 20).empty()) ++shown;
        }
        EXPECT_EQ(shown, 1) << said;
    }
}

TEST(EditorSave, TwiceIntoTheSameSlotKeepsOneZoneWithTheNewerText) {
    VukImage image;
    EditorScript script;
    script.open(16).fill(0).paint(8, 0, 4).save(4).paint(8, 0, 0).paint(7, 0, 4).save(4).quit();
    EditorRun run = run_editor(image, script.text);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const std::string g = line("0100" + zeros(60));
    EXPECT_EQ(image.get("AVUKSPR4"), header_16 + g + g + line(zeros(64)));
    int lines = 0;
    EXPECT_EQ(listed_size(image, "AVUKSPR4", &lines), "233 209");
    EXPECT_EQ(lines, 1) << image.ls();
}

// A store with 200 bytes of room: an 8 x 8 save (94) fits; a 16 x 16 save
// (233) into the same slot does not, even counting the old zone, so the old
// sprite stays and the box says "No room!" before it closes.
TEST(EditorSave, NoRoomKeepsTheOldSpriteAndSaysSo) {
    VukImage image;
    constexpr uint32_t area = 0x10000;
    zone_fixture_format(area, area + 200);
    write_file(image.ram, std::string(reinterpret_cast<const char*>(machine_ram), ram_bytes));

    EditorRun first = run_editor(image, EditorScript().open(8).fill(0).save(1).quit().text);
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    const std::string white_8 =
        header_8 + line(zeros(16)) + line(zeros(16)) + line(zeros(16)) + std::string(5, '\0');
    ASSERT_EQ(image.get("AVUKSPR1"), white_8);

    EditorRun second =
        run_editor(image, EditorScript().open(16).fill(4).save(1).idle().quit().text);
    ASSERT_EQ(second.result.status, 0) << second.result.err;
    EXPECT_EQ(image.get("AVUKSPR1"), white_8);
    // ..., save box, "No room!", the pass after the box closed, menu.
    ASSERT_GE(second.frames.size(), 5u);
    size_t n = second.frames.size();
    Frame asking = Drawing()
                       .rect(64, 0, 127, 20, 1)
                       .text(70, 3, "Save to file:")
                       .text(70, 10, "F1 - F6 ?")
                       .frame();
    Frame no_room = Drawing().rect(64, 0, 127, 20, 1).text(70, 3, "No room!").frame();
    EXPECT_EQ(region_difference(second.frames[n - 4], asking, 64, 0, 127, 20), "");
    EXPECT_EQ(region_difference(second.frames[n - 3], no_room, 64, 0, 127, 20), "");
    GridModel model(16, 3, 4);
    model.cursor_x = model.cursor_y = 0;
    EXPECT_EQ(grid_difference(second.frames[n - 2], model), "");
}

// ESC in the save box leaves it without saving, and the editor goes on with
// the sprite as it was: six saved sprites stay as they were, and a save
// made after that holds the work of before the ESC.
TEST(EditorSave, EscapeInTheSaveBoxKeepsEverySlot) {
    VukImage image;
    EditorScript first;
    first.open(8).fill(0);
    for (int slot = 1; slot <= 6; ++slot) first.paint(slot, slot, 4).save(slot);
    ASSERT_EQ(run_editor(image, first.quit().text).result.status, 0);
    std::string before[7];
    for (int slot = 1; slot <= 6; ++slot) {
        before[slot] = image.get("AVUKSPR" + std::to_string(slot));
        ASSERT_NE(before[slot], "<missing>");
    }

    EditorScript cancel;
    // idle(): the ESC of quit() would else be let go of in the same box.
    cancel.open(8).fill(4).tap("F6").tap("ESC").paint(0, 0, 0).tap("F6").tap("ESC").idle();
    EditorRun run = run_editor(image, cancel.quit().text);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    for (int slot = 1; slot <= 6; ++slot) {
        EXPECT_EQ(image.get("AVUKSPR" + std::to_string(slot)), before[slot]) << slot;
    }
    // The box is gone and the grid shows the sprite with the cursor.
    GridModel model(8, 4, 4);
    model.values[0][0] = 0;
    model.cursor_x = model.cursor_y = 0;
    model.save_box_cleared = true;
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_EQ(grid_difference(run.frames[run.frames.size() - 2], model), "");

    EditorScript kept;
    kept.open(8).fill(4).tap("F6").tap("ESC").paint(3, 5, 0).save(2);
    ASSERT_EQ(run_editor(image, kept.quit().text).result.status, 0);
    // Black all over but the white pixel (3, 5): bit 0x10 of row 5.
    EXPECT_EQ(image.get("AVUKSPR2"), header_8 + line("FFFFFFFFFFEFFFFF") +
                                         line("FFFFFFFFFFEFFFFF") + line(zeros(16)) +
                                         std::string(5, '\0'));
}

}  // namespace
