/*
 * Builds the key help as lines of text and draws such lines into a pixel buffer. The two setters
 * keep the running program's keys and the connected pad's buttons in file-level records, which
 * help_lines reads on each call together with the fixed tables and the key map. help_layout calls
 * help_lines at shrinking text sizes until the result fits, so a layout can go stale when the
 * program or pad changes. help_raster knows nothing of the sections: it takes finished lines and
 * the line to start from.
 */
#include "host/screen/help_text.h"

#include <cstdio>

#include "host/input/key_map.h"
#include "host/screen/console_font.h"
#include "platform/keys.h"

namespace {

constexpr int cell_width = 6;
constexpr int cell_height = 8;
constexpr int max_dot = 4;
constexpr const char* more_below = "-- more: Up, Down, PageUp, PageDown --";

// add_table cuts cells at help_cell_width, so an entry has room for 22 characters; "F9, Ctrl+G
// record GIF" uses them all.
const char* const window_keys[] = {
    "F10, Ctrl+H  help",  "F11  full screen",  "F12  screenshot",   "F9, Ctrl+G  record GIF",
    "F8  record the run", "Ctrl+1..8  scale",  "Ctrl+plus  bigger", "Ctrl+minus  smaller",
    "Ctrl+C  break key",  "close window  end",
};

const char* const term_keys[] = {
    "F10, ?  help",
    "Ctrl+C  break key",
    "Ctrl+\\  quit",
};

const char* const page_keys[] = {
    "F10, Ctrl+H  help",
    "Ctrl+C  break key",
    "Esc  closes the help",
};

struct ProgramHelp {
    std::string heading;
    std::vector<std::string> cells;
};

// Both records hold copies, so callers need not keep their strings after setting them. Having no
// cells hides the program section, while an empty heading hides the pad section.
ProgramHelp program_help;
ProgramHelp pad_help;

// The first entry of key_map wins when several PC keys share a position. "?" stands for a position
// inside the matrix that no entry has.
const char* pc_key_at(int row, int column) {
    if (!key_position_inside(row, column)) return "any key";
    for (const KeyMapEntry& entry : key_map) {
        if (entry.row == row && entry.column == column) return entry.pc_key;
    }
    return "?";
}

std::string pad(std::string text, size_t width) {
    if (text.size() > width) text.resize(width);
    text.append(width - text.size(), ' ');
    return text;
}

std::string key_cell(const KeyMapEntry& entry) {
    char text[48];
    char position[8];
    std::snprintf(position, sizeof position, "%d,%d", entry.row, entry.column);
    // The field widths put the position at column 12 and the code at column 18, which must match
    // the header cell in help_lines. A key with code 0 shows a dash.
    if (entry.code != 0) {
        std::snprintf(text, sizeof text, "%-11s %-5s %d", entry.pc_key, position, entry.code);
    } else {
        std::snprintf(text, sizeof text, "%-11s %-5s -", entry.pc_key, position);
    }
    return text;
}

// Cells in column-major order, `columns` to a line.
void add_table(std::vector<std::string>* lines, const std::vector<std::string>& cells, int columns,
               size_t width) {
    size_t count = cells.size();
    // Rounded up: 10 cells in 4 columns take 3 rows, so the first line holds cells 0, 3, 6 and 9
    // and the second 1, 4 and 7. columns must be at least 1, which help_lines ensures.
    size_t rows = (count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
    for (size_t r = 0; r < rows; ++r) {
        std::string line;
        for (size_t c = 0; c < static_cast<size_t>(columns); ++c) {
            size_t index = c * rows + r;
            if (index >= count) break;
            if (c > 0) line += std::string(help_column_gap, ' ');
            line += pad(cells[index], help_cell_width);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.size() > width) line.resize(width);
        lines->push_back(line);
    }
}

}  // namespace

const HandheldKey handheld_keys[handheld_key_count] = {
    {"EXE", "Enter", "Enter"},
    {"BREAK", "Pause, Ctrl+C", "Ctrl+C"},
    {"ESC", "Escape", "Escape"},
    {"F1-F6", "F1-F6", "F1-F6"},
    {"UP", "Up", "Up"},
    {"DOWN", "Down", "Down"},
    {"LEFT", "Left", "Left"},
    {"RIGHT", "Right", "Right"},
    {"CONTRAST0", "PageDown", "PageDown"},
    {"CONTRAST1", "PageUp", "PageUp"},
};

void help_set_program_keys(const char* heading, const ProgramKey* keys, int count) {
    // Cleared before the checks, so a call with nothing to list also takes the old keys away.
    program_help = {};
    if (heading == nullptr || keys == nullptr || count <= 0) return;
    program_help.heading = heading;
    for (int i = 0; i < count; ++i) {
        program_help.cells.push_back(std::string(pc_key_at(keys[i].row, keys[i].column)) + "  " +
                                     (keys[i].action != nullptr ? keys[i].action : ""));
    }
}

void help_set_pad(const char* name, const std::vector<std::string>& cells) {
    pad_help = {};
    if (name == nullptr) return;
    pad_help.heading = std::string("Pad buttons (") + name + ")";
    pad_help.cells = cells;
}

std::vector<std::string> help_lines(int width, HelpFor who) {
    // A negative width converted to size_t would become a huge limit, so widths of 0 or less give
    // lines of at most one character.
    size_t limit = width > 0 ? static_cast<size_t>(width) : 1;
    // The last column has no gap after it, so one gap is added to the width: 46 gives 48 / 24 = 2
    // columns, 45 gives 1.
    int columns = (width + help_column_gap) / (help_cell_width + help_column_gap);
    if (columns < 1) columns = 1;
    std::vector<std::string> lines;
    auto add = [&](std::string line) {
        if (line.size() > limit) line.resize(limit);
        lines.push_back(line);
    };
    if (!program_help.cells.empty()) {
        add(program_help.heading);
        add_table(&lines, program_help.cells, columns, limit);
        add("");
    }
    add("Key names in programs");
    std::vector<std::string> names;
    for (const HandheldKey& key : handheld_keys) {
        std::string cell = key.name;
        if (cell.size() < 5) cell.append(5 - cell.size(), ' ');
        names.push_back(cell + "  " + (who == HELP_TERM ? key.term_keys : key.pc_keys));
    }
    add_table(&lines, names, columns, limit);
    add("");
    if (!pad_help.heading.empty()) {
        add(pad_help.heading);
        add_table(&lines, pad_help.cells, columns, limit);
        add("");
    }
    add("VUK keys: PC key, matrix position, key code");
    add("");
    // One header cell per column makes add_table produce a single line, with a header above each
    // column of keys.
    std::vector<std::string> headers(static_cast<size_t>(columns), "PC key      pos   code");
    add_table(&lines, headers, columns, limit);
    std::vector<std::string> cells;
    for (const KeyMapEntry& entry : key_map) cells.push_back(key_cell(entry));
    add_table(&lines, cells, columns, limit);
    add("");
    // Both arrays are indexed by who, so their order must follow the values of HelpFor.
    static const char* const titles[] = {"Window keys", "Terminal keys", "Page keys"};
    static const char* const closing[] = {"The program waits: F10, Ctrl+H or Esc closes this help",
                                          "The program waits: F10, ? or Esc closes this help",
                                          "The program waits: F10, Ctrl+H or Esc closes this help"};
    add(titles[who]);
    cells.clear();
    if (who == HELP_WINDOW) {
        cells.assign(std::begin(window_keys), std::end(window_keys));
    } else if (who == HELP_TERM) {
        cells.assign(std::begin(term_keys), std::end(term_keys));
    } else {
        cells.assign(std::begin(page_keys), std::end(page_keys));
    }
    add_table(&lines, cells, columns, limit);
    add("");
    add(closing[who]);
    return lines;
}

HelpLayout help_layout(int width, int height, HelpFor who) {
    HelpLayout layout;
    // A larger dot leaves fewer columns, which can make the help longer, so the lines are built
    // anew for each size tried. A 1280 x 640 picture gives 53 columns and 20 rows at dot 4, but
    // 106 and 40 at dot 2. When no size fits, the loop runs out with the values of dot 1 in place.
    for (int dot = max_dot; dot >= 1; --dot) {
        layout.dot = dot;
        layout.columns = width / (cell_width * dot);
        layout.rows = height / (cell_height * dot);
        if (layout.columns < help_cell_width) continue;
        if (static_cast<int>(help_lines(layout.columns, who).size()) <= layout.rows) break;
    }
    return layout;
}

void help_raster(uint32_t* pixels, int width, int height, const std::vector<std::string>& lines,
                 int first_line, uint32_t ink, uint32_t paper) {
    for (int i = 0; i < width * height; ++i) pixels[i] = paper;
    int rows = height / cell_height;
    int count = static_cast<int>(lines.size());
    if (first_line < 0) first_line = 0;
    for (int row = 0; row < rows && first_line + row < count; ++row) {
        std::string text = lines[static_cast<size_t>(first_line + row)];
        if (row == rows - 1 && first_line + row < count - 1) text = more_below;
        for (size_t i = 0; i < text.size(); ++i) {
            int left = 1 + static_cast<int>(i) * cell_width;
            // Stops before a glyph that would run over the right edge into the next buffer row: at
            // width 128 the 21st character starts at 121 and fits, the 22nd would start at 127.
            if (left + console_glyph_width > width) break;
            for (int dy = 0; dy < console_glyph_height; ++dy) {
                uint8_t bits = console_glyph_row(text[i], dy);
                uint32_t* at = pixels + (row * cell_height + dy) * width + left;
                for (int dx = 0; dx < console_glyph_width; ++dx) {
                    if ((bits >> (console_glyph_width - 1 - dx) & 1) != 0) at[dx] = ink;
                }
            }
        }
    }
}
