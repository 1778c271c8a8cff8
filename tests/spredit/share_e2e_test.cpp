// The sprite editor, shown in a terminal, while the vuk tool changes the
// image: the tool's changes go through while the editor waits for keys, a
// save made afterwards keeps them, and a change made after a save keeps
// the sprite; a save on an image replaced meanwhile by one that cannot be
// used is not made, says so, and can be made once the image is mended.
#include <gtest/gtest.h>

#include <string>

#include <cstdio>

#include "tests/spredit/editor_run.h"
#include "tests/support/background.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

namespace {

// Counts the frames of a capture.
size_t frames_in(const std::string& path) {
    std::string text = read_file(path);
    size_t count = 0;
    for (size_t at = text.find("frame "); at != std::string::npos; at = text.find("frame ", at + 1))
        ++count;
    return count;
}

bool wait_frames(Background& editor, const std::string& path, size_t count) {
    long end = monotonic_ms() + 20000;
    while (frames_in(path) < count) {
        if (monotonic_ms() > end) return false;
        editor.drain(20);
    }
    return true;
}

bool wait_zone(Background& editor, const VukImage& image, const std::string& name) {
    long end = monotonic_ms() + 20000;
    while (!image.has(name)) {
        if (monotonic_ms() > end) return false;
        editor.drain(20);
    }
    return true;
}

bool put_without_waiting(const VukImage& image, const std::string& name, const std::string& text) {
    return run_program({"vuk", "put", "--no-wait", name, "-"}, image.env(), text).status == 0;
}

// F6, then the slot's key once the dialog polls (it waits half a second).
void save_into(Background& editor, const std::string& slot_key) {
    editor.type("\x1b[17~");
    editor.drain(800);
    editor.type(slot_key);
}

TEST(EditorSharing, SavesAndToolChangesInEitherOrderAreAllKept) {
    VukImage image;
    ASSERT_TRUE(image.put("OLD", "old"));
    std::string frames = image.dir.file("frames.txt");
    Background editor({"vukspred"}, image.env({{"VUK_DISPLAY", "term"}, {"VUK_FRAMES", frames}}),
                      true);
    ASSERT_TRUE(wait_frames(editor, frames, 1));

    // While the editor waits in its menu, and while it edits.
    EXPECT_TRUE(put_without_waiting(image, "FIRST", "first"));
    editor.type("\x1bOP");  // F1: an 8 x 8 sprite
    ASSERT_TRUE(wait_frames(editor, frames, 5));
    EXPECT_TRUE(put_without_waiting(image, "SECOND", "second"));

    // A save after the tool's changes: written at once, keeping them.
    save_into(editor, "\x1bOP");  // slot 1
    ASSERT_TRUE(wait_zone(editor, image, "AVUKSPR1"));
    EXPECT_EQ(image.get("FIRST"), "first");
    EXPECT_EQ(image.get("SECOND"), "second");
    EXPECT_EQ(image.get("AVUKSPR1").substr(0, 14), "#BITM [NAME 8\r");

    // A change after the save, then another save: all of it stays.
    EXPECT_TRUE(put_without_waiting(image, "THIRD", "third"));
    save_into(editor, "\x1bOQ");  // slot 2
    ASSERT_TRUE(wait_zone(editor, image, "AVUKSPR2"));

    // The slot key stays held for a moment: let it go before leaving, or
    // the menu would take it (F2) for a choice.
    editor.drain(400);
    editor.type("\x1b");  // back to the menu
    editor.drain(400);
    editor.type("\x1bOR");  // F3: exit
    EXPECT_EQ(editor.finish(), 0);
    for (const char* name : {"OLD", "FIRST", "SECOND", "THIRD", "AVUKSPR1", "AVUKSPR2"}) {
        EXPECT_TRUE(image.has(name)) << name;
    }
}

// Counts the times `part` appears in `text`.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Waits until a frame shows the save box's failure text.
bool wait_save_failure(Background& editor, const std::string& path, const char* failure) {
    Frame expected = Drawing().rect(64, 0, 127, 20, 1).text(70, 3, failure).frame();
    long end = monotonic_ms() + 20000;
    while (monotonic_ms() < end) {
        for (const Frame& frame : parse_frames(read_file(path))) {
            if (region_difference(frame, expected, 64, 0, 127, 20).empty()) return true;
        }
        editor.drain(20);
    }
    return false;
}

// Before, the editor wrote the sprite into its old store as if the save had
// worked, and nothing said so until the editor ended.
TEST(EditorSharing, ASaveOnAnImageThatCannotBeUsedIsNotMadeAndTheSpriteStays) {
    VukImage image;
    ASSERT_TRUE(image.put("OLD", "old"));
    VukImage damaged;
    ASSERT_TRUE(damaged.use_fixture("dir_in_zone"));
    const std::string damaged_bytes = read_file(damaged.ram);
    // The sprite the editor paints (8 x 8, every cell black) as a save of it
    // stores it.
    VukImage reference;
    EditorRun painted = run_editor(reference, EditorScript().open(8).fill(4).save(1).quit().text);
    ASSERT_EQ(painted.result.status, 0) << painted.result.err;
    const std::string black_8 = reference.get("AVUKSPR1");

    std::string frames = image.dir.file("frames.txt");
    Background editor({"vukspred"}, image.env({{"VUK_DISPLAY", "term"}, {"VUK_FRAMES", frames}}),
                      true);
    ASSERT_TRUE(wait_frames(editor, frames, 1));
    editor.type("\x1bOP");  // F1: an 8 x 8 sprite
    ASSERT_TRUE(wait_frames(editor, frames, 5));
    size_t before_fill = frames_in(frames);
    editor.type("y");  // every cell in the current value, black
    ASSERT_TRUE(wait_frames(editor, frames, before_fill + 2));

    // The image is replaced under the waiting editor by one that is refused.
    ASSERT_EQ(std::rename(damaged.ram.c_str(), image.ram.c_str()), 0);
    save_into(editor, "\x1bOP");  // slot 1
    ASSERT_TRUE(wait_save_failure(editor, frames, "Not saved!"));
    editor.drain(400);
    EXPECT_EQ(read_file(image.ram), damaged_bytes) << "the other program's image stays";
    EXPECT_TRUE(editor.running());

    // Mended by another program: the next save goes through, with the
    // sprite the editor kept and what the mending program stored.
    RunResult mended = run_program({"vuk", "init", "--force", "--no-wait"}, image.env());
    ASSERT_EQ(mended.status, 0) << mended.err;
    EXPECT_TRUE(put_without_waiting(image, "MENDED", "mended"));
    save_into(editor, "\x1bOQ");  // slot 2
    ASSERT_TRUE(wait_zone(editor, image, "AVUKSPR2"));
    EXPECT_EQ(image.get("AVUKSPR2"), black_8);
    EXPECT_EQ(image.get("MENDED"), "mended");
    EXPECT_FALSE(image.has("OLD")) << "the store is the mended one";

    editor.drain(400);
    editor.type("\x1b");
    editor.drain(400);
    editor.type("\x1bOR");  // F3: exit
    EXPECT_EQ(editor.finish(), 0) << editor.out;
    // One line says why, after the terminal is given back.
    size_t restored = editor.out.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos);
    EXPECT_EQ(count_of(editor.out, "not a RAM image"), 1) << editor.out;
    EXPECT_NE(
        editor.out.find("vuk: " + image.ram + ": not a RAM image: the zone directory", restored),
        std::string::npos)
        << editor.out;
    EXPECT_EQ(image.get("AVUKSPR2"), black_8);
    EXPECT_FALSE(image.has("AVUKSPR1")) << "the failed save made nothing";
}

}  // namespace
