#include "host/source/line_ends.h"

std::string line_ends_to_zone(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string line_ends_from_zone(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '\r') c = '\n';
    }
    // Zero bytes that pad the end of a zone (a sprite export leaves five) are
    // not text; dropping them lets the text be pasted as it is.
    out.erase(out.find_last_not_of('\0') + 1);
    return out;
}

std::string text_without_bom(const std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return text.substr(3);
    return text;
}
