/*
 * Checks zone names and makes them from file paths. A refusal is returned as the end of a
 * sentence, with an empty string for an accepted name. A name made from a path is not checked here
 * and can still be refused: a space in it survives, and ".vuk" gives an empty name.
 */
#include "tools/zone_name.h"

#include <cctype>
#include <filesystem>

#include "host/text/printable.h"

namespace {

bool nameable(unsigned char byte) {
    return byte >= 33 && byte <= 126;
}

}  // namespace

std::string zone_name_problem(const std::string& name, bool to_change) {
    if (name.empty()) return "is empty";
    if (name.size() > zone_name_max_bytes) return "is longer than 8 characters";
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (!nameable(byte)) {
            return "holds the byte " + text_printable(std::string(1, c), true) +
                   " (a zone name holds only the printable characters ! to ~)";
        }
    }
    if (to_change && name == zone_name_temporary) return "is the interpreter's temporary zone";
    return std::string();
}

std::string zone_text_printable(const std::string& text) {
    return text_printable(text, true);
}

std::string zone_name_for_file(const std::string& path) {
    std::string base = std::filesystem::path(path).filename().string();
    // Only the last extension goes: a.b.vuk gives A.B.
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    std::string name;
    for (char c : base) {
        // Longer names are cut, so adventure1.vuk and adventure2.vuk both give ADVENTUR.
        if (name.size() == zone_name_max_bytes) break;
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}
