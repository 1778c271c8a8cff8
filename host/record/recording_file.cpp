/*
 * Writes recordings and reads them back with every block checked: a text header that ends in a
 * `body` line, then binary blocks, each with a tag, a length and a checksum. A writer is opened
 * with the header and perhaps a memory image; events then gather in pending and go out as 'E'
 * blocks, until close or stop adds the final one. Reading loads the whole file, parses the header,
 * then walks each block with a Cursor and gives up at the first fault. Steps are stored as
 * differences from the event before, even across blocks, so both sides must carry the last step
 * along.
 */
#include "host/record/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/keys.h"
#include "platform/machine.h"

namespace {

constexpr size_t header_max_line = 4096;
constexpr int header_max_lines = 256;
// A step difference shares its 64-bit number with a 4-bit kind, which leaves it 60 bits.
constexpr uint64_t max_step = 1ull << 60;
// Key positions in an event: row * 8 + column.
constexpr int key_position_stride = 8;
// With more columns than the stride, a key's position would run into the next row's.
static_assert(key_columns <= key_position_stride);

// ---- header text ----------------------------------------------------------

// Values are one word: bytes outside '!'..'~' and '%' itself as %XX.
std::string escaped(const std::string& text) {
    // A space becomes %20 and `100%` becomes `100%25`, so a value holds no space or newline that
    // could split its header line.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // char may be signed: without the cast a byte such as 0xE9 would be negative and index hex
        // outside its bounds.
        auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes escaped, but also takes lower-case hex digits and bytes that escaped would not have left
// bare. On false, *out holds what came before the bad %XX.
bool unescaped(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // Both digits must be there: in `a%4` i is 1 and the size 3, so 1 + 2 >= 3 refuses it,
        // while `%41` gives 2 >= 3 and goes on.
        if (i + 2 >= text.size()) return false;
        int high = hex_digit(text[i + 1]);
        int low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

std::string hash_text(uint64_t hash) {
    static const char hex[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the last digit back, as the lowest four bits come off first. Leading zeros stay,
    // which hash_from_text needs for its 16 digits.
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = hex[hash & 15];
    return text;
}

bool hash_from_text(const std::string& text, uint64_t* hash) {
    if (text.size() != 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        int digit = hex_digit(c);
        if (digit < 0) return false;
        // Sixteen digits of four bits fill the 64 bits exactly, so this cannot overflow.
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    *hash = value;
    return true;
}

// ---- numbers in blocks ----------------------------------------------------

void put_varint(std::string* data, uint64_t value) {
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 goes out as
    // 0xAC 0x02.
    while (value >= 0x80) {
        data->push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    data->push_back(static_cast<char>(value));
}

void put_u32(std::string* data, uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) data->push_back(static_cast<char>(value >> (8 * i)));
}

// Does no bounds check: the caller must know that four bytes from `at` exist.
uint32_t get_u32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// Reads through one block's data; a fault keeps the offset where it was
// found.
struct Cursor {
    // Only a reference, so the bytes must outlive the Cursor. `at` and `end` are offsets into the
    // whole of bytes, not into the block, so fault_at can go into a message as it is.
    const std::string& bytes;
    size_t at;
    size_t end;
    const char* fault = nullptr;
    size_t fault_at = 0;

    bool fail(const char* why) {
        // The first fault wins. False comes back in every case, so a caller can write `return
        // fail(...)`.
        if (fault == nullptr) {
            fault = why;
            fault_at = at;
        }
        return false;
    }
    bool done() const { return at >= end; }
    bool varint(uint64_t* value) {
        uint64_t result = 0;
        // Kept so that a fault points to the number's first byte, not to where reading stopped.
        size_t start = at;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= end) {
                at = start;
                return fail("a number runs past the end of its block");
            }
            auto byte = static_cast<unsigned char>(bytes[at++]);
            // The tenth byte has room only for bit 63, so it must be 0 or 1. A greater one would
            // lose bits in the shift or ask for an eleventh byte.
            if (shift == 63 && byte > 1) break;
            result |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                *value = result;
                return true;
            }
        }
        at = start;
        return fail("a number is too large");
    }
    bool bounded(uint64_t max, uint64_t* value, const char* why) {
        size_t start = at;
        if (!varint(value)) return false;
        if (*value > max) {
            at = start;
            return fail(why);
        }
        return true;
    }
};

bool read_words(Cursor* in, std::vector<std::string>* words) {
    uint64_t count = 0;
    size_t start = in->at;
    if (!in->varint(&count)) return false;
    if (count == 0 || count > recording_max_words) {
        in->at = start;
        return in->fail("a program start has no words or too many");
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t length = 0;
        if (!in->bounded(recording_max_word, &length, "a word is too long")) return false;
        // Must come before the copy, which would otherwise take bytes from beyond the block.
        // Comparing with what is left avoids a sum that could wrap.
        if (length > in->end - in->at) return in->fail("a word runs past the end of its block");
        words->emplace_back(in->bytes, in->at, static_cast<size_t>(length));
        in->at += static_cast<size_t>(length);
    }
    return true;
}

void put_words(std::string* data, const std::vector<std::string>& words) {
    size_t count = words.size() < recording_max_words ? words.size() : recording_max_words;
    // No words at all are written as one empty word (count 1, length 0), because read_words
    // refuses a count of 0. Surplus words are dropped and long ones cut to the limits it accepts.
    put_varint(data, count == 0 ? 1 : count);
    if (count == 0) put_varint(data, 0);
    for (size_t i = 0; i < count; ++i) {
        size_t length = words[i].size() < recording_max_word ? words[i].size() : recording_max_word;
        put_varint(data, length);
        data->append(words[i], 0, length);
    }
}

// An event is a head number, with the kind in its low four bits and the step difference above
// them, then whatever that kind carries. After step 100, a head of 5 << 4 | kind gives step 105.
bool read_event(Cursor* in, uint64_t previous, RecordEvent* event) {
    size_t start = in->at;
    uint64_t head = 0;
    if (!in->varint(&head)) return false;
    if ((head & 15) >= record_kind_count) {
        in->at = start;
        return in->fail("an event of an unknown kind");
    }
    uint64_t delta = head >> 4;
    // previous has itself passed this test or is 0, so it is at most max_step: the subtraction
    // cannot wrap, nor can the sum below.
    if (delta > max_step - previous) {
        in->at = start;
        return in->fail("a step beyond any run");
    }
    event->kind = static_cast<RecordKind>(head & 15);
    event->step = previous + delta;
    uint64_t value = 0;
    switch (event->kind) {
        case RECORD_TICK:
        case RECORD_TIME_LIMIT:
        case RECORD_CLAIM_FAIL:
        case RECORD_STOP:
            return true;
        case RECORD_KEY: {
            size_t at = in->at;
            if (!in->varint(&value)) return false;
            // The lowest bit is the event's value, the rest the position: 39 is position 19 with
            // value 1, and 19 is row 2, column 3.
            uint64_t position = value >> 1;
            uint64_t row = position / key_position_stride;
            uint64_t column = position % key_position_stride;
            if (row >= key_rows || column >= key_columns) {
                in->at = at;
                return in->fail("a key outside the key matrix");
            }
            event->row = static_cast<uint8_t>(row);
            event->column = static_cast<uint8_t>(column);
            event->value = static_cast<uint32_t>(value & 1);
            return true;
        }
        case RECORD_ANY_KEY:
            if (!in->bounded(1, &value, "an all-rows read other than 0 or 1")) return false;
            event->value = static_cast<uint32_t>(value);
            return true;
        case RECORD_TIME:
            if (!in->bounded(UINT32_MAX, &value, "a time of day too large")) return false;
            event->value = static_cast<uint32_t>(value);
            return true;
        case RECORD_SIGNAL:
            if (!in->bounded(64, &value, "a signal number too large")) return false;
            // bounded checks only the upper end, so 0 needs its own test.
            if (value == 0) return in->fail("signal 0");
            event->value = static_cast<uint32_t>(value);
            return true;
        case RECORD_START:
        case RECORD_EXEC_FAIL:
        case RECORD_EXEC:
            return read_words(in, &event->words);
        case RECORD_END:
            if (!in->bounded(255, &value, "an exit status above 255")) return false;
            event->value = static_cast<uint32_t>(value);
            return true;
    }
    // Reached only by a kind below record_kind_count that has no case above.
    return in->fail("an event of an unknown kind");
}

bool read_image(Cursor* in, std::vector<uint8_t>* image) {
    // All zero from the start, so a run of zeros only moves filled on and nothing has to be
    // written for it.
    image->assign(ram_bytes, 0);
    uint64_t filled = 0;
    while (!in->done()) {
        uint64_t zeros = 0;
        uint64_t literal = 0;
        // The limit is the room left in the image, so filled cannot pass ram_bytes and the memcpy
        // below stays inside the buffer.
        if (!in->bounded(ram_bytes - filled, &zeros, "the image runs past 1 MiB")) return false;
        filled += zeros;
        if (!in->bounded(ram_bytes - filled, &literal, "the image runs past 1 MiB")) return false;
        if (literal > in->end - in->at) return in->fail("the image runs past its block");
        std::memcpy(image->data() + filled, in->bytes.data() + in->at,
                    static_cast<size_t>(literal));
        in->at += static_cast<size_t>(literal);
        filled += literal;
    }
    if (filled != ram_bytes) return in->fail("the image is shorter than 1 MiB");
    return true;
}

// The methods set the message and return false, so a parser can fail in one return. truncated is
// for bytes that stop too early, damaged for bytes that are there but wrong.
struct Failure {
    const std::string& name;
    std::string* error;

    bool at_line(int line, const std::string& why) {
        *error = name + ": line " + std::to_string(line) + ": " + why;
        return false;
    }
    bool damaged(size_t offset, const std::string& why) {
        *error = name + ": damaged at offset " + std::to_string(offset) + ": " + why;
        return false;
    }
    bool truncated(size_t offset, const std::string& why) {
        *error = name + ": truncated at offset " + std::to_string(offset) + ": " + why;
        return false;
    }
};

// The header's lines up to "body"; *end is the offset after it.
bool parse_header(const std::string& bytes, Failure* failure, RecordingHeader* header,
                  size_t* end) {
    size_t at = 0;
    bool have_program = false;
    bool have_image = false;
    for (int line = 1;; ++line) {
        size_t newline = bytes.find('\n', at);
        if (newline == std::string::npos || newline - at > header_max_line) {
            // With no newline left, a short rest means the file was cut off inside its header; a
            // longer rest is a line over the limit.
            if (newline == std::string::npos && bytes.size() - at <= header_max_line) {
                return failure->truncated(bytes.size(), "the header has no end");
            }
            return failure->at_line(line, "a header line is too long");
        }
        if (line > header_max_lines) return failure->at_line(line, "the header is too long");
        std::string text = bytes.substr(at, newline - at);
        at = newline + 1;
        size_t space = text.find(' ');
        std::string key = text.substr(0, space);
        std::string raw = space == std::string::npos ? "" : text.substr(space + 1);
        if (line == 1) {
            if (key != recording_magic) return failure->at_line(1, "not a VUK recording");
            // Compared as text, so the number must be spelled just as recording_header_text writes
            // it.
            if (raw != std::to_string(recording_version)) {
                return failure->at_line(1, "recording version " + raw +
                                               "; this vuk reads version " +
                                               std::to_string(recording_version));
            }
            continue;
        }
        // Only program and image are required. *end is left on the byte after this line's newline,
        // where the first block begins.
        if (key == "body" && raw.empty()) {
            if (!have_program) return failure->at_line(line, "the header names no program");
            if (!have_image) return failure->at_line(line, "the header has no image hash");
            *end = at;
            return true;
        }
        std::string value;
        if (!unescaped(raw, &value)) return failure->at_line(line, "a bad %XX in " + key);
        if (key == "program") {
            if (value.empty()) return failure->at_line(line, "an empty program name");
            header->program = value;
            have_program = true;
        } else if (key == "argument") {
            if (header->arguments.size() >= recording_max_words) {
                return failure->at_line(line, "too many arguments");
            }
            header->arguments.push_back(value);
        } else if (key == "image") {
            if (!hash_from_text(raw, &header->image_hash)) {
                return failure->at_line(line, "the image hash is not 16 hex digits");
            }
            have_image = true;
        } else if (key == "text") {
            // Splits raw, not value: a space inside the zone is still %20 there, so the first real
            // space is the border between zone and hash.
            size_t split = raw.find(' ');
            if (split == std::string::npos ||
                !unescaped(raw.substr(0, split), &header->text_zone) || header->text_zone.empty() ||
                !hash_from_text(raw.substr(split + 1), &header->text_hash)) {
                return failure->at_line(line, "the program text is not ZONE HASH");
            }
        } else if (key == "source") {
            header->source = value;
        } else if (key == "strict") {
            if (value != "0" && value != "1") return failure->at_line(line, "strict is not 0 or 1");
            header->strict = value == "1";
        } else if (key == "front") {
            header->front = value;
        } else if (key == "interp") {
            header->interp = value;
        } else if (key == "started") {
            header->started = value;
        } else if (key == "image-stored") {
            header->image_stored = true;
        }
        // Other keys say something for people only (a later vuk may add
        // some): what changes a replay changes the version.
    }
}

}  // namespace

uint64_t recording_hash(const uint8_t* bytes, size_t count, uint64_t start) {
    uint64_t hash = start;
    for (size_t i = 0; i < count; ++i) {
        // FNV-1a order: xor first, then multiply, wrapping at 64 bits. Passing one call's result
        // as the next call's start gives the same hash as one call over both pieces joined.
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

uint32_t recording_crc32(const uint8_t* bytes, size_t count) {
    static uint32_t table[256];
    static bool made = false;
    // The table is built on the first call and kept for later ones. Each entry is the remainder of
    // one byte, worked out bit by bit.
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    // Starting from all ones and inverting at the end makes this the common CRC-32, the one zlib
    // computes: the text 123456789 gives 0xCBF43926.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string recording_header_text(const RecordingHeader& header) {
    std::string text =
        std::string(recording_magic) + " " + std::to_string(recording_version) + "\n";
    // program must not be empty, or parse_header refuses the file. Optional lines are left out
    // when they have nothing to say.
    text += "program " + escaped(header.program) + "\n";
    for (const std::string& argument : header.arguments)
        text += "argument " + escaped(argument) + "\n";
    text += "image " + hash_text(header.image_hash) + "\n";
    if (!header.text_zone.empty()) {
        text += "text " + escaped(header.text_zone) + " " + hash_text(header.text_hash) + "\n";
    }
    if (!header.source.empty()) text += "source " + escaped(header.source) + "\n";
    if (header.strict) text += "strict 1\n";
    if (!header.front.empty()) text += "front " + escaped(header.front) + "\n";
    if (!header.interp.empty()) text += "interp " + escaped(header.interp) + "\n";
    if (!header.started.empty()) text += "started " + escaped(header.started) + "\n";
    if (header.image_stored) text += "image-stored\n";
    text += "body\n";
    return text;
}

std::string recording_block(char tag, const std::string& data) {
    // Nine bytes go before the data: the tag, then length and checksum of four bytes each. The
    // checksum covers the data alone. recording_parse refuses a length of 0 or above
    // recording_max_block.
    std::string block(1, tag);
    put_u32(&block, static_cast<uint32_t>(data.size()));
    put_u32(&block, recording_crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    return block + data;
}

// The result is a row of pairs, a count of zeros and a count of literal bytes, each followed by
// those bytes. Three zeros, a 5 and zeros to the end give 3, 1, the byte 5, then ram_bytes - 4 and
// 0. image must hold ram_bytes bytes.
std::string recording_image_data(const uint8_t* image) {
    std::string data;
    uint32_t at = 0;
    while (at < ram_bytes) {
        uint32_t zeros = 0;
        while (at + zeros < ram_bytes && image[at + zeros] == 0) ++zeros;
        at += zeros;
        // A literal run ends where 8 zero bytes in a row begin.
        uint32_t literal = 0;
        for (uint32_t run = 0; at + literal < ram_bytes; ++literal) {
            run = image[at + literal] == 0 ? run + 1 : 0;
            if (run == 8) {
                // literal is at the eighth zero here, so 7 less is the first of them: a 5 followed
                // by eight zeros gets here with literal 8 and leaves with 1. Shorter gaps stay in
                // the literal run.
                literal -= 7;
                break;
            }
        }
        put_varint(&data, zeros);
        put_varint(&data, literal);
        data.append(reinterpret_cast<const char*>(image + at), literal);
        at += literal;
    }
    return data;
}

void recording_event_append(std::string* data, uint64_t previous, const RecordEvent& event) {
    // event.step must not be below previous: the difference is unsigned and would wrap. What
    // follows the head has to match read_event, kind for kind.
    put_varint(data, (event.step - previous) << 4 | event.kind);
    switch (event.kind) {
        case RECORD_KEY:
            put_varint(data, static_cast<uint64_t>(event.row * key_position_stride + event.column)
                                     << 1 |
                                 (event.value & 1));
            break;
        case RECORD_ANY_KEY:
        case RECORD_TIME:
        case RECORD_SIGNAL:
        case RECORD_END:
            put_varint(data, event.value);
            break;
        case RECORD_START:
        case RECORD_EXEC_FAIL:
        case RECORD_EXEC:
            put_words(data, event.words);
            break;
        // The other kinds are complete with their head.
        default:
            break;
    }
}

// *recording is emptied first and filled along the way, so after false it may hold part of a
// recording and must not be used.
bool recording_parse(const std::string& bytes, const std::string& name, Recording* recording,
                     std::string* error) {
    *recording = Recording{};
    Failure failure{name, error};
    size_t at = 0;
    if (!parse_header(bytes, &failure, &recording->header, &at)) return false;
    bool ended = false;
    // True until the announced image has come. While it is true an 'E' block is refused, and once
    // it is false an 'I' block is, so the image comes first and only once.
    bool image_due = recording->header.image_stored;
    // Runs on from block to block, as last_step does in the writer, so no block but the first with
    // events can be read by itself.
    uint64_t step = 0;
    while (at < bytes.size()) {
        size_t block = at;
        if (ended) return failure.damaged(block, "bytes after the end of the recording");
        // Nine bytes are the tag, the length and the checksum.
        if (bytes.size() - at < 9) return failure.truncated(block, "a block's head is cut off");
        char tag = bytes[at];
        uint32_t length = get_u32(bytes, at + 1);
        uint32_t crc = get_u32(bytes, at + 5);
        if (tag != 'E' && tag != 'I') return failure.damaged(block, "not a block");
        if (length == 0 || length > recording_max_block) {
            return failure.damaged(block, "a block of a wrong length");
        }
        // The nine bytes of the head are known to be there, so the subtraction cannot wrap. This
        // has to come before the checksum, which reads length bytes.
        if (length > bytes.size() - at - 9) return failure.truncated(block, "a block is cut off");
        at += 9;
        if (recording_crc32(reinterpret_cast<const uint8_t*>(bytes.data() + at), length) != crc) {
            return failure.damaged(block, "the block's checksum does not match");
        }
        Cursor in{bytes, at, at + length};
        if (tag == 'I') {
            if (!image_due) return failure.damaged(block, "an image the header does not announce");
            if (!read_image(&in, &recording->image)) return failure.damaged(in.fault_at, in.fault);
            image_due = false;
        } else {
            if (image_due) return failure.damaged(block, "the image is missing");
            while (!in.done()) {
                if (ended) return failure.damaged(in.at, "events after the end of the recording");
                RecordEvent event;
                size_t event_at = in.at;
                if (!read_event(&in, step, &event)) {
                    // The offset named is the event's first byte, not in.fault_at, which may lie
                    // further in. in.fault is set here, as read_event returns false only through
                    // fail.
                    return failure.damaged(event_at, std::string(in.fault) + " (an event)");
                }
                step = event.step;
                // Either kind ends the recording: the checks on ended then refuse a further event
                // in this block or a further block.
                ended = event.kind == RECORD_END || event.kind == RECORD_STOP;
                recording->events.push_back(std::move(event));
            }
        }
        at += length;
    }
    if (image_due) return failure.truncated(bytes.size(), "the image is missing");
    // Whole blocks without a final event mean the writer was never closed or stopped, so a file
    // cut exactly between blocks is noticed too.
    if (!ended) {
        return failure.truncated(bytes.size(),
                                 "the recording has no end (the run did not finish it)");
    }
    return true;
}

bool recording_read(const std::string& path, Recording* recording, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // A directory can be opened for reading as well, so the kind of file is checked before the
    // first read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *error = path + ": cannot read: not a file";
        return false;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal came before any data was read; nothing is lost, so the read is simply tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = path + ": cannot read: " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // Checked after each piece and not from the size fstat gave, so a file that grows
        // meanwhile is stopped as well.
        if (bytes.size() > recording_max_bytes) {
            close(fd);
            *error = path + ": larger than any recording (" +
                     std::to_string(recording_max_bytes >> 20) + " MiB)";
            return false;
        }
    }
    close(fd);
    return recording_parse(bytes, path, recording, error);
}

namespace {

void write_all(RecordWriter* writer, const std::string& bytes) {
    // The first failure sticks: later calls write nothing, and error keeps the first reason.
    if (writer->failed || writer->fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(writer->fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // A write may take only part of the bytes, so the loop goes on from done. A result of 0
        // sets no errno; it is reported as a full disk, since trying again might never end.
        if (put <= 0) {
            writer->failed = true;
            writer->error =
                writer->path + ": cannot write: " + std::strerror(put < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<size_t>(put);
    }
}

}  // namespace

// *writer is replaced whole, its descriptor included, so an earlier recording must be closed
// first. A file already at path is emptied.
bool record_writer_open(RecordWriter* writer, const std::string& path,
                        const RecordingHeader& header, const uint8_t* image, std::string* error) {
    *writer = RecordWriter{};
    writer->path = path;
    writer->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (writer->fd < 0) {
        *error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    RecordingHeader written = header;
    // Set from the image actually passed, whatever header says, because the parser insists that
    // the two agree.
    written.image_stored = image != nullptr;
    write_all(writer, recording_header_text(written));
    if (image != nullptr) write_all(writer, recording_block('I', recording_image_data(image)));
    if (writer->failed) {
        *error = writer->error;
        close(writer->fd);
        // Makes the writer inactive, so later adds and flushes do nothing.
        writer->fd = -1;
        return false;
    }
    return true;
}

bool record_writer_active(const RecordWriter& writer) {
    return writer.fd >= 0;
}

// Events must come in step order, since only the difference from last_step is stored. Without an
// open file the event is dropped.
void record_writer_add(RecordWriter* writer, const RecordEvent& event) {
    if (writer->fd < 0) return;
    recording_event_append(&writer->pending, writer->last_step, event);
    writer->last_step = event.step;
    // Checked after the append, so a block can exceed recording_block_bytes by part of one event,
    // and no event is split between blocks.
    if (writer->pending.size() >= recording_block_bytes) record_writer_flush(writer);
}

void record_writer_flush(RecordWriter* writer) {
    if (writer->fd < 0 || writer->pending.empty()) return;
    write_all(writer, recording_block('E', writer->pending));
    // Cleared even if the write failed, so pending does not grow for the rest of the run.
    // last_step stays, as the next block counts on from it.
    writer->pending.clear();
}

namespace {

bool close_with(RecordWriter* writer, uint64_t step, RecordKind kind, int status) {
    // A writer never opened, or closed before, has nothing to finish; the result then tells only
    // whether a write had failed.
    if (writer->fd < 0) return !writer->failed;
    RecordEvent end;
    // A step below the last event's is raised to it, as the difference would otherwise wrap.
    end.step = step > writer->last_step ? step : writer->last_step;
    end.kind = kind;
    // Only the low eight bits are kept, which the reader's limit of 255 needs: -1 becomes 255 and
    // 256 becomes 0.
    end.value = kind == RECORD_END ? static_cast<uint32_t>(status & 255) : 0;
    record_writer_add(writer, end);
    record_writer_flush(writer);
    // close can report a write error that was held back until now, so its failure counts too,
    // unless an earlier error is already kept.
    if (close(writer->fd) != 0 && !writer->failed) {
        writer->failed = true;
        writer->error = writer->path + ": cannot write: " + std::strerror(errno);
    }
    writer->fd = -1;
    return !writer->failed;
}

}  // namespace

// Ends the recording with the program's exit status; the writer is inactive afterwards, even on
// false.
bool record_writer_close(RecordWriter* writer, uint64_t step, int status) {
    return close_with(writer, step, RECORD_END, status);
}

// Ends the recording without an exit status. The parser accepts this ending as complete, too.
bool record_writer_stop(RecordWriter* writer, uint64_t step) {
    return close_with(writer, step, RECORD_STOP, 0);
}
