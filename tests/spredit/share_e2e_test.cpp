// The sprite editor, shown in a terminal, while the vuk tool changes the
// image: the tool's changes go through while the editor waits for keys, a
// save made afterwards keeps them, and a change made after a save keeps
// the sprite.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
