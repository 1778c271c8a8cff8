/*
 * Turns a PNG picture into `#BITM` text, and draws such text back as a PNG sheet. One way, options
 * are split from the plain words, the cells come from the picture's label or from an even grid,
 * their pixels are matched to shades, and the text goes to the output `-`, a zone or an existing
 * program. The other way, the text of a file or zone is parsed, laid out eight bitmaps to a row
 * and written with a label. Both ways share the shade table and the label's units: positions count
 * bitmap pixels, before scaling.
 */
#include "tools/bitm_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/source/line_ends.h"
#include "platform/zone.h"
#include "tools/bitm_text.h"
#include "tools/png_file.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"
#include "tools/zone_name.h"

namespace {

// Bounds both `--scale` and the scale a label may state, so a sheet is not written at a scale that
// cells_from_labels would refuse.
constexpr int scale_max = 32;

// The order of the table matters: on a tie nearest_shade keeps the earlier entry. Transparent has
// no entry, because it is told by alpha and not by lightness.
struct Shade {
    uint8_t value;
    uint8_t level;  // lightness in the picture
};
constexpr Shade shades[4] = {
    {PIXEL_WHITE, 255}, {PIXEL_GREY, 128}, {PIXEL_DARK_GREY, 64}, {PIXEL_BLACK, 0}};

// Options that take a value ("--size 8" or "--size=8") are taken out of
// argv first; the rest goes to the tool's usual parser.
struct ValueOption {
    // Spelled with its dashes and without the `=`.
    const char* name;
    std::string value;
    // Tells an absent option from one given with an empty value, as in `--size=`.
    bool given = false;
};

bool take_values(const char* command, int argc, char** argv, ValueOption* options, int count,
                 ToolArgs* args) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        bool taken = false;
        for (int k = 0; k < count && !taken; ++k) {
            // A prefix match alone is not enough: the character after it has to be `=`, so
            // `--sizes` is not taken for `--size` and goes on to the usual parser.
            size_t length = std::strlen(options[k].name);
            if (std::strcmp(argv[i], options[k].name) == 0) {
                if (i + 1 == argc) {
                    tool_command_usage_error(command);
                    return false;
                }
                // Stepping `i` here keeps the value from being looked at as a word of its own,
                // even when it begins with dashes.
                options[k].value = argv[++i];
                options[k].given = taken = true;
            } else if (std::strncmp(argv[i], options[k].name, length) == 0 &&
                       argv[i][length] == '=') {
                options[k].value = argv[i] + length + 1;
                options[k].given = taken = true;
            }
        }
        if (!taken) rest.push_back(argv[i]);
    }
    return tool_args_parse(static_cast<int>(rest.size()), rest.data(), {}, args);
}

// Both bounds are included, and `*value` is left alone on failure. The whole text has to be the
// number: `8x` stops at the `x` and is refused. Empty text needs its own test, since strtol then
// stops at the final zero just as it does after a good number.
bool number_in(const std::string& text, int low, int high, int* value) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

// Ignores alpha, so it also serves for the hidden colour of transparent pixels. The weights add up
// to 1000, which keeps white at 255. Pure red gives 299 * 255 / 1000 = 76, which is 12 from dark
// grey and 52 from grey, so it becomes dark grey.
uint8_t nearest_shade(const uint8_t* rgba) {
    int luma = (299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2]) / 1000;
    const Shade* best = &shades[0];
    for (const Shade& s : shades) {
        // The strict comparison settles ties: a luma of 96 is 32 away from both grey and dark
        // grey, and stays grey.
        if (std::abs(luma - s.level) < std::abs(luma - best->level)) best = &s;
    }
    return best->value;
}

uint8_t shade_of(const uint8_t* rgba) {
    return rgba[3] < 128 ? PIXEL_TRANSPARENT : nearest_shade(rgba);
}

// One cell of the picture: where it lies (in bitmap pixels) and its name.
struct Cell {
    // Taken from a label it is unchecked text until bitm_from_png has passed it through
    // bitm_name_problem.
    std::string name;
    int x = 0, y = 0, size = 8;
};

// The cells a label lists, at most bitm_max_count of them kept; *count is
// how many it lists. False when it is damaged.
bool cells_from_labels(const std::string& label, int* scale, std::vector<Cell>* cells,
                       size_t* count) {
    // Read word by word, so line breaks and spaces separate alike.
    std::istringstream lines(label);
    std::string word;
    *scale = 1;
    *count = 0;
    while (lines >> word) {
        // A lower-case word cannot be a valid bitmap name, so this keyword does not clash with a
        // cell.
        if (word == "scale") {
            if (!(lines >> *scale) || *scale < 1 || *scale > scale_max) return false;
            continue;
        }
        Cell c;
        c.name = word;
        if (!(lines >> c.x >> c.y >> c.size) || (c.size != 8 && c.size != 16)) return false;
        // Limits the positions before cells_pixels adds the size and multiplies by the scale.
        // Whether the cell really fits the picture is tested there.
        if (c.x < 0 || c.y < 0 || c.x > png_side_max || c.y > png_side_max) return false;
        // Counting goes on after the last kept cell, so the caller can refuse the label with the
        // number it really lists, while a huge label does not grow the vector.
        if (cells->size() < size_t(bitm_max_count)) cells->push_back(c);
        ++*count;
    }
    // A label with a scale line but no cells counts as damaged.
    return *count > 0;
}

// `index` starts at 0 and the names at 1: HERO at index 0 of 4 becomes HERO1, while a single
// bitmap stays HERO.
std::string numbered(const std::string& name, size_t index, size_t count) {
    return count == 1 ? name : name + std::to_string(index + 1);
}

std::string failure(const std::string& file, const std::string& what) {
    return zone_text_printable(file) + " " + what;
}

// The grid of a picture without labels: cells of `size`, named NAME1...
bool grid_cells(const RgbaPicture& p, const std::string& file, const std::string& name, int size,
                std::vector<Cell>* cells, std::string* why) {
    // 16 is taken only when both sides allow it: 32 x 16 pixels make two cells of 16, 24 x 16 make
    // six cells of 8. A sheet of small bitmaps whose sides happen to divide by 16 therefore needs
    // an explicit size of 8.
    if (size == 0) size = p.width % 16 == 0 && p.height % 16 == 0 ? 16 : 8;
    if (p.width % size != 0 || p.height % size != 0) {
        char what[96];
        std::snprintf(what, sizeof what, "is %d x %d pixels, not a whole number of %d x %d cells",
                      p.width, p.height, size, size);
        *why = failure(file, what);
        return false;
    }
    size_t count = size_t(p.width / size) * size_t(p.height / size);
    if (count > bitm_max_count) {
        char what[96];
        std::snprintf(what, sizeof what, "holds %zu cells of %d x %d; a program has at most %d",
                      count, size, size, bitm_max_count);
        *why = failure(file, what);
        return false;
    }
    // The last name has the highest number and so is the longest; testing it covers the others.
    // HERO with 9 cells ends in HERO9 and fits, with 12 it ends in HERO12 and is refused.
    if (numbered(name, count - 1, count).size() > bitm_name_max_chars) {
        char what[128];
        std::snprintf(what, sizeof what,
                      "%zu bitmaps named %s... would need names longer than %d characters", count,
                      name.c_str(), bitm_name_max_chars);
        *why = what;
        return false;
    }
    for (int y = 0; y < p.height / size; ++y) {
        for (int x = 0; x < p.width / size; ++x) {
            // The running size of `cells` is the number of the next cell, so the vector has to be
            // empty on entry. Cells are numbered left to right, then down.
            size_t index = cells->size();
            cells->push_back({numbered(name, index, count), x * size, y * size, size});
        }
    }
    return true;
}

// The rows and columns of the picture that the cells read: one pixel for
// each bitmap pixel (the top left of its scale x scale square). False when
// a cell lies outside the picture.
bool cells_pixels(const RgbaPicture& p, const std::vector<Cell>& cells, int scale,
                  std::vector<int>* rows, std::vector<int>* columns, const std::string& file,
                  std::string* why) {
    for (const Cell& c : cells) {
        // A cell may end exactly at the picture's edge. The left and top need no test, since
        // neither source of cells gives negative positions.
        if ((c.x + c.size) * scale > p.width || (c.y + c.size) * scale > p.height) {
            *why = failure(file, "names a cell outside the picture");
            return false;
        }
        for (int i = 0; i < c.size; ++i) {
            rows->push_back((c.y + i) * scale);
            columns->push_back((c.x + i) * scale);
        }
    }
    // Neighbouring cells repeat each other's lines: two 8 x 8 cells side by side push 16 row
    // numbers, of which 8 differ. Each list is sorted first because unique removes only adjacent
    // repeats.
    for (std::vector<int>* v : {rows, columns}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    return true;
}

// `labelled`: the sheet is one bitm-to-png wrote, whose fully transparent
// pixels carry in their colour the plane bits under the mask.
bool read_cells(const RgbaPicture& p, const std::vector<Cell>& cells, int scale, bool labelled,
                std::vector<Bitm>* bitmaps, const std::string& file, std::string* why) {
    for (const Cell& c : cells) {
        Bitm b;
        b.name = c.name;
        b.size = c.size;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                // Steps from square to square and takes the top left pixel, the same one
                // cells_pixels listed. At scale 4, pixel 3 of a cell at x 8 is picture column (8 +
                // 3) * 4 = 44.
                const uint8_t* at = p.pixel((c.x + x) * scale, (c.y + y) * scale);
                if (at == nullptr) {
                    *why = failure(file, "changed while it was read");
                    return false;
                }
                // Rows are `c.size` apart, not 16, as Bitm::at expects.
                b.pixels[y * c.size + x] = shade_of(at);
                // Asks for alpha 0 exactly, the value paint writes, although shade_of already
                // calls anything below 128 transparent. The colour of a half-faded pixel is not
                // taken for hidden plane bits.
                if (labelled && at[3] == 0) b.under[y * c.size + x] = nearest_shade(at);
            }
        }
        bitmaps->push_back(b);
    }
    return true;
}

// The bitmaps put into source file `path`, written back whole in its own
// line ends (CR LF stays CR LF).
int store_into_file(const std::string& path, const std::vector<Bitm>& bitmaps) {
    std::string text;
    bool over = false;
    if (!tool_read_input(path, 64u << 20, &text, &over)) return TOOL_REFUSED;
    if (over) return tool_fail(TOOL_REFUSED, "%s is too large", zone_text_printable(path).c_str());
    bool crlf = text.find("\r\n") != std::string::npos;
    if (crlf) text = line_ends_to_zone(text);
    std::string merged, error;
    // A refused merge returns before the write, so the file keeps its old text.
    if (!bitm_into_program(text, bitmaps, &merged, &error)) {
        return tool_fail(TOOL_REFUSED, "%s: %s", zone_text_printable(path).c_str(), error.c_str());
    }
    if (crlf) {
        std::string lines;
        for (char c : merged) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        merged = lines;
    }
    return tool_write_output(path, merged) ? TOOL_DONE : TOOL_REFUSED;
}

int store_into(const std::string& target, const std::vector<Bitm>& bitmaps) {
    // An existing file wins over a zone of the same name. The word `-` is not looked up as a file
    // and goes on to the zone name test.
    if (target != "-" && tool_is_file(target)) return store_into_file(target, bitmaps);
    if (!tool_name_ok(target)) return TOOL_REFUSED;
    if (!tool_image_open()) return tool_image_status();
    std::string program = tool_zone_match(target);
    ZoneDesc desc;
    if (program.empty() || zone_find(zone_type_text, program.c_str(), &desc) < 0)
        return tool_no_zone(target);
    std::string text(desc.data_length, '\0');
    // Cut to the count zone_read returns, so a shorter read leaves no zero bytes at the end of the
    // program.
    text.resize(zone_read(&desc, reinterpret_cast<uint8_t*>(text.data()), 0, desc.data_length));
    std::string merged, error;
    if (!bitm_into_program(text, bitmaps, &merged, &error)) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "%s: %s", program.c_str(), error.c_str());
    }
    // Tested after the merge, because added bitmaps, or an 8 x 8 one replaced by a 16 x 16 one,
    // lengthen the text. Exactly the maximum still passes.
    if (merged.size() > zone_data_max_bytes) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "%s would be too large for a zone", program.c_str());
    }
    // The image is still open at this call, unlike in the two refusals above, which close it
    // first.
    return tool_store_zone_held(program, merged);
}

}  // namespace

bool bitm_from_png(const std::string& file, const std::string& name, int size,
                   std::vector<Bitm>* bitmaps, std::string* why) {
    // The header and text first, the pixels then only for the cells: a
    // file that is not a regular one (a pipe) cannot be read twice, and is
    // read whole.
    struct stat info;
    // A failed stat counts as not regular, so png_read_rgba is the one to meet and report the
    // missing file.
    bool regular = stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    RgbaPicture picture;
    std::string error;
    bool read =
        regular ? png_read_header(file, &picture, &error) : png_read_rgba(file, &picture, &error);
    if (!read) {
        *why = failure(file, error);
        return false;
    }

    std::vector<Cell> cells;
    int scale = 1;
    auto label = picture.text.find(png_label_key);
    // An explicit size turns the label off altogether: its names, its scale and the hidden shades
    // are ignored, and a NAME becomes necessary.
    bool labelled = label != picture.text.end() && size == 0;
    if (labelled) {
        size_t count = 0;
        if (!cells_from_labels(label->second, &scale, &cells, &count)) {
            *why = failure(file, "has a damaged list of bitmap names");
            return false;
        }
        if (count > size_t(bitm_max_count)) {
            char what[96];
            std::snprintf(what, sizeof what, "lists %zu bitmaps; a program has at most %d", count,
                          bitm_max_count);
            *why = failure(file, what);
            return false;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            // NAME replaces the label's names but keeps its positions. The check below runs after
            // the numbering, since that can make a good name too long: HEROS over two cells would
            // give HEROS1.
            if (!name.empty()) cells[i].name = numbered(name, i, cells.size());
            std::string problem = bitm_name_problem(cells[i].name);
            if (!problem.empty()) {
                *why = "bitmap name '" + zone_text_printable(cells[i].name) + "' " + problem;
                return false;
            }
        }
    } else {
        if (name.empty()) {
            *why = failure(file, picture.text_left_out
                                     ? "has a text chunk too large to read, and names no "
                                       "bitmaps otherwise"
                                     : "names no bitmaps: give a NAME (vuk bitm-from-png FILE.png "
                                       "NAME)");
            return false;
        }
        // grid_cells tests the length of the names, not their characters; tool_bitm_from_png has
        // checked NAME's spelling before it calls.
        if (!grid_cells(picture, file, name, size, &cells, why)) return false;
    }
    std::vector<int> rows, columns;
    if (!cells_pixels(picture, cells, scale, &rows, &columns, file, why)) return false;
    // The cells are known to fit by now, so a bad label is refused before any pixels of a regular
    // file are read. Other input has its pixels already.
    if (regular &&
        !png_read_kept(file, picture.width, picture.height, rows, columns, &picture, &error)) {
        *why = failure(file, error);
        return false;
    }
    // Cleared this late, the caller's vector is unchanged by the refusals above. If read_cells
    // fails, it may hold the first few bitmaps.
    bitmaps->clear();
    return read_cells(picture, cells, scale, labelled, bitmaps, file, why);
}

int tool_bitm_from_png(int argc, char** argv) {
    // The code below goes by position: 0 is the size, 1 the zone, 2 the program to merge into.
    ValueOption values[] = {{"--size", "", false}, {"--zone", "", false}, {"--into", "", false}};
    ToolArgs args;
    if (!take_values("bitm-from-png", argc, argv, values, 3, &args)) return TOOL_REFUSED;
    if (args.words.empty() || args.words.size() > 2 || (values[1].given && values[2].given)) {
        tool_command_usage_error("bitm-from-png");
        return TOOL_REFUSED;
    }
    int size = 0;
    // The range check still lets 9 to 15 through, hence the second test. Without the option `size`
    // stays 0, which leaves the choice to the label or the picture.
    if (values[0].given &&
        (!number_in(values[0].value, 8, 16, &size) || (size != 8 && size != 16))) {
        return tool_fail(TOOL_REFUSED, "--size is 8 or 16");
    }
    const std::string& file = args.words[0];
    std::string name = args.words.size() > 1 ? args.words[1] : "";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty()) {
        std::string problem = bitm_name_problem(name);
        if (!problem.empty()) {
            return tool_fail(TOOL_REFUSED, "bitmap name '%s' %s", zone_text_printable(name).c_str(),
                             problem.c_str());
        }
    }
    std::vector<Bitm> bitmaps;
    std::string why;
    if (!bitm_from_png(file, name, size, &bitmaps, &why)) {
        return tool_fail(TOOL_REFUSED, "%s", why.c_str());
    }

    // `--into` merges with text that is already there, while the other two destinations get a DATA
    // section by itself.
    if (values[2].given) return store_into(values[2].value, bitmaps);
    if (values[1].given) {
        if (!tool_name_ok(values[1].value)) return TOOL_REFUSED;
        return tool_store_zone(values[1].value, bitm_data_section(bitmaps, "\r"));
    }
    return tool_write_output("-", bitm_data_section(bitmaps, "\n")) ? TOOL_DONE : TOOL_REFUSED;
}

namespace {

// The text of SOURCE: a file when one of that name exists, else a zone.
bool source_text(const std::string& source, std::string* text) {
    struct stat info;
    // A directory with the name of a zone does not hide the zone, as only a regular file is taken.
    if (stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        bool over = false;
        if (!tool_read_input(source, 2 * zone_data_max_bytes, text, &over)) return false;
        *text = line_ends_to_zone(*text);
        return true;
    }
    if (!tool_name_ok(source, false)) return false;
    // Once this succeeds, both ways out close the image; the text has been copied by then.
    if (!tool_image_read()) return false;
    std::string zone = tool_zone_match(source);
    ZoneDesc desc;
    if (zone.empty() || zone_find(zone_type_text, zone.c_str(), &desc) < 0) {
        tool_image_close();
        tool_fail(TOOL_REFUSED, "no file or zone %s", zone_text_printable(source).c_str());
        return false;
    }
    text->assign(desc.data_length, '\0');
    text->resize(zone_read(&desc, reinterpret_cast<uint8_t*>(text->data()), 0, desc.data_length));
    tool_image_close();
    return true;
}

// A transparent pixel has alpha 0 and the colour of the bits under it.
void paint(RgbaPicture* p, int x0, int y0, int scale, uint8_t value, uint8_t under) {
    uint8_t alpha = value == PIXEL_TRANSPARENT ? 0 : 255;
    // Swaps in the hidden shade after alpha is settled, so the table lookup gives its colour:
    // transparent over black becomes 0, 0, 0 with alpha 0, over white 255, 255, 255 with alpha 0.
    // read_cells relies on this to restore the planes.
    if (value == PIXEL_TRANSPARENT) value = under;
    uint8_t rgba[4] = {0, 0, 0, alpha};
    for (const Shade& s : shades) {
        if (s.value == value) rgba[0] = rgba[1] = rgba[2] = s.level;
    }
    for (int y = 0; y < scale; ++y) {
        for (int x = 0; x < scale; ++x) {
            // `x0` and `y0` are picture pixels, already multiplied by the scale.
            std::memcpy(&p->rgba[(size_t(y0 + y) * p->width + size_t(x0 + x)) * 4], rgba, 4);
        }
    }
}

}  // namespace

int tool_bitm_to_png(int argc, char** argv) {
    ValueOption values[] = {{"--scale", "", false}};
    ToolArgs args;
    if (!take_values("bitm-to-png", argc, argv, values, 1, &args)) return TOOL_REFUSED;
    if (args.words.size() != 2) {
        tool_command_usage_error("bitm-to-png");
        return TOOL_REFUSED;
    }
    int scale = 1;
    if (values[0].given && !number_in(values[0].value, 1, scale_max, &scale)) {
        return tool_fail(TOOL_REFUSED, "--scale is a whole number from 1 to %d", scale_max);
    }
    const std::string& source = args.words[0];
    std::string text;
    if (!source_text(source, &text)) return TOOL_REFUSED;
    std::vector<Bitm> bitmaps;
    std::string error;
    if (!bitm_parse_all(text, &bitmaps, &error)) {
        return tool_fail(TOOL_REFUSED, "%s: %s", zone_text_printable(source).c_str(),
                         error.c_str());
    }
    if (bitmaps.empty()) {
        return tool_fail(TOOL_REFUSED, "%s holds no bitmaps", zone_text_printable(source).c_str());
    }
    // The largest bitmap sets the pitch of the whole sheet. A smaller one sits in the top left of
    // its place, and the label's size tells the reader to stop there.
    int cell = 8;
    for (const Bitm& b : bitmaps) cell = b.size > cell ? b.size : cell;
    int columns = bitmaps.size() < 8 ? static_cast<int>(bitmaps.size()) : 8;
    // Rounds up: 9 bitmaps give (9 + 7) / 8 = 2 rows.
    int rows = static_cast<int>((bitmaps.size() + 7) / 8);
    // A sheet that bitm-from-png could not read back is refused before its
    // pixels are made (a file of thousands of bitmaps at --scale 32 would
    // ask for gigabytes).
    int64_t width = int64_t(columns) * cell * scale, height = int64_t(rows) * cell * scale;
    if (width > png_side_max || height > png_side_max) {
        return tool_fail(TOOL_REFUSED,
                         "%s: %zu bitmaps at scale %d make a sheet of %lld x %lld pixels, larger "
                         "than %d x %d",
                         zone_text_printable(source).c_str(), bitmaps.size(), scale,
                         static_cast<long long>(width), static_cast<long long>(height),
                         png_side_max, png_side_max);
    }
    RgbaPicture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // Zeros are transparent, which is how unused places and the margins around small bitmaps stay.
    picture.rgba.assign(size_t(picture.width) * picture.height * 4, 0);
    std::string labels = "scale " + std::to_string(scale) + "\n";
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitm& b = bitmaps[i];
        int x0 = static_cast<int>(i % 8) * cell, y0 = static_cast<int>(i / 8) * cell;
        // Written unscaled, as cells_from_labels expects. With 8 x 8 bitmaps at scale 4, index 9
        // is listed at 8 8 and painted from picture pixel 32, 32.
        labels += b.name + " " + std::to_string(x0) + " " + std::to_string(y0) + " " +
                  std::to_string(b.size) + "\n";
        for (int y = 0; y < b.size; ++y) {
            for (int x = 0; x < b.size; ++x) {
                paint(&picture, (x0 + x) * scale, (y0 + y) * scale, scale, b.at(x, y),
                      b.under[y * b.size + x]);
            }
        }
    }
    picture.text[png_label_key] = labels;
    const std::string& out = args.words[1];
    if (!png_write_rgba(out, picture, &error)) {
        return tool_fail(TOOL_REFUSED, "%s %s", zone_text_printable(out).c_str(), error.c_str());
    }
    return TOOL_DONE;
}
