// Recording files: what a program saw from outside during one run, each
// event with the step of the run at which the program saw it, and what a
// replay needs to start the same run (the program, its arguments, the hash
// of the starting image, the image itself when asked). docs/recording.md
// describes the bytes.
//
// A step is one safe point of the run (platform/machine.h): one statement,
// one key test or one delay iteration, counted from the program's start and
// on through the programs a chain starts in the same process. The decoded
// form and the byte loop pass the same steps, so a recording made under one
// replays under the other.
//
// The reader is strict: a file whose header, block lengths, checksums or
// events do not hold together, or that ends before its END event, is
// refused with the offset (or header line) where it goes wrong, and nothing
// of it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int recording_version = 1;
// The first line of every recording: "VUKREC 1".
constexpr const char* recording_magic = "VUKREC";

// Largest recording file read, and the largest block written or read.
constexpr uint64_t recording_max_bytes = 64ull << 20;
constexpr uint32_t recording_max_block = 1u << 21;
// Events are written in blocks of about this many bytes.
constexpr uint32_t recording_block_bytes = 4096;
// Most words of a program start, and bytes of one word.
constexpr uint32_t recording_max_words = 64;
constexpr uint32_t recording_max_word = 255;

enum RecordKind : uint8_t {
    RECORD_TICK = 0,        // a timer tick delivered
    RECORD_KEY = 1,         // a key test of (row, column) returned `value`, not what it did last
    RECORD_ANY_KEY = 2,     // the all-rows read returned `value`, not what it did last
    RECORD_TIME = 3,        // the time of day read: `value`
    RECORD_SIGNAL = 4,      // signal `value` acted on: the program ends on it
    RECORD_TIME_LIMIT = 5,  // the time limit of a headless run reached
    RECORD_CLAIM_FAIL = 6,  // taking the zone store back failed
    RECORD_START = 7,       // a program of the system started in place: `words`
    RECORD_EXEC_FAIL = 8,   // a start found nothing to start: `words`
    RECORD_EXEC = 9,        // the run went on in another executable: `words`
    RECORD_END = 10,        // the process left with status `value`; the last event
    RECORD_STOP = 11,       // the recording was stopped by hand, the run went on; the last event
};
constexpr int record_kind_count = 12;

struct RecordEvent {
    uint64_t step = 0;
    RecordKind kind = RECORD_TICK;
    uint8_t row = 0;
    uint8_t column = 0;
    uint32_t value = 0;
    std::vector<std::string> words;  // START, EXEC_FAIL, EXEC
};

struct RecordingHeader {
    int version = recording_version;
    std::string program;                 // the system program that started: vukrun, ...
    std::vector<std::string> arguments;  // its command line after the program
    uint64_t image_hash = 0;             // of the 1 MiB machine RAM after the image was read
    std::string text_zone;               // the program zone the first argument names, if any
    uint64_t text_hash = 0;              // of that zone's data
    std::string source;                  // VUK_SOURCE, how diagnostics name the file
    bool strict = false;                 // VUK_ERROR_STATUS=1
    std::string front;                   // the front end recorded in (window, term, none)
    std::string interp;                  // decoded or bytes
    std::string started;                 // local time of the start, YYYY-MM-DDTHH:MM:SS
    bool image_stored = false;           // the image follows the header whole
};

struct Recording {
    RecordingHeader header;
    std::vector<uint8_t> image;  // ram_bytes when header.image_stored, else empty
    std::vector<RecordEvent> events;
};

// 64-bit FNV-1a, the hash of images and program texts.
uint64_t recording_hash(const uint8_t* bytes, size_t count,
                        uint64_t start = 14695981039346656037ull);
// IEEE CRC-32, the checksum of every block.
uint32_t recording_crc32(const uint8_t* bytes, size_t count);

// The header as text (what a recording begins with, up to its last line).
std::string recording_header_text(const RecordingHeader& header);
// A whole block: tag, length, checksum, data.
std::string recording_block(char tag, const std::string& data);
// The image (ram_bytes) as the data of an image block: runs of zero bytes
// and of other bytes.
std::string recording_image_data(const uint8_t* image);
// One event as it follows the one at step `previous` in an events block.
void recording_event_append(std::string* data, uint64_t previous, const RecordEvent& event);

// Reads a recording made of `bytes`; `name` is how messages name it. False
// with one line in *error ("NAME: line 3: ...", "NAME: damaged at offset
// 812: ...", "NAME: truncated at offset 4100: ...").
bool recording_parse(const std::string& bytes, const std::string& name, Recording* recording,
                     std::string* error);
// Reads the file `path` (at most recording_max_bytes) as recording_parse.
bool recording_read(const std::string& path, Recording* recording, std::string* error);

// Writes a recording as the run goes: the header (and image) at open, then
// events in blocks, the last block at close. Every write goes straight to
// the file, whose descriptor is not passed on to programs started by exec.
struct RecordWriter {
    int fd = -1;
    std::string path;
    std::string pending;  // events not yet in a block
    uint64_t last_step = 0;
    bool failed = false;
    std::string error;  // the first failure
};

// Creates (or replaces) the file; false with a reason. `image` is null or
// ram_bytes to store whole.
bool record_writer_open(RecordWriter* writer, const std::string& path,
                        const RecordingHeader& header, const uint8_t* image, std::string* error);
bool record_writer_active(const RecordWriter& writer);
void record_writer_add(RecordWriter* writer, const RecordEvent& event);
// Writes what is pending as a block.
void record_writer_flush(RecordWriter* writer);
// Adds the END event at `step`, writes the last block and closes the file; false when
// anything could not be written (the first reason in writer->error).
bool record_writer_close(RecordWriter* writer, uint64_t step, int status);
// The same with the STOP event: the run goes on unrecorded.
bool record_writer_stop(RecordWriter* writer, uint64_t step);
