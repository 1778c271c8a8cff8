#include "tools/bitm_commands.h"

#include <sys/stat.h>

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

constexpr int scale_max = 32;

struct Shade {
    uint8_t value;
    uint8_t level;  // lightness in the picture
};
constexpr Shade shades[4] = {
    {PIXEL_WHITE, 255}, {PIXEL_GREY, 128}, {PIXEL_DARK_GREY, 64}, {PIXEL_BLACK, 0}};

// Options that take a value ("--size 8" or "--size=8") are taken out of
// argv first; the rest goes to the tool's usual parser.
struct ValueOption {
    const char* name;
    std::string value;
    bool given = false;
};

bool take_values(const char* command, int argc, char** argv, ValueOption* options, int count,
                 ToolArgs* args) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        bool taken = false;
        for (int k = 0; k < count && !taken; ++k) {
            size_t length = std::strlen(options[k].name);
            if (std::strcmp(argv[i], options[k].name) == 0) {
                if (i + 1 == argc) {
                    tool_command_usage_error(command);
                    return false;
                }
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

bool number_in(const std::string& text, int low, int high, int* value) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

uint8_t nearest_shade(const uint8_t* rgba) {
    int luma = (299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2]) / 1000;
    const Shade* best = &shades[0];
    for (const Shade& s : shades) {
        if (std::abs(luma - s.level) < std::abs(luma - best->level)) best = &s;
    }
    return best->value;
}

uint8_t shade_of(const uint8_t* rgba) {
    return rgba[3] < 128 ? PIXEL_TRANSPARENT : nearest_shade(rgba);
}

// One cell of the picture: where it lies (in bitmap pixels) and its name.
struct Cell {
    std::string name;
    int x = 0, y = 0, size = 8;
};

bool cells_from_labels(const std::string& label, int* scale, std::vector<Cell>* cells) {
    std::istringstream lines(label);
    std::string word;
    *scale = 1;
    while (lines >> word) {
        if (word == "scale") {
            if (!(lines >> *scale) || *scale < 1 || *scale > scale_max) return false;
            continue;
        }
        Cell c;
        c.name = word;
        if (!(lines >> c.x >> c.y >> c.size) || (c.size != 8 && c.size != 16)) return false;
        if (c.x < 0 || c.y < 0 || c.x > png_side_max || c.y > png_side_max) return false;
        cells->push_back(c);
    }
    return !cells->empty();
}

std::string numbered(const std::string& name, size_t index, size_t count) {
    return count == 1 ? name : name + std::to_string(index + 1);
}

int from_png_failure(const std::string& file, const std::string& what) {
    return tool_fail(TOOL_REFUSED, "%s %s", zone_text_printable(file).c_str(), what.c_str());
}

// The grid of a picture without labels: cells of `size`, named NAME1...
bool grid_cells(const RgbaPicture& p, const std::string& file, const std::string& name, int size,
                std::vector<Cell>* cells) {
    if (size == 0) size = p.width % 16 == 0 && p.height % 16 == 0 ? 16 : 8;
    if (p.width % size != 0 || p.height % size != 0) {
        char what[96];
        std::snprintf(what, sizeof what, "is %d x %d pixels, not a whole number of %d x %d cells",
                      p.width, p.height, size, size);
        from_png_failure(file, what);
        return false;
    }
    size_t count = size_t(p.width / size) * size_t(p.height / size);
    if (count > bitm_max_count) {
        char what[96];
        std::snprintf(what, sizeof what, "holds %zu cells of %d x %d; a program has at most %d",
                      count, size, size, bitm_max_count);
        from_png_failure(file, what);
        return false;
    }
    if (numbered(name, count - 1, count).size() > bitm_name_max_chars) {
        tool_fail(TOOL_REFUSED,
                  "%zu bitmaps named %s... would need names longer than %d characters", count,
                  name.c_str(), bitm_name_max_chars);
        return false;
    }
    for (int y = 0; y < p.height / size; ++y) {
        for (int x = 0; x < p.width / size; ++x) {
            size_t index = cells->size();
            cells->push_back({numbered(name, index, count), x * size, y * size, size});
        }
    }
    return true;
}

// `labelled`: the sheet is one bitm-to-png wrote, whose fully transparent
// pixels carry in their colour the plane bits under the mask.
bool read_cells(const RgbaPicture& p, const std::vector<Cell>& cells, int scale, bool labelled,
                std::vector<Bitm>* bitmaps, const std::string& file) {
    for (const Cell& c : cells) {
        if ((c.x + c.size) * scale > p.width || (c.y + c.size) * scale > p.height) {
            from_png_failure(file, "names a cell outside the picture");
            return false;
        }
        Bitm b;
        b.name = c.name;
        b.size = c.size;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                size_t at = (size_t((c.y + y) * scale) * p.width + size_t((c.x + x) * scale)) * 4;
                b.pixels[y * c.size + x] = shade_of(&p.rgba[at]);
                if (labelled && p.rgba[at + 3] == 0)
                    b.under[y * c.size + x] = nearest_shade(&p.rgba[at]);
            }
        }
        bitmaps->push_back(b);
    }
    return true;
}

int store_into(const std::string& program, const std::vector<Bitm>& bitmaps) {
    if (!tool_name_ok(program)) return TOOL_REFUSED;
    if (!tool_image_open()) return tool_image_status();
    ZoneDesc desc;
    if (zone_find(zone_type_text, program.c_str(), &desc) < 0) {
        std::string suggestion = tool_zone_suggestion(program);
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "no zone %s%s", zone_text_printable(program).c_str(),
                         suggestion.c_str());
    }
    std::string text(desc.data_length, '\0');
    text.resize(zone_read(&desc, reinterpret_cast<uint8_t*>(text.data()), 0, desc.data_length));
    std::string merged, error;
    if (!bitm_into_program(text, bitmaps, &merged, &error)) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "%s: %s", program.c_str(), error.c_str());
    }
    if (merged.size() > zone_data_max_bytes) {
        tool_image_close();
        return tool_fail(TOOL_REFUSED, "%s would be too large for a zone", program.c_str());
    }
    return tool_store_zone_held(program, merged);
}

}  // namespace

int tool_bitm_from_png(int argc, char** argv) {
    ValueOption values[] = {{"--size", "", false}, {"--zone", "", false}, {"--into", "", false}};
    ToolArgs args;
    if (!take_values("bitm-from-png", argc, argv, values, 3, &args)) return TOOL_REFUSED;
    if (args.words.empty() || args.words.size() > 2 || (values[1].given && values[2].given)) {
        tool_command_usage_error("bitm-from-png");
        return TOOL_REFUSED;
    }
    int size = 0;
    if (values[0].given &&
        (!number_in(values[0].value, 8, 16, &size) || (size != 8 && size != 16))) {
        return tool_fail(TOOL_REFUSED, "--size is 8 or 16");
    }
    const std::string& file = args.words[0];
    std::string name = args.words.size() > 1 ? args.words[1] : "";
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty()) {
        std::string problem = bitm_name_problem(name);
        if (!problem.empty()) {
            return tool_fail(TOOL_REFUSED, "bitmap name '%s' %s", zone_text_printable(name).c_str(),
                             problem.c_str());
        }
    }
    RgbaPicture picture;
    std::string error;
    if (!png_read_rgba(file, &picture, &error)) return from_png_failure(file, error);

    std::vector<Cell> cells;
    int scale = 1;
    auto label = picture.text.find(png_label_key);
    if (label != picture.text.end() && !values[0].given) {
        if (!cells_from_labels(label->second, &scale, &cells)) {
            return from_png_failure(file, "has a damaged list of bitmap names");
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!name.empty()) cells[i].name = numbered(name, i, cells.size());
            if (!bitm_name_problem(cells[i].name).empty()) {
                return tool_fail(TOOL_REFUSED, "bitmap name '%s' does not fit in 5 characters",
                                 zone_text_printable(cells[i].name).c_str());
            }
        }
    } else {
        if (name.empty()) {
            return tool_fail(TOOL_REFUSED,
                             "%s names no bitmaps: give a NAME (vuk bitm-from-png FILE.png NAME)",
                             zone_text_printable(file).c_str());
        }
        if (!grid_cells(picture, file, name, size, &cells)) return TOOL_REFUSED;
    }
    std::vector<Bitm> bitmaps;
    bool labelled = label != picture.text.end() && !values[0].given;
    if (!read_cells(picture, cells, scale, labelled, &bitmaps, file)) return TOOL_REFUSED;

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
    if (stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        bool over = false;
        if (!tool_read_input(source, 2 * zone_data_max_bytes, text, &over)) return false;
        *text = line_ends_to_zone(*text);
        return true;
    }
    if (!tool_name_ok(source, false)) return false;
    if (!tool_image_read()) return false;
    ZoneDesc desc;
    if (zone_find(zone_type_text, source.c_str(), &desc) < 0) {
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
    if (value == PIXEL_TRANSPARENT) value = under;
    uint8_t rgba[4] = {0, 0, 0, alpha};
    for (const Shade& s : shades) {
        if (s.value == value) rgba[0] = rgba[1] = rgba[2] = s.level;
    }
    for (int y = 0; y < scale; ++y) {
        for (int x = 0; x < scale; ++x) {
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
    int cell = 8;
    for (const Bitm& b : bitmaps) cell = b.size > cell ? b.size : cell;
    int columns = bitmaps.size() < 8 ? static_cast<int>(bitmaps.size()) : 8;
    int rows = static_cast<int>((bitmaps.size() + 7) / 8);
    RgbaPicture picture;
    picture.width = columns * cell * scale;
    picture.height = rows * cell * scale;
    picture.rgba.assign(size_t(picture.width) * picture.height * 4, 0);
    std::string labels = "scale " + std::to_string(scale) + "\n";
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitm& b = bitmaps[i];
        int x0 = static_cast<int>(i % 8) * cell, y0 = static_cast<int>(i / 8) * cell;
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
