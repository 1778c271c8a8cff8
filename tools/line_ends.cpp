/*
 * Copies text byte by byte while folding line ends. On the way into a zone a lone CR stays; on the
 * way out it becomes an LF.
 */
#include "tools/line_ends.h"

std::string line_ends_to_zone(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // CR CR LF is stored as CR LF: only the CR directly before the LF goes.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string line_ends_from_zone(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}
