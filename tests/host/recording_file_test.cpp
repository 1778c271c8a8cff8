// Recording files: what is written reads back the same, a file cut off or
// changed anywhere after its header is refused with its offset, and an hour
// of play stays small.
#include "host/record/recording_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/run.h"

namespace {

// Picks values that are easy to lose in a text header: an argument with a space in it, an argument
// that is a bare percent sign, and hashes that use all 64 bits. image_stored is left alone here,
// since it depends on whether the writer is handed an image.
RecordingHeader sample_header() {
    RecordingHeader header;
    header.program = "vukrun";
    header.arguments = {"GAME", "VUKMENU.EXE", "two words", "%"};
    header.image_hash = 0x0123456789abcdefull;
    header.text_zone = "GAME";
    header.text_hash = 0xfedcba9876543210ull;
    header.source = "GAME:1:my game.vuk";
    header.strict = true;
    header.front = "term";
    header.interp = "bytes";
    header.started = "2024-05-01T12:00:00";
    return header;
}

// Steps do not go down from one event to the next, and two pairs share a step (5 and
// 900000000004), so events with equal steps have to come back in the order they were added.
std::vector<RecordEvent> sample_events() {
    std::vector<RecordEvent> events;
    auto add = [&](uint64_t step, RecordKind kind, uint32_t value = 0, uint8_t row = 0,
                   uint8_t column = 0, std::vector<std::string> words = {}) {
        RecordEvent event;
        event.step = step;
        event.kind = kind;
        event.value = value;
        event.row = row;
        event.column = column;
        event.words = std::move(words);
        events.push_back(event);
    };
    add(0, RECORD_TIME, 43210);
    add(5, RECORD_KEY, 1, 10, 6);
    add(5, RECORD_TICK);
    // This step is far above 2^32 (4294967296), so a step or a gap between steps held in 32 bits
    // would come back wrong.
    add(900000000000ull, RECORD_KEY, 0, 10, 6);
    add(900000000001ull, RECORD_ANY_KEY, 1);
    add(900000000002ull, RECORD_CLAIM_FAIL);
    add(900000000003ull, RECORD_EXEC_FAIL, 0, 0, 0, {"VUKRUN.EXE", "GAME"});
    // The empty last word has to survive as a word: three entries must come back, not two.
    add(900000000004ull, RECORD_START, 0, 0, 0, {"vukrun", "GAME", ""});
    add(900000000004ull, RECORD_TIME_LIMIT);
    add(900000000005ull, RECORD_SIGNAL, 15);
    add(900000000006ull, RECORD_EXEC, 0, 0, 0, {"other"});
    return events;
}

// A whole file as the writer makes it.
std::string write_recording(const RecordingHeader& header, const std::vector<RecordEvent>& events,
                            const uint8_t* image, uint64_t end_step, int status) {
    // The directory lasts until the function returns, and the result string is built before that,
    // so callers get the bytes and not a path.
    TempDir dir;
    RecordWriter writer;
    std::string error;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_TRUE(record_writer_open(&writer, dir.file("r.vukrec"), header, image, &error)) << error;
    for (const RecordEvent& event : events) record_writer_add(&writer, event);
    EXPECT_TRUE(record_writer_close(&writer, end_step, status));
    return read_file(dir.file("r.vukrec"));
}

// A mostly zero image with 5000 scattered bytes, seven apart from 0x10000 up to 0x10000 + 4999 *
// 7. Setting the low bit keeps each of them nonzero even where i wraps to 0 in a byte. The very
// first and very last bytes are set too, so an image that loses either end does not compare equal.
std::vector<uint8_t> sample_image() {
    std::vector<uint8_t> image(ram_bytes, 0);
    for (uint32_t i = 0; i < 5000; ++i) image[0x10000 + i * 7] = static_cast<uint8_t>(i | 1);
    image[ram_bytes - 1] = 0xAA;
    image[0] = 1;
    return image;
}

// Runs the same header and events without and then with a stored image; without one, the image
// read back must be empty and image_stored false.
TEST(RecordingFile, WhatIsWrittenReadsBack) {
    std::vector<uint8_t> image = sample_image();
    for (bool with_image : {false, true}) {
        SCOPED_TRACE(with_image);
        std::string bytes =
            write_recording(sample_header(), sample_events(), with_image ? image.data() : nullptr,
                            900000000007ull, 143);
        Recording recording;
        std::string error;
        ASSERT_TRUE(recording_parse(bytes, "r", &recording, &error)) << error;
        const RecordingHeader& header = recording.header;
        RecordingHeader expected = sample_header();
        EXPECT_EQ(header.program, expected.program);
        EXPECT_EQ(header.arguments, expected.arguments);
        EXPECT_EQ(header.image_hash, expected.image_hash);
        EXPECT_EQ(header.text_zone, expected.text_zone);
        EXPECT_EQ(header.text_hash, expected.text_hash);
        EXPECT_EQ(header.source, expected.source);
        EXPECT_TRUE(header.strict);
        EXPECT_EQ(header.front, "term");
        EXPECT_EQ(header.interp, "bytes");
        EXPECT_EQ(header.image_stored, with_image);
        EXPECT_EQ(recording.image, with_image ? image : std::vector<uint8_t>());
        std::vector<RecordEvent> events = sample_events();
        // Closing the writer adds one event to those given: RECORD_END, which carries the end step
        // and has the exit status as its value. It is checked after the loop.
        ASSERT_EQ(recording.events.size(), events.size() + 1);
        for (size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(recording.events[i].step, events[i].step);
            EXPECT_EQ(recording.events[i].kind, events[i].kind);
            EXPECT_EQ(recording.events[i].value, events[i].value);
            EXPECT_EQ(recording.events[i].row, events[i].row);
            EXPECT_EQ(recording.events[i].column, events[i].column);
            EXPECT_EQ(recording.events[i].words, events[i].words);
        }
        EXPECT_EQ(recording.events.back().kind, RECORD_END);
        EXPECT_EQ(recording.events.back().step, 900000000007ull);
        EXPECT_EQ(recording.events.back().value, 143u);
    }
}

// Every cut and every changed byte after the header is refused, with the
// offset of the block it falls in or of the end.
TEST(RecordingFile, CutOrChangedFilesAreRefusedWithTheirOffset) {
    std::vector<uint8_t> image = sample_image();
    std::string bytes =
        write_recording(sample_header(), sample_events(), image.data(), 900000000007ull, 0);
    // The offset just past the six characters of "\nbody\n", which is where the header ends and
    // the blocks begin.
    size_t body = bytes.find("\nbody\n") + 6;
    Recording recording;
    std::string error;
    for (size_t length = 0; length < bytes.size(); ++length) {
        ASSERT_FALSE(recording_parse(bytes.substr(0, length), "r", &recording, &error)) << length;
        // A cut inside the header may be refused with various messages, so there only the refusal
        // is checked. From the body on, the message has to say truncated and give an offset.
        if (length >= body) {
            ASSERT_NE(error.find("r: truncated at offset "), std::string::npos);
        }
    }
    // Flips one bit in one byte at a time, starting from a fresh copy on each turn. Header bytes
    // are left out, because a changed header can still be a valid one.
    for (size_t at = body; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        ASSERT_FALSE(recording_parse(changed, "r", &recording, &error)) << at;
        ASSERT_TRUE(error.find("damaged at offset") != std::string::npos ||
                    error.find("truncated at offset") != std::string::npos)
            << error;
    }
    // One byte too many is refused as well, and the offset named is that of the first extra byte,
    // which equals the length of the good file.
    EXPECT_FALSE(recording_parse(bytes + "E", "r", &recording, &error));
    EXPECT_EQ(error, "r: damaged at offset " + std::to_string(bytes.size()) +
                         ": bytes after the end of the recording");
}

TEST(RecordingFile, HeaderFaultsNameTheirLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"PNG\n", "r: line 1: not a VUK recording"},
        {"VUKREC 2\nbody\n", "r: line 1: recording version 2; this vuk reads version 1"},
        {"VUKREC 1\nimage 0000000000000000\nbody\n", "r: line 3: the header names no program"},
        {"VUKREC 1\nprogram vukrun\nbody\n", "r: line 3: the header has no image hash"},
        {"VUKREC 1\nprogram vukrun\nimage 12\nbody\n",
         "r: line 3: the image hash is not 16 hex digits"},
        {"VUKREC 1\nprogram vuk%2\n", "r: line 2: a bad %XX in program"},
        {"VUKREC 1\nprogram vukrun\n", "r: truncated at offset 24: the header has no end"},
        {"VUKREC 1\nprogram vukrun\nimage 0000000000000000\nbody\n",
         "r: truncated at offset 52: the recording has no end (the run did not finish it)"},
    };
    for (const Case& c : cases) {
        Recording recording;
        std::string error;
        EXPECT_FALSE(recording_parse(c.text, "r", &recording, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// Events that read as something else are refused: a key outside the
// matrix, an unknown kind, a step past any run.
TEST(RecordingFile, EventsOutsideWhatARunCanSeeAreRefused) {
    std::string head = recording_header_text(sample_header());
    // A key's position is row * 8 + column, so 63 is row 7, column 7, and row 11 begins at 88.
    const std::string bodies[] = {
        std::string("\x01\x7F", 2),      // key position 63: row 7, column 7
        std::string("\x01\xB0\x01", 3),  // row 11
        std::string("\x0F", 1),          // kind 15
        std::string("\x04\x00", 2),      // signal 0
        // a step beyond any run: 2^60 - 1, then 2 more
        std::string("\xF0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x10\x10", 12),
        std::string("\x07\x00", 2),  // a start without words
        std::string("\x07\x01\x05"
                    "ab",
                    5),  // a word past its block
    };
    // Each body is followed by the same two closing bytes and wrapped by recording_block, so the
    // refusal comes from the event itself and not from a badly formed block.
    for (const std::string& body : bodies) {
        Recording recording;
        std::string error;
        EXPECT_FALSE(recording_parse(head + recording_block('E', body + std::string("\x0A\x00", 2)),
                                     "r", &recording, &error));
        // rfind with position 0 can match at the start alone, which makes this a prefix test.
        EXPECT_EQ(error.rfind("r: damaged at offset ", 0), 0u) << error;
    }
    // Here a good event comes before the bad key, so the offset expected lies inside the block, 10
    // bytes past the header, and not at the block's start.
    Recording recording;
    std::string error;
    EXPECT_FALSE(
        recording_parse(head + recording_block('E', std::string("\x10\x01\x7F\x0A\x00", 5)), "r",
                        &recording, &error));
    EXPECT_EQ(error, "r: damaged at offset " + std::to_string(head.size() + 10) +
                         ": a key outside the key matrix (an event)");
}

// An hour of play in the window: a tick every 1,100 steps of delay loops,
// a key change every two seconds, a few reads of the time.
TEST(RecordingFile, AnHourOfPlayIsWellUnderAMegabyte) {
    // 65520 ticks in 3600 seconds are 18.2 a second, so 36 ticks take about two seconds and the
    // hour holds 65520 / 36 = 1820 key changes.
    std::vector<RecordEvent> events;
    uint64_t step = 0;
    for (int tick = 0; tick < 65520; ++tick) {
        step += 1000 + static_cast<uint64_t>(tick % 200);
        RecordEvent event;
        event.step = step;
        event.kind = RECORD_TICK;
        events.push_back(event);
        if (tick % 36 == 0) {
            RecordEvent key;
            // Three steps after its tick and well before the next one, which is at least 1000
            // steps on, so the events stay in order.
            key.step = step + 3;
            key.kind = RECORD_KEY;
            key.row = 9;
            key.column = static_cast<uint8_t>(3 + tick % 4);
            key.value = static_cast<uint32_t>(tick / 36 % 2);
            events.push_back(key);
        }
    }
    std::string bytes = write_recording(sample_header(), events, nullptr, step + 10, 0);
    // 67340 events in 300000 bytes leave less than four and a half bytes for each, header
    // included.
    EXPECT_LT(bytes.size(), 300000u);
    Recording recording;
    std::string error;
    ASSERT_TRUE(recording_parse(bytes, "r", &recording, &error)) << error;
    // The small file must still hold everything: each event written, plus the end event.
    EXPECT_EQ(recording.events.size(), events.size() + 1);
}

}  // namespace
