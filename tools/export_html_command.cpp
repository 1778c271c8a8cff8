/*
 * Turns one program, given as a source file or a zone name, into a single web page with the
 * player, its style, its scripts and the module all inside. tool_export_html settles the name and
 * the program text, reads the player's files from the folder export_html_player_folder picks, and
 * passes them to export_html_page. That function encodes each text for the place it lands in and
 * fills the template. An empty page signals failure, with the reason in the error string, and
 * nothing is written until the whole page has been built.
 */
#include "tools/export_html_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/source/source_file.h"
#include "platform/zone.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

#ifndef VUK_WEB_BUILD_DIR
#define VUK_WEB_BUILD_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

// The order matters: tool_export_html reads these files into texts[0] to texts[4] and picks each
// one by its index.
const char* const player_files[] = {"player.html", "page.css", "page.js", "vuk.js", "vuk.wasm"};

// The error_code overload keeps a missing or unreadable path from throwing, so it simply counts as
// a folder without the player.
bool holds_player(const fs::path& folder) {
    std::error_code error;
    for (const char* file : player_files) {
        if (!fs::is_regular_file(folder / file, error)) return false;
    }
    return true;
}

// Three bytes become four digits: "VUK" is 0x56554B, whose six-bit groups 21, 37, 21 and 11 give
// "VlVL". The casts to uint8_t keep bytes from 128 up from sign-extending into their neighbours'
// bits.
std::string base64(const std::string& data) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(data[i]) << 16 | static_cast<uint8_t>(data[i + 1]) << 8 |
                     static_cast<uint8_t>(data[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += digits[n >> shift & 63];
    }
    // One or two bytes remain. They are shifted up as if zeros followed, and '=' stands for each
    // absent byte: "V" gives "Vg==" and "VU" gives "VlU=".
    if (i < data.size()) {
        uint32_t n = static_cast<uint8_t>(data[i]) << 16;
        if (i + 1 < data.size()) n |= static_cast<uint8_t>(data[i + 1]) << 8;
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < data.size() ? digits[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// A JSON string whose every byte but letters and digits is an escape, so
// nothing in it can end the <script> element around it.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
    }
    return out + "\"";
}

// Makes text fit for both element content and quoted attributes. Each byte outside printable
// ASCII, line ends included, becomes one '?', so a character of several bytes shows as several
// marks.
std::string html_text(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c < 32 || c > 126 ? '?' : static_cast<char>(c);
                break;
        }
    }
    return out;
}

// Only the text is folded to lower case, so the needle must already be lower case or it cannot
// match. This is how </SCRIPT is found as well as </script.
bool contains_folded(const std::string& text, const std::string& lower_needle) {
    auto at = std::search(
        text.begin(), text.end(), lower_needle.begin(), lower_needle.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return at != text.end();
}

struct Placeholder {
    const char* mark;
    const std::string* text;
    int used = 0;  // times it was put in
};

// The template with every placeholder replaced, in one pass from its
// start: what is put in is never looked at again, so a name or a style that
// holds a placeholder's mark keeps it as text.
std::string fill_template(const std::string& page, Placeholder* marks, int count) {
    std::string out;
    size_t at = 0;
    for (size_t next = page.find('@'); next != std::string::npos; next = page.find('@', at)) {
        out.append(page, at, next - at);
        at = next;
        Placeholder* found = nullptr;
        for (int i = 0; i < count && found == nullptr; ++i) {
            // Near the end of the page compare sees fewer characters than the mark has, which
            // counts as a mismatch and not as an error.
            if (page.compare(at, std::strlen(marks[i].mark), marks[i].mark) == 0) found = &marks[i];
        }
        // An '@' that starts no mark is copied alone and the search resumes just after it, so in
        // "@@NAME@" the first '@' stays and the second one starts the mark.
        if (found == nullptr) {
            out += '@';
            ++at;
            continue;
        }
        out += *found->text;
        ++found->used;
        at += std::strlen(found->mark);
    }
    out.append(page, at, std::string::npos);
    return out;
}

// Files over 64 MiB (64u << 20 is 67108864 bytes) count as failures, so a cut-off script or module
// never gets into a page.
bool read_file(const fs::path& path, std::string* data) {
    bool over = false;
    return tool_read_input(path.string(), 64u << 20, data, &over) && !over;
}

}  // namespace

std::string export_html_player_folder() {
    const char* chosen = std::getenv("VUK_WEB_DIR");
    // A folder named in the environment is final: when it lacks one of the player's files the
    // answer is "" and the other places are not tried.
    if (chosen != nullptr && chosen[0] != 0) return holds_player(chosen) ? chosen : "";
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Two parent_path steps lead from BIN/vuk to the folder above BIN.
        fs::path installed = self.parent_path().parent_path() / "share" / "vuk" / "web";
        if (holds_player(installed)) return installed.string();
    }
    if (VUK_WEB_BUILD_DIR[0] != 0 && holds_player(VUK_WEB_BUILD_DIR)) return VUK_WEB_BUILD_DIR;
    return "";
}

std::string export_html_page(const std::string& name, const std::string& program,
                             const std::string& player, const std::string& style,
                             const std::string& module_script, const std::string& module_wasm,
                             const std::string& page_script, std::string* error) {
    if (contains_folded(style, "</style")) {
        *error = "the page's style holds </style";
        return "";
    }
    // An HTML parser ends a script element at the first </script, even inside a JavaScript string
    // or comment. These texts go in unencoded, so they can only be refused, not escaped.
    if (contains_folded(module_script, "</script") || contains_folded(page_script, "</script")) {
        *error = "the page's scripts hold </script";
        return "";
    }
    // VUK_PLAYER is set in the first element because scripts run in page order and the later two
    // may need it. Base64 text needs no JSON escaping: its digits, '+', '/' and '=' include
    // neither a quote, a backslash nor '<'.
    std::string scripts = "<script>window.VUK_PLAYER = {\"name\": " + json_string(name) +
                          ", \"program\": \"" + base64(program) + "\", \"wasm\": \"" +
                          base64(module_wasm) + "\"};</script>\n<script>\n" + module_script +
                          "\n</script>\n<script>\n" + page_script + "\n</script>";
    const std::string shown_name = html_text(name);
    // The marks point at the texts without copying them, so shown_name and scripts must live until
    // fill_template returns.
    Placeholder marks[] = {{"@NAME@", &shown_name}, {"@STYLE@", &style}, {"@SCRIPTS@", &scripts}};
    std::string page = fill_template(player, marks, 3);
    // The scripts go in once: a second copy would start a second player.
    if (marks[2].used != 1) {
        *error = marks[2].used == 0 ? "the player has no @SCRIPTS@"
                                    : "the player has more than one @SCRIPTS@";
        return "";
    }
    return page;
}

// Maps byte by byte: "GAME-1" gives "game-1.html", while a space or a dot becomes '_'.
std::string export_html_default_file(const std::string& name) {
    std::string file;
    for (unsigned char c : name) {
        // Not a '-' first: the file would read as an option to the next
        // command given it.
        bool keep = std::isalnum(c) || (c == '-' && !file.empty()) || c == '_';
        file += keep ? static_cast<char>(std::tolower(c)) : '_';
    }
    return file + ".html";
}

int tool_export_html(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (args.words.empty() || args.words.size() > 2) {
        return tool_fail(TOOL_REFUSED, "usage: vuk export-html SOURCE [FILE]");
    }
    // A source file plays as the zone vuk run would store it in.
    std::string name = args.words[0];
    std::string program;
    // An existing file wins over a zone of the same name, and "-" is not taken as a source file
    // here.
    bool from_file = name != "-" && tool_is_file(name);
    if (from_file) {
        std::string text;
        bool over = false;
        // Reading allows twice the zone limit because converting line ends can shrink the text, as
        // a CR LF pair is stored as one LF. The limit that counts is tested on the converted text.
        if (!tool_read_input(name, 2 * zone_data_max_bytes, &text, &over)) return TOOL_REFUSED;
        program = source_file_text(text);
        if (over || program.size() > zone_data_max_bytes) {
            return tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes",
                             tool_file_label(name).c_str(), zone_data_max_bytes);
        }
        std::string zone = zone_name_for_file(name);
        if (zone.empty()) {
            return tool_fail(TOOL_REFUSED, "%s gives no zone name", tool_file_label(name).c_str());
        }
        name = zone;
    }
    if (!tool_name_ok(name)) return TOOL_REFUSED;
    // The player is looked for before the RAM image is read, so a missing player is reported
    // without touching the image.
    std::string folder = export_html_player_folder();
    if (folder.empty()) {
        return tool_fail(TOOL_REFUSED,
                         "no browser edition to export with: build it with `make web`, or set "
                         "VUK_WEB_DIR to its folder");
    }
    if (!from_file) {
        if (!tool_image_read()) return TOOL_BAD_IMAGE;
        std::string zone = tool_zone_match(name);
        ZoneDesc desc;
        if (zone.empty() || zone_find(zone_type_text, zone.c_str(), &desc) < 0)
            return tool_no_zone(name);
        name = zone;
        // The string gets its full length first because zone_read writes straight into its buffer;
        // the resize then sets the length to the count returned.
        program.assign(desc.data_length, '\0');
        program.resize(
            zone_read(&desc, reinterpret_cast<uint8_t*>(program.data()), 0, desc.data_length));
        tool_image_close();
        // Data shorter than four bytes, or empty, compares as different and is refused too.
        if (program.compare(0, 4, "VUK:") != 0) {
            return tool_fail(TOOL_REFUSED,
                             "zone %s is not a VUK program (its data does not begin with VUK:)",
                             name.c_str());
        }
    }
    std::string file = args.words.size() > 1 ? args.words[1] : export_html_default_file(name);
    std::string texts[5];
    for (int i = 0; i < 5; ++i) {
        if (!read_file(fs::path(folder) / player_files[i], &texts[i])) return TOOL_REFUSED;
    }
    std::string error;
    // The indexes follow player_files, not the parameter order: 3 and 4 are the module's script
    // and wasm, 2 is the page's own script.
    std::string page =
        export_html_page(name, program, texts[0], texts[1], texts[3], texts[4], texts[2], &error);
    // A finished page cannot be empty, since it holds the scripts exactly once, so empty is a sure
    // sign of an error.
    if (page.empty()) return tool_fail(TOOL_REFUSED, "%s: %s", folder.c_str(), error.c_str());
    if (!tool_write_output(file, page)) return TOOL_REFUSED;
    // With "-" the page itself goes to standard output, where this line would end up mixed into
    // it.
    if (file != "-") std::printf("%s: %s, %zu bytes\n", name.c_str(), file.c_str(), page.size());
    return TOOL_DONE;
}
