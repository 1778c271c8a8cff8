// A sprite editor session, recorded and played back: the replay saves the
// same sprite into the same zone, and its image equals the recorded run's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/spredit/editor_run.h"
#include "tests/support/run.h"
#include "tests/support/vuk_image.h"

TEST(EditorRecording, AReplaySavesTheSameSprite) {
    VukImage image;
    EditorScript script;
    script.open(16).fill(0).paint(8, 0, 4).paint(3, 11, 2).save(3).quit();
    std::string recording = image.dir.file("editor.vukrec");
    RunResult recorded = run_program({"vukspred"}, image.env({{"VUK_KEYS", image.keys(script.text)},
                                                              {"VUK_RECORD", recording},
                                                              {"VUK_RECORD_IMAGE", "1"}}));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(image.has("AVUKSPR3")) << "the session saved its sprite";
    std::string sprite = image.get("AVUKSPR3");
    std::string recorded_image = read_file(image.ram);

    // Played back on the image before the session: the same sprite comes out.
    VukImage fresh;
    std::string out = fresh.dir.file("replayed.img");
    RunResult replayed = run_program({"vuk", "replay", recording, "--image-out", out}, fresh.env());
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(read_file(out) == recorded_image) << "the replay's image differs";
    write_file(fresh.ram, read_file(out));
    ASSERT_TRUE(fresh.has("AVUKSPR3"));
    EXPECT_EQ(fresh.get("AVUKSPR3"), sprite);
}
