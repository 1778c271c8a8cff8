#include "tools/tokens_command.h"

#include <sys/stat.h>

#include <cstdio>

#include "host/image/ram_image.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "platform/zone.h"
#include "tools/front_end_check.h"
#include "tools/run_command.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

namespace {

constexpr uint16_t text_type = 1;

std::string table_name(const SymbolTable* table, uint8_t index) {
    if (index < table->count) return table->names[index];
    return "?" + std::to_string(index);
}

std::string byte_shown(uint8_t c) {
    if (c >= 32 && c < 127) return std::string(1, static_cast<char>(c));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

const SymbolTable* table_of(uint8_t sigil, const TokenizerTables& tables) {
    switch (sigil) {
        case '%':
            return tables.ints;
        case '$':
            return tables.strings;
        case '^':
            return tables.sprites;
        case '[':
            return tables.bitmaps;
        default:
            return tables.arrays;
    }
}

// A number literal at pos ('.', an optional '-', digit bytes), read as the
// interpreter reads it: 16 bits, wrapping. Returns its length, 0 when pos
// holds no literal.
uint32_t number_at(const uint8_t* image, uint32_t pos, uint32_t end, std::string* shown) {
    uint32_t at = pos + 1;
    bool negative = at < end && image[at] == '-';
    if (negative) ++at;
    if (at >= end || image[at] > 9) return 0;
    uint16_t value = 0;
    while (at < end && image[at] <= 9) value = static_cast<uint16_t>(value * 10 + image[at++]);
    if (negative) value = static_cast<uint16_t>(-value);
    *shown = std::to_string(static_cast<int16_t>(value));
    return at - pos;
}

// One statement: the elements from pos to the line end.
std::string statement_text(const uint8_t* image, uint32_t pos, uint32_t end,
                           const TokenizerTables& tables) {
    std::string text;
    while (pos < end) {
        uint8_t b = image[pos];
        uint32_t step = token_element_bytes(image, pos, end);
        if (b == '#' && pos + 1 < end) {
            uint8_t k = image[pos + 1];
            text += "#";
            text += k < keyword_count ? keyword_table[k] : "?" + std::to_string(k);
            if (step == 3) text += " " + table_name(tables.functions, image[pos + 2]);
            // The separator after the keyword is not in the image.
            if (pos + step < end) text += " ";
        } else if (is_sigil(b) && step == 2) {
            text += static_cast<char>(b) + table_name(table_of(b, tables), image[pos + 1]);
        } else if (b == '"') {
            for (uint32_t i = pos; i < pos + step && i < end; ++i) text += byte_shown(image[i]);
        } else if (b == '.') {
            std::string number;
            uint32_t length = number_at(image, pos, end, &number);
            if (length > 0) step = length;
            text += length > 0 ? number : ".";
        } else if (b <= 9) {
            text += static_cast<char>('0' + b);
        } else {
            text += byte_shown(b);
        }
        pos += step;
    }
    return text;
}

void names_line(std::string* out, const char* kind, const SymbolTable* table, int first) {
    char head[64];
    int count = table->count - first;
    std::snprintf(head, sizeof head, "%-9s %3d of %d", kind, count, table->capacity - first);
    *out += head;
    for (int i = first; i < table->count; ++i) *out += std::string(" ") + table->names[i];
    *out += "\n";
}

void print_listing(int lines_added) {
    std::string text = token_listing(token_image, token_length, lines_added, tokenizer_tables());
    std::fwrite(text.data(), 1, text.size(), stdout);
}

bool is_file(const std::string& path) {
    struct stat info;
    return path == "-" || stat(path.c_str(), &info) == 0;
}

// The text of zone `name` in the image: TOOL_DONE, or the status after a
// message.
int zone_text(const std::string& name, std::string* text) {
    if (!tool_name_ok(name)) return TOOL_REFUSED;
    if (!tool_image_open()) return TOOL_BAD_IMAGE;
    ZoneDesc desc;
    bool found = zone_find(text_type, name.c_str(), &desc) >= 0;
    if (found) {
        text->assign(desc.data_length, '\0');
        text->resize(
            zone_read(&desc, reinterpret_cast<uint8_t*>(text->data()), 0, desc.data_length));
    }
    tool_image_close();
    if (!found) {
        return tool_fail(TOOL_REFUSED, "no file or zone %s", zone_text_printable(name).c_str());
    }
    return TOOL_DONE;
}

}  // namespace

std::string token_listing(const uint8_t* image, uint32_t length, int lines_added,
                          const TokenizerTables& tables) {
    std::string out = "  pos  line  statement\n";
    int line = 1;
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t end = pos;
        while (end < length && image[end] != TOKEN_LINE_END) {
            end += token_element_bytes(image, end, length);
        }
        if (end > length) end = length;
        if (end > pos) {
            char head[32];
            int shown_line = line - lines_added < 1 ? 1 : line - lines_added;
            std::snprintf(head, sizeof head, "%5u %5d  ", pos, shown_line);
            out += head + statement_text(image, pos, end, tables) + "\n";
        }
        pos = end + 1;
        ++line;
    }
    out += "\n";
    // Entry 0 of the functions is MAIN; the listing shows where each body
    // starts.
    char head[64];
    std::snprintf(head, sizeof head, "%-9s %3d of %d", "functions", tables.functions->count,
                  tables.functions->capacity);
    out += head;
    for (int f = 0; f < tables.functions->count; ++f) {
        out += std::string(" ") + tables.functions->names[f] + "@" +
               std::to_string(functions[f].body_start);
    }
    out += "\n";
    names_line(&out, "integers", tables.ints, 0);
    names_line(&out, "strings", tables.strings, 0);
    names_line(&out, "arrays", tables.arrays, 0);
    names_line(&out, "sprites", tables.sprites, 0);
    std::snprintf(head, sizeof head, "%-9s %3d of %d", "bitmaps", tables.bitmaps->count,
                  tables.bitmaps->capacity);
    out += head;
    for (int b = 0; b < tables.bitmaps->count; ++b) {
        const uint8_t* bitmap = b < bitmap_capacity ? bitmaps[b] : nullptr;
        std::string size = bitmap == nullptr
                               ? "undefined"
                               : std::to_string(bitmap[3]) + "x" + std::to_string(bitmap[2]);
        out += std::string(" ") + tables.bitmaps->names[b] + "(" + size + ")";
    }
    out += "\n";
    return out;
}

int tool_tokens(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (args.words.size() != 1) return tool_fail(TOOL_REFUSED, "usage: vuk tokens SOURCE");
    const std::string& source_arg = args.words[0];
    std::string source, label;
    int lines_added = 0;
    if (is_file(source_arg)) {
        std::string text;
        bool over = false;
        if (!tool_read_input(source_arg, 2 * zone_data_max_bytes, &text, &over)) {
            return TOOL_REFUSED;
        }
        source = run_source_text(text);
        lines_added = run_source_lines_added(text);
        label = tool_file_label(source_arg);
        if (over || source.size() > zone_data_max_bytes) {
            return tool_fail(TOOL_REFUSED, "%s is too large for a zone: at most %u bytes",
                             label.c_str(), zone_data_max_bytes);
        }
    } else {
        int status = zone_text(source_arg, &source);
        if (status != TOOL_DONE) return status;
        label = zone_text_printable(source_arg);
    }
    FrontEndCheck check = front_end_check(source, label, lines_added, print_listing);
    if (!check.done) return tool_fail(TOOL_REFUSED, "%s could not be tokenized", label.c_str());
    std::fputs(check.diagnostic.c_str(), stderr);
    return check.clean ? TOOL_DONE : TOOL_REFUSED;
}
