#include "tools/zone_name.h"

#include <cstdio>

namespace {

bool nameable(unsigned char byte) {
    return byte >= 33 && byte <= 126;
}

std::string byte_hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

}  // namespace

std::string zone_name_problem(const std::string& name) {
    if (name.empty()) return "is empty";
    if (name.size() > zone_name_max_bytes) return "is longer than 8 characters";
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (!nameable(byte)) {
            return "holds the byte " + byte_hex(byte) +
                   " (a zone name holds only the printable characters ! to ~)";
        }
    }
    return std::string();
}

std::string zone_text_printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        out += nameable(byte) ? std::string(1, c) : byte_hex(byte);
    }
    return out;
}
