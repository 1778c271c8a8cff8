// The base protocol of a language server: messages framed by a
// "Content-Length: N" header, a blank line and N bytes of JSON.
//
// Whatever arrives is outside input. A header block without a usable
// length is answered as a bad message and the stream is searched for the
// next header; a message above the limit is read past without being kept.
#pragma once

#include <cstddef>
#include <string>

enum MessageRead : signed char {
    MESSAGE_READ = 0,
    MESSAGE_BAD_HEADER = -1,  // no length, or one that is no number
    MESSAGE_TOO_LARGE = -2,   // the length is above the limit: the body was skipped
    MESSAGE_END = -3,         // the stream ended
};

struct MessageReader {
    int fd = 0;
    size_t limit = 0;    // the largest body kept
    std::string buffer;  // read but not yet taken
    bool ended = false;
    // After a bad header: the next read first looks for the next header
    // from this byte of the buffer (-1: none to look for).
    long resync_from = -1;
};

// The next message's body.
MessageRead message_read(MessageReader& reader, std::string* body);
// Whether a whole header block is already buffered (more may then follow
// without waiting).
bool message_buffered(const MessageReader& reader);

// Writes one message; false when the stream is gone.
bool message_write(int fd, const std::string& body);
