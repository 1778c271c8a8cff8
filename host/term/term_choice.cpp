// The choice of picture: what the terminal has, from its answers to the
// queries made when it opens, and which picture fits its size.
//
// The queries go out in one write, ending with the device attributes
// request (CSI c) that every terminal answers, so an answer that has not
// come before that one is not coming:
//   the kitty graphics query (a 1 x 1 image, a=q): answered with OK by a
//     terminal that has the protocol;
//   CSI 14 t and CSI 16 t: the text area and a cell in pixels, for the
//     pixel pictures' scale (TIOCGWINSZ's pixel fields are used first where
//     the terminal fills them in);
//   one sextant (U+1FB00) printed at the top left and the cursor position
//     asked for: one column further where the terminal knows the character;
//   the keyboard protocol's query (term_keys.cpp);
//   the device attributes, whose list has 4 where the terminal has sixel.
// A terminal's name is not taken for what it has.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/term/private/term_state.h"

namespace term_state {

namespace {

constexpr char graphics_query[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char pixel_size_query[] = "\x1b[14t\x1b[16t";
// The sextant, the position asked for, and the line cleared again.
constexpr char sextant_query[] = "\x1b[H\xf0\x9f\xac\x80\x1b[6n\x1b[2K\x1b[H";
// Taken for a cell when a pixel picture is asked for by hand and the
// terminal says nothing of its pixels.
constexpr int guessed_cell_width = 8;
constexpr int guessed_cell_height = 16;
constexpr int max_cell_pixels = 1024;

struct BlockShape {
    TermPicture picture;
    int columns;
    int rows;
};

constexpr BlockShape block_shapes[] = {
    {PICTURE_HALF, screen_width, screen_height / 2},
    {PICTURE_QUADRANT, screen_width / 2, screen_height / 2},
    {PICTURE_SEXTANT, screen_width / 2, (screen_height + 2) / 3},
};

const BlockShape* block_shape(TermPicture picture) {
    for (const BlockShape& shape : block_shapes) {
        if (shape.picture == picture) return &shape;
    }
    return nullptr;
}

bool pixel_picture(TermPicture picture) {
    return picture == PICTURE_KITTY || picture == PICTURE_SIXEL;
}

int cell_width_or_guess() {
    int width = cell_width_px();
    return width > 0 ? width : guessed_cell_width;
}

int cell_height_or_guess() {
    int height = cell_height_px();
    return height > 0 ? height : guessed_cell_height;
}

// The rows a pixel picture may take: a sixel image that reaches the bottom
// row scrolls the screen, so it stays above it.
int pixel_rows(TermPicture picture) {
    return picture == PICTURE_SIXEL ? term.rows - 1 : term.rows;
}

// Lays a picture out (term.picture_*); false when it does not fit.
bool lay_out(TermPicture picture) {
    if (const BlockShape* shape = block_shape(picture)) {
        if (term.columns < shape->columns || term.rows < shape->rows) return false;
        term.picture_rows = shape->rows;
        term.picture_columns = shape->columns;
        term.picture_top = (term.rows - shape->rows) / 2;
        term.picture_left = (term.columns - shape->columns) / 2;
        term.scale = 1;
        return true;
    }
    int cell_width = cell_width_or_guess();
    int cell_height = cell_height_or_guess();
    int rows = pixel_rows(picture);
    int scale =
        std::min(term.columns * cell_width / screen_width, rows * cell_height / screen_height);
    if (scale < 1) return false;
    if (scale > max_pixel_scale) scale = max_pixel_scale;
    term.scale = scale;
    term.picture_columns = (screen_width * scale + cell_width - 1) / cell_width;
    term.picture_rows = (screen_height * scale + cell_height - 1) / cell_height;
    term.picture_top = (rows - term.picture_rows) / 2;
    term.picture_left = (term.columns - term.picture_columns) / 2;
    return true;
}

bool pixels_known() {
    return cell_width_px() > 0 && cell_height_px() > 0;
}

}  // namespace

int cell_width_px() {
    return term.window_pixels_known ? term.window_cell_width : term.answer_cell_width;
}

int cell_height_px() {
    return term.window_pixels_known ? term.window_cell_height : term.answer_cell_height;
}

std::string probe_queries() {
    std::string out;
    TermPicture choice = term.choice;
    if (choice == PICTURE_BEST || choice == PICTURE_KITTY) out += graphics_query;
    if (choice == PICTURE_BEST || pixel_picture(choice)) out += pixel_size_query;
    if (choice == PICTURE_BEST) {
        out += sextant_query;
        term.position_owed = true;
    }
    return out;
}

void choose_picture() {
    TermPicture before = term.picture;
    TermPicture chosen = PICTURE_NONE;
    if (term.choice != PICTURE_BEST) {
        if (lay_out(term.choice)) chosen = term.choice;
    } else {
        const TermPicture order[] = {PICTURE_KITTY, PICTURE_SIXEL, PICTURE_HALF, PICTURE_QUADRANT,
                                     PICTURE_SEXTANT};
        for (TermPicture picture : order) {
            bool has = picture == PICTURE_KITTY     ? term.kitty && pixels_known()
                       : picture == PICTURE_SIXEL   ? term.sixel && pixels_known()
                       : picture == PICTURE_SEXTANT ? term.sextant
                                                    : true;
            if (has && lay_out(picture)) {
                chosen = picture;
                break;
            }
        }
    }
    term.picture = chosen;
    if (chosen != before && (term.grey_on || term.help_open)) clear_screen();
    forget_cells();
}

void probe_finished() {
    term.picture_known = true;
    term.position_owed = false;
    choose_picture();
}

void needed_size(int* columns, int* rows) {
    TermPicture choice = term.choice;
    if (pixel_picture(choice)) {
        *columns = (screen_width + cell_width_or_guess() - 1) / cell_width_or_guess();
        *rows = (screen_height + cell_height_or_guess() - 1) / cell_height_or_guess() +
                (choice == PICTURE_SIXEL ? 1 : 0);
        return;
    }
    if (choice == PICTURE_BEST) choice = term.sextant ? PICTURE_SEXTANT : PICTURE_QUADRANT;
    const BlockShape* shape = block_shape(choice);
    *columns = shape->columns;
    *rows = shape->rows;
}

void graphics_answer(const std::string& text) {
    // G, the keys up to ';', then the message.
    size_t semicolon = text.find(';');
    if (text.empty() || text[0] != 'G' || semicolon == std::string::npos) return;
    std::string keys = "," + text.substr(1, semicolon - 1) + ",";
    if (keys.find(",i=31,") == std::string::npos) return;
    if (term.answer_owed && text.compare(semicolon + 1, 2, "OK") == 0) term.kitty = true;
}

void attributes_answer(const std::string& parameters) {
    if (!term.answer_owed) return;
    // The class, then the attributes, split by ';'.
    size_t start = 0;
    bool first = true;
    while (start <= parameters.size()) {
        size_t end = parameters.find(';', start);
        if (end == std::string::npos) end = parameters.size();
        if (!first && parameters.compare(start, end - start, "4") == 0) term.sixel = true;
        first = false;
        start = end + 1;
    }
}

void size_answer(int kind, int height, int width) {
    if (height <= 0 || width <= 0) return;
    int cell_width = 0, cell_height = 0;
    if (kind == 6) {
        cell_width = width;
        cell_height = height;
    } else if (kind == 4 && term.answer_cell_width == 0 && term.columns > 0 && term.rows > 0) {
        // The text area: a cell is its share (unless the cell's own size
        // came first).
        cell_width = width / term.columns;
        cell_height = height / term.rows;
    } else {
        return;
    }
    if (cell_width < 1 || cell_height < 1 || cell_width > max_cell_pixels ||
        cell_height > max_cell_pixels) {
        return;
    }
    bool changed = cell_width != term.answer_cell_width || cell_height != term.answer_cell_height;
    term.answer_cell_width = cell_width;
    term.answer_cell_height = cell_height;
    // An answer to a query made since (a resize): the picture again.
    if (changed && term.picture_known && !term.window_pixels_known) choose_picture();
}

bool position_answer(int, int column) {
    if (!term.position_owed) return false;
    term.position_owed = false;
    term.sextant = column == 2;
    return true;
}

}  // namespace term_state
