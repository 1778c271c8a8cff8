/*
 * Lets the user paint an 8 x 8 or 16 x 16 sprite on a magnified grid, with a life-size preview
 * beside it, and save it to one of six slots. spredit_run shows the menu and hands the chosen size
 * to editor_open, which resets the state and repeats editor_pass until ESC is held. The passes
 * share editor, with the cursor, colour and zoom, and sprite_grid, with the cell values that
 * save_dialog exports. A full repaint goes grid, cells, legend, then screen_show, because
 * grid_draw clears the screen first.
 */
#include "spredit/editor.h"

#include <cstdio>

#include "platform/display.h"
#include "platform/draw.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "spredit/sprite_export.h"

EditorState editor = {};
// Stays 1 from one pass to the next while a contrast key is down, so a held key makes one step
// only.
uint8_t editor_contrast_latch = 0;

namespace {

// Top left pixel of the preview, one pixel per cell: a 16 x 16 sprite covers x 70..85 and y 5..20.
constexpr int16_t preview_x = 70;
constexpr int16_t preview_y = 5;
constexpr int32_t zoom_delay = 50;
constexpr int32_t pass_delay = 20;
constexpr int32_t save_delay = 100;

// The keys of each state of the editor, for the help over the picture.
constexpr ProgramKey menu_keys[] = {
    program_key(KEY_F1, "sprite 8 x 8"),
    program_key(KEY_F2, "sprite 16 x 16"),
    program_key(KEY_F3, "exit"),
};
constexpr ProgramKey edit_keys[] = {
    program_key(KEY_UP, "cursor up"),          program_key(KEY_DOWN, "cursor down"),
    program_key(KEY_LEFT, "cursor left"),      program_key(KEY_RIGHT, "cursor right"),
    program_key(KEY_F1, "colour white"),       program_key(KEY_F2, "colour light grey"),
    program_key(KEY_F3, "colour dark grey"),   program_key(KEY_F4, "colour black"),
    program_key(KEY_F5, "mask (see-through)"), program_key(KEY_B, "paint the cell"),
    program_key(KEY_Y, "fill every cell"),     program_key(KEY_PLUS, "zoom in"),
    program_key(KEY_MINUS, "zoom out"),        program_key(KEY_N, "a slower pass"),
    program_key(KEY_F6, "save to a slot"),     program_key(KEY_ESC, "to the menu"),
};
constexpr ProgramKey save_keys[] = {
    program_key(KEY_F1, "save in AVUKSPR1"), program_key(KEY_F2, "save in AVUKSPR2"),
    program_key(KEY_F3, "save in AVUKSPR3"), program_key(KEY_F4, "save in AVUKSPR4"),
    program_key(KEY_F5, "save in AVUKSPR5"), program_key(KEY_F6, "save in AVUKSPR6"),
    program_key(KEY_ESC, "do not save"),
};

template <int N>
void name_keys(const char* heading, const ProgramKey (&keys)[N]) {
    machine_program_keys(heading, keys, N);
}

const char* value_name(uint8_t value) {
    switch (value) {
        case VALUE_WHITE:
            return "white";
        case VALUE_MASK:
            return "mask";
        case VALUE_LIGHT_GREY:
            return "light grey";
        case VALUE_DARK_GREY:
            return "dark grey";
        default:
            return "black";
    }
}

// The editing keys, under the colour that painting uses now.
void name_edit_keys() {
    char heading[48];
    // The longest colour name, "light grey", makes 37 characters, which fits the 48 bytes with the
    // terminator.
    std::snprintf(heading, sizeof heading, "Sprite editor: painting in %s",
                  value_name(editor.current_value));
    name_keys(heading, edit_keys);
}

// The grid holds 16 x 16 values: a larger size is taken as 16.
int grid_side(uint8_t size) {
    return size > 16 ? 16 : size;
}

bool held(KeyPosition key) {
    return key_test(key.row, key.column) != 0;
}

void text(int16_t x, int16_t y, const char* line) {
    text_draw_narrow(x, y, line, 3, font_small);
}

// Neighbouring cells share their border pixels: at cell size 3, cell 2 spans 6..9 and cell 3
// starts at 9. Outlining one cell therefore also changes an edge of each cell beside it.
void cell_outline(int16_t x, int16_t y, uint8_t ink) {
    int16_t k = editor.cell_size;
    box(static_cast<int16_t>(x * k), static_cast<int16_t>(y * k), static_cast<int16_t>((x + 1) * k),
        static_cast<int16_t>((y + 1) * k), ink);
}

void redraw() {
    grid_draw(editor.size);
    cells_draw(editor.size);
    legend_draw();
    screen_show();
    // The pause spaces out the zoom steps while the key stays down.
    delay_x100(zoom_delay);
}

// The box covers the whole preview area, so whoever clears it must draw the cells again.
void save_box(uint8_t colour) {
    fill_rect(64, 0, 127, 20, colour);
}

// Contrast keys once per press, with the editor's own latch.
void contrast_keys() {
    if (held(KEY_CONTRAST_0)) {
        if (editor_contrast_latch == 0) adjust_step(0);
        // Both keys share the latch: going from one to the other with no pass in between makes no
        // second step.
        editor_contrast_latch = 1;
    } else if (held(KEY_CONTRAST_1)) {
        if (editor_contrast_latch == 0) adjust_step(1);
        editor_contrast_latch = 1;
    } else {
        editor_contrast_latch = 0;
    }
}

// 0 when nothing was chosen, else 8 or 16; -1 for exit.
int menu_choice() {
    if (held(KEY_F1)) return 8;
    if (held(KEY_F2)) return 16;
    if (held(KEY_F3)) return -1;
    return 0;
}

}  // namespace

// The cell value itself serves as the colour number, so mask cells keep a shade of their own in
// the grid, while the preview shows them white.
uint8_t value_grid_colour(uint8_t value) {
    return value;
}

uint8_t value_preview_colour(uint8_t value) {
    return value == VALUE_MASK ? COLOUR_WHITE : value;
}

void fill_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    auto on_x = [](int16_t x) { return x >= 0 && x <= 127; };
    auto on_y = [](int16_t y) { return y >= 0 && y <= 63; };
    // A rectangle with any edge off the screen is dropped whole, not clipped: x2 = 128 draws
    // nothing. Both corners belong to the rectangle.
    if (!on_x(x1) || !on_x(x2) || !on_y(y1) || !on_y(y2)) return;
    for (int16_t y = y1; y <= y2; ++y) hspan_put(x1, x2, y, colour);
}

void cell_draw(int16_t x, int16_t y, uint8_t value) {
    int16_t k = editor.cell_size;
    // Fills only the inside, leaving the outline alone: at cell size 4, cell 0 fills pixels 1..3,
    // and at size 2 just pixel 1.
    fill_rect(static_cast<int16_t>(x * k + 1), static_cast<int16_t>(y * k + 1),
              static_cast<int16_t>((x + 1) * k - 1), static_cast<int16_t>((y + 1) * k - 1),
              value_grid_colour(value));
    pixel_put(static_cast<int16_t>(preview_x + x), static_cast<int16_t>(preview_y + y),
              value_preview_colour(value));
}

void grid_draw(uint8_t size) {
    screen_clear();
    for (int16_t y = 0; y < grid_side(size); ++y) {
        for (int16_t x = 0; x < grid_side(size); ++x) {
            cell_outline(x, y, 0);
            cell_outline(x, y, 4);
        }
    }
}

void cells_draw(uint8_t size) {
    for (int16_t y = 0; y < grid_side(size); ++y) {
        // Values are stored column by column with a stride of 16 for either size: cell (2, 3) is
        // at 16 * 2 + 3 = 35.
        for (int16_t x = 0; x < grid_side(size); ++x) cell_draw(x, y, sprite_grid[16 * x + y]);
    }
}

void legend_draw() {
    struct Swatch {
        int16_t y;
        uint8_t colour;
        const char* label;
    };
    // Each swatch is 5 pixels high; the first starts at row 26, below the save box, which ends at
    // row 20.
    static const Swatch swatches[] = {
        {26, COLOUR_LIGHT_GREY, "F5 - mask"}, {32, COLOUR_WHITE, "F1 - white"},
        {38, COLOUR_GREY, "F2 - l gray"},     {44, COLOUR_DARK_GREY, "F3 - d gray"},
        {50, COLOUR_BLACK, "F4 - black"},
    };
    for (const Swatch& swatch : swatches) {
        fill_rect(65, swatch.y, 69, static_cast<int16_t>(swatch.y + 4), swatch.colour);
        text(71, swatch.y, swatch.label);
    }
    text(65, 56, "+/- zoom in/out");
}

// Only the size x size corner is written; with size 8 the rest of sprite_grid keeps its old
// values.
void grid_fill(uint8_t size, uint8_t value) {
    for (int x = 0; x < grid_side(size); ++x) {
        for (int y = 0; y < grid_side(size); ++y) sprite_grid[16 * x + y] = value;
    }
}

void save_dialog(uint8_t size) {
    save_box(COLOUR_LIGHT_GREY);
    text(70, 3, "Save to file:");
    text(70, 10, "F1 - F6 ?");
    screen_show();
    // Gives time to let go of F6, which opened this box and also stands for slot 6 in the loop
    // below.
    delay_x100(save_delay);
    static const KeyPosition slot_keys[6] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6};
    name_keys("Sprite editor: save the sprite", save_keys);
    uint8_t slot = 0;
    bool cancelled = false;
    // Polls until a key decides. Slot 0 means none yet; of several keys held the lowest slot wins,
    // and ESC counts only when no slot key is down.
    while (slot == 0 && !cancelled) {
        for (uint8_t i = 0; i < 6 && slot == 0; ++i) {
            if (held(slot_keys[i])) slot = static_cast<uint8_t>(i + 1);
        }
        if (slot == 0 && held(KEY_ESC)) cancelled = true;
    }
    const char* failure = nullptr;
    char saved[12] = "Saved to F?";
    if (cancelled) {
        // ESC leaves the box without saving. It is let go before the editor
        // goes on, which would take the same press for its own ESC.
        while (held(KEY_ESC)) {
        }
    } else {
        // The store is the editor's only while it saves: before, it takes in
        // what others stored meanwhile; after, it writes the sprite back and
        // leaves the store to them again. When the store cannot be taken back
        // (the image replaced by one that cannot be used, the wait for it
        // given up) nothing is written: the sprite stays in the editor for
        // another try, and the host has said why.
        if (!machine_store_claim()) {
            failure = "Not saved!";
        } else {
            if (sprite_export(size, slot) != 0) failure = "No room!";
            machine_store_release();
        }
    }
    if (!cancelled) {
        // Whichever way the save went, the box says so for a moment: a failed
        // save must not look like a success, nor a good one like nothing.
        saved[10] = static_cast<char>('0' + slot);
        // Index 10 is the '?' of "Saved to F?", so slot 3 reads "Saved to F3".
        save_box(COLOUR_LIGHT_GREY);
        text(70, 3, failure != nullptr ? failure : saved);
        screen_show();
        delay_x100(save_delay);
    }
    // Clearing the box also wipes the preview, which cells_draw puts back; the key help changes
    // from slots to editing again.
    save_box(COLOUR_WHITE);
    cells_draw(size);
    name_edit_keys();
}

bool editor_pass() {
    EditorState& e = editor;
    // Ink 4 is what grid_draw leaves on the outlines, so this takes the cursor mark off before the
    // cursor moves. The mark returns in ink 0 after any redraw, at the new position and cell size.
    cell_outline(e.cursor_x, e.cursor_y, 4);
    if (held(KEY_UP) && e.cursor_y > 0) --e.cursor_y;
    if (held(KEY_LEFT) && e.cursor_x > 0) --e.cursor_x;
    if (held(KEY_DOWN) && e.cursor_y < e.size - 1) ++e.cursor_y;
    if (held(KEY_RIGHT) && e.cursor_x < e.size - 1) ++e.cursor_x;
    // Filling comes before the colour keys are read, so a colour chosen in this pass fills only
    // from the next one, while B below paints with it at once.
    if (held(KEY_Y)) {
        grid_fill(e.size, e.current_value);
        cells_draw(e.size);
    }
    uint8_t value_before = e.current_value;
    if (held(KEY_F1)) e.current_value = VALUE_WHITE;
    if (held(KEY_F2)) e.current_value = VALUE_LIGHT_GREY;
    if (held(KEY_F3)) e.current_value = VALUE_DARK_GREY;
    if (held(KEY_F4)) e.current_value = VALUE_BLACK;
    // The tests are independent, so with several colour keys held the last one wins.
    if (held(KEY_F5)) e.current_value = VALUE_MASK;
    if (e.current_value != value_before) name_edit_keys();
    if (held(KEY_B)) {
        cell_draw(e.cursor_x, e.cursor_y, e.current_value);
        // Drawing alone would be lost at the next cells_draw; the stored value is what repaints
        // and the export use.
        sprite_grid[16 * e.cursor_x + e.cursor_y] = e.current_value;
    }
    // Cell sizes stay within 2..4: below 2 a cell has no inside to fill, and at 4 a 16-cell grid
    // ends at x 64, just left of the legend at 65.
    if (held(KEY_MINUS) && e.cell_size > 2) {
        --e.cell_size;
        redraw();
    }
    if (held(KEY_PLUS) && e.cell_size < 4) {
        ++e.cell_size;
        redraw();
    }
    if (held(KEY_N)) delay_x100(zoom_delay);
    cell_outline(e.cursor_x, e.cursor_y, 0);
    screen_show();
    delay_x100(pass_delay);
    contrast_keys();
    if (held(KEY_F6)) save_dialog(e.size);
    return !held(KEY_ESC);
}

// The fields come first because the later calls read them: name_edit_keys the colour, the drawing
// the cell size. The grid starts as all mask, so the sprite of an earlier call is not kept.
void editor_open(uint8_t size, int16_t cell_size) {
    editor.size = size;
    editor.cell_size = cell_size;
    editor.cursor_x = 0;
    editor.cursor_y = 0;
    editor.current_value = VALUE_BLACK;
    name_edit_keys();
    grid_fill(size, VALUE_MASK);
    grid_draw(size);
    cells_draw(size);
    legend_draw();
    screen_show();
    while (editor_pass()) {
    }
}

void spredit_run() {
    system_interrupts_enable(0);
    grey_mode(1);
    // The store is let go at the start and claimed again only inside save_dialog.
    machine_store_release();
    for (;;) {
        screen_clear();
        text(1, 1, "Sprites Editor v 0.8");
        text(1, 11, "F1- Sprite 8x8");
        text(1, 21, "F2- Sprite 16x16");
        text(1, 31, "F3- EXIT");
        text_draw_narrow(1, 57, "by the VUK team - see README", 1, font_small);
        screen_show();
        name_keys("Sprite editor", menu_keys);
        int choice = 0;
        while (choice == 0) choice = menu_choice();
        if (choice < 0) break;
        // Size 8 at 4 pixels a cell gives a grid 32 pixels wide, size 16 at 3 gives 48.
        editor_open(static_cast<uint8_t>(choice), choice == 8 ? 4 : 3);
    }
    grey_mode(0);
    system_interrupts_enable(1);
    machine_program_keys(nullptr, nullptr, 0);
}

// Clears all 256 cells to 0 whatever the sprite size; editor_open later writes the mask value over
// those it uses.
void spredit_state_reset() {
    for (uint8_t& value : sprite_grid) value = 0;
    editor = {};
    editor_contrast_latch = 0;
}

int vukspred_main(int, char**) {
    spredit_run();
    return 0;
}
