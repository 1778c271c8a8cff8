#include "lsp/message_stream.h"

#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t header_block_max = 4096;
constexpr const char* length_field = "content-length:";

// Reads more into the buffer; false at the end of the stream.
bool fill(MessageReader& reader) {
    if (reader.ended) return false;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(reader.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reader.ended = true;
            return false;
        }
        reader.buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

// The end of the header block at the start of the buffer (past its blank
// line), or npos.
size_t header_end(const std::string& buffer) {
    size_t crlf = buffer.find("\r\n\r\n");
    size_t lf = buffer.find("\n\n");
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) return crlf + 4;
    return lf == std::string::npos ? std::string::npos : lf + 2;
}

std::string lower(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// The length the header gives: -1 when there is none or it is no number.
long long header_length(const std::string& header) {
    std::string text = lower(header);
    size_t at = text.find(length_field);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return -1;
    at += std::char_traits<char>::length(length_field);
    while (at < text.size() && text[at] == ' ') ++at;
    long long length = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (++digits > 15) return -1;
        length = length * 10 + (text[at] - '0');
        ++at;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (digits == 0 || at >= text.size() || (text[at] != '\r' && text[at] != '\n')) return -1;
    return length;
}

// After a bad header: drops the buffer up to the next header that could
// start a message, from byte `from` of the buffer.
void resynchronise(MessageReader& reader, size_t from) {
    for (;;) {
        size_t at = lower(reader.buffer).find(length_field, from);
        if (at != std::string::npos) {
            reader.buffer.erase(0, at);
            return;
        }
        size_t keep = std::char_traits<char>::length(length_field);
        if (reader.buffer.size() > keep) reader.buffer.erase(0, reader.buffer.size() - keep);
        from = 0;
        if (!fill(reader)) return;
    }
}

}  // namespace

MessageRead message_read(MessageReader& reader, std::string* body) {
    // The error of a bad header is answered before the stream is searched,
    // which may wait for more input.
    if (reader.resync_from >= 0) {
        resynchronise(reader, static_cast<size_t>(reader.resync_from));
        reader.resync_from = -1;
    }
    size_t end;
    while ((end = header_end(reader.buffer)) == std::string::npos) {
        if (reader.buffer.size() > header_block_max) {
            reader.resync_from = 1;
            return MESSAGE_BAD_HEADER;
        }
        if (!fill(reader)) return MESSAGE_END;
    }
    long long length = header_length(reader.buffer.substr(0, end));
    reader.buffer.erase(0, end);
    if (length < 0) {
        reader.resync_from = 0;
        return MESSAGE_BAD_HEADER;
    }
    size_t size = static_cast<size_t>(length);
    if (size > reader.limit) {
        // Read past it without keeping it.
        while (size > 0) {
            if (reader.buffer.empty() && !fill(reader)) return MESSAGE_END;
            size_t taken = size < reader.buffer.size() ? size : reader.buffer.size();
            reader.buffer.erase(0, taken);
            size -= taken;
        }
        return MESSAGE_TOO_LARGE;
    }
    while (reader.buffer.size() < size) {
        if (!fill(reader)) return MESSAGE_END;
    }
    *body = reader.buffer.substr(0, size);
    reader.buffer.erase(0, size);
    return MESSAGE_READ;
}

bool message_buffered(const MessageReader& reader) {
    return reader.resync_from < 0 && header_end(reader.buffer) != std::string::npos;
}

bool message_write(int fd, const std::string& body) {
    std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const char* at = message.data();
    size_t left = message.size();
    while (left > 0) {
        ssize_t n = write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
