// The help text and its layout, the window's own keys, and the key map as
// docs/desktop.md shows it.
#include "host/screen/help_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "host/input/key_map.h"
#include "host/input/key_script.h"
#include "host/input/pad_map.h"
#include "host/window/window_keys.h"
#include "tests/host/probe_output.h"
#include "tests/support/run.h"

namespace {

std::string all_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(HelpText, EveryKeyInEveryWidth) {
    for (int width : {22, 40, 64, 80, 128, 200}) {
        SCOPED_TRACE(width);
        for (HelpFor who : {HELP_WINDOW, HELP_TERM, HELP_PAGE}) {
            std::vector<std::string> lines = help_lines(width, who);
            for (const std::string& line : lines) {
                EXPECT_LE(static_cast<int>(line.size()), width) << line;
            }
            std::string text = all_text(lines);
            for (const KeyMapEntry& entry : key_map) {
                EXPECT_NE(text.find(std::string(entry.pc_key) + " "), std::string::npos)
                    << entry.pc_key;
            }
            const char* own[] = {"F12  screenshot", "F10, ?  help", "F10, Ctrl+H  help"};
            EXPECT_NE(text.find(own[who]), std::string::npos);
        }
    }
    // A wide terminal puts the table in columns: it fits in 32 rows.
    EXPECT_LE(help_lines(128, HELP_TERM).size(), 32u);
    EXPECT_NE(all_text(help_lines(128, HELP_TERM)).find("Enter       1,2   95"), std::string::npos);
}

// The handheld's key names that programs print ("Press EXE", "BREAK ends")
// are all in the help with the PC keys that hold their positions, also at
// the width of a window at scale 1 (21 characters).
TEST(HelpText, NamesTheHandheldKeysByTheirPCKeys) {
    auto position_of_name = [](const std::string& name) {
        uint8_t row = 0, column = 0;
        EXPECT_TRUE(key_script_key(name, &row, &column)) << name;
        return std::make_pair(int{row}, int{column});
    };
    // Pairs of a handheld name and a PC key said to stand for it.
    std::set<std::pair<int, int>> covered;
    for (const HandheldKey& key : handheld_keys) {
        for (const char* list : {key.pc_keys, key.term_keys}) {
            SCOPED_TRACE(std::string(key.name) + ": " + list);
            std::vector<std::pair<std::string, std::string>> pairs;
            if (std::string(key.name) == "F1-F6") {
                EXPECT_STREQ(list, "F1-F6");
                for (const char* f : {"F1", "F2", "F3", "F4", "F5", "F6"}) pairs.push_back({f, f});
            } else {
                std::string text = list;
                size_t at = 0;
                for (size_t comma; (comma = text.find(", ", at)) != std::string::npos;
                     at = comma + 2)
                    pairs.push_back({key.name, text.substr(at, comma - at)});
                pairs.push_back({key.name, text.substr(at)});
            }
            for (const auto& [name, pc_key] : pairs) {
                const KeyMapEntry* entry = key_map_by_name(pc_key.c_str());
                ASSERT_NE(entry, nullptr) << pc_key;
                EXPECT_EQ(std::make_pair(int{entry->row}, int{entry->column}),
                          position_of_name(name))
                    << name << " " << pc_key;
                covered.insert(position_of_name(name));
            }
        }
    }
    // Every position a key script can name is in the list.
    for (int row = 0; row < key_script_rows; ++row) {
        for (int column = 0; column < key_script_columns; ++column) {
            if (key_script_name(row, column) == nullptr) continue;
            EXPECT_EQ(covered.count({row, column}), 1u) << key_script_name(row, column);
        }
    }
    for (int width : {21, 80}) {
        SCOPED_TRACE(width);
        std::string window = all_text(help_lines(width, HELP_WINDOW));
        std::string term = all_text(help_lines(width, HELP_TERM));
        for (const char* cell :
             {"EXE    Enter", "ESC    Escape", "F1-F6  F1-F6", "UP     Up", "CONTRAST1  PageUp"}) {
            EXPECT_NE(window.find(cell), std::string::npos) << cell;
            EXPECT_NE(term.find(cell), std::string::npos) << cell;
        }
        EXPECT_NE(window.find("BREAK  Pause, Ctrl+C"), std::string::npos);
        EXPECT_NE(term.find("BREAK  Ctrl+C"), std::string::npos);
        // Before the table of every key.
        EXPECT_LT(window.find("EXE    Enter"), window.find("VUK keys"));
    }
}

TEST(HelpText, LayoutFitsTheWindowOrScrolls) {
    struct Case {
        int width, height;
        int dot;
        bool fits;
    };
    const Case cases[] = {
        {768, 384, 1, true},    // scale 6
        {1920, 1080, 3, true},  // full screen
        {128, 64, 1, false},    // scale 1: the lines scroll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        HelpLayout layout = help_layout(c.width, c.height, HELP_WINDOW);
        EXPECT_EQ(layout.dot, c.dot);
        EXPECT_EQ(layout.columns, c.width / (6 * c.dot));
        EXPECT_EQ(layout.rows, c.height / (8 * c.dot));
        EXPECT_EQ(static_cast<int>(help_lines(layout.columns, HELP_WINDOW).size()) <= layout.rows,
                  c.fits);
    }
}

TEST(HelpText, RasterDrawsGlyphsInCellsAndSaysWhenMoreIsBelow) {
    constexpr int width = 24, height = 16;  // 4 cells of 6 x 8 on 2 rows
    const std::string more = "-- more: Up, Down, PageUp, PageDown --";
    uint32_t three[width * height], shown[width * height], two[width * height];
    help_raster(three, width, height, {"A", "B", "C"}, 0, 1, 0);
    help_raster(shown, width, height, {"A", more}, 0, 1, 0);
    help_raster(two, width, height, {"A", "B"}, 0, 1, 0);
    // "A": top row .###. from x = 1 in the first cell.
    const uint32_t top_of_a[7] = {0, 0, 1, 1, 1, 0, 0};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(three[x], top_of_a[x]) << x;
    // With a line left below, the last row says so instead.
    EXPECT_TRUE(std::equal(three, three + width * height, shown));
    EXPECT_FALSE(std::equal(two, two + width * height, shown));
    // Scrolled by one, "B" comes first.
    help_raster(shown, width, height, {"B", "C"}, 0, 1, 0);
    help_raster(three, width, height, {"A", "B", "C"}, 1, 1, 0);
    EXPECT_TRUE(std::equal(three, three + width * height, shown));
}

TEST(WindowKeyCommands, Table) {
    struct Case {
        int usage;
        bool ctrl;
        WindowCommand command;
        int scale;
    };
    const Case cases[] = {
        {66, false, WINDOW_RECORD, 0},     {66, true, WINDOW_RECORD, 0},
        {67, false, WINDOW_HELP, 0},       {68, false, WINDOW_FULLSCREEN, 0},
        {69, false, WINDOW_SCREENSHOT, 0}, {11, true, WINDOW_HELP, 0},
        {11, false, WINDOW_NONE, 0},       {10, true, WINDOW_RECORD, 0},
        {30, true, WINDOW_SCALE_SET, 1},   {37, true, WINDOW_SCALE_SET, 8},
        {38, true, WINDOW_NONE, 0},        {30, false, WINDOW_NONE, 0},
        {46, true, WINDOW_SCALE_UP, 0},    {87, true, WINDOW_SCALE_UP, 0},
        {45, true, WINDOW_SCALE_DOWN, 0},  {86, true, WINDOW_SCALE_DOWN, 0},
        {46, false, WINDOW_NONE, 0},       {6, true, WINDOW_NONE, 0},  // Ctrl+C: break key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.usage) + (c.ctrl ? " ctrl" : ""));
        WindowKey key = window_key_command(c.usage, c.ctrl);
        EXPECT_EQ(key.command, c.command);
        EXPECT_EQ(key.scale, c.scale);
    }
}

// docs/desktop.md holds the key map as `vuk keys` prints it.
TEST(DesktopDoc, KeyMapIsTheOnePrinted) {
    std::string printed = key_map_printed();
    std::string doc = read_file(std::string(VUK_SOURCE_DIR) + "/docs/desktop.md");
    const std::string marker = "<!-- vuk keys -->\n```\n";
    size_t start = doc.find(marker);
    ASSERT_NE(start, std::string::npos) << "no key map block in docs/desktop.md";
    start += marker.size();
    size_t end = doc.find("```", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(doc.substr(start, end - start), printed)
        << "docs/desktop.md: copy the output of `vuk keys` into its key map block";
}

// A program's own keys come first, each under the PC key that stands for
// its matrix position, and go when the program takes them away.
TEST(HelpText, TheProgramsOwnKeysFirst) {
    const ProgramKey keys[] = {{8, 6, "paint the cell"}, {2, 3, "zoom in"}, {10, 1, "save"}};
    help_set_program_keys("Sprite editor: painting in white", keys, 3);
    for (HelpFor who : {HELP_WINDOW, HELP_TERM}) {
        std::vector<std::string> lines = help_lines(80, who);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Sprite editor: painting in white");
        std::string text = all_text(lines);
        EXPECT_LT(text.find("B  paint the cell"), text.find("VUK keys"));
        EXPECT_NE(text.find("6  zoom in"), std::string::npos);
        EXPECT_NE(text.find("F6  save"), std::string::npos);
    }
    help_set_program_keys(nullptr, nullptr, 0);
    EXPECT_EQ(all_text(help_lines(80, HELP_WINDOW)).find("paint the cell"), std::string::npos);
}

// A connected pad's buttons stand beside the key names, and go with it.
TEST(HelpText, ThePadsButtonsBesideTheKeyNames) {
    help_set_pad("VUK test pad", pad_map_cells(pad_map_default()));
    for (HelpFor who : {HELP_WINDOW, HELP_PAGE}) {
        std::string text = all_text(help_lines(80, who));
        size_t heading = text.find("Pad buttons (VUK test pad)");
        ASSERT_NE(heading, std::string::npos) << text;
        EXPECT_LT(text.find("Key names in programs"), heading);
        EXPECT_LT(text.find("Back+Start  BREAK"), text.find("VUK keys"));
        EXPECT_GT(text.find("A  EXE"), heading);
    }
    help_set_pad(nullptr, {});
    EXPECT_EQ(all_text(help_lines(80, HELP_WINDOW)).find("Pad buttons"), std::string::npos);
}

}  // namespace
