/*
 * Plays the terminal for a program under test and rebuilds the picture it shows. PtyTerminal
 * starts the program on a pseudo-terminal, keeps its raw output in out and passes the same bytes
 * to TermScreen::feed, which splits them into characters and escape sequences that change the
 * cells, the images and the cursor. Replies to the program's queries gather in screen.answers and
 * are sent by read_until, so a test has to keep reading, directly or through wait_picture or
 * finish, for the program to get them. TermScreen::picture then turns the image or the block
 * characters back into 128 x 64 pixels, to compare with noise_picture or pattern_picture. Output
 * that the model cannot accept is noted in errors and does not stop the run.
 */
#include "tests/host/term_screen.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/run.h"

namespace {

// The monotonic clock keeps the deadlines right when the system time is changed during a test.
long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Splits a parameter list into numbers. An empty field counts as 0, so "1;;5" gives 1, 0, 5, and
// an empty text gives a single 0; callers rely on that to read the first field without a check.
// Characters that are neither digits nor the separator are passed over.
std::vector<int> numbers(const std::string& text, char split) {
    std::vector<int> out(1, 0);
    for (char c : text) {
        if (c == split) {
            out.push_back(0);
        } else if (c >= '0' && c <= '9' && out.back() < 100000000) {
            // Digits are dropped once the value reaches 100000000, so the largest result is
            // 999999999 and the int cannot overflow.
            out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

// Turns "a=T,f=24" into a map from a to T and from f to 24. A piece without an equals sign is
// dropped, and the last of two equal keys wins.
std::map<std::string, std::string> kitty_keys(const std::string& text) {
    std::map<std::string, std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(start, end - start);
        size_t equals = pair.find('=');
        if (equals != std::string::npos) keys[pair.substr(0, equals)] = pair.substr(equals + 1);
        start = end + 1;
    }
    return keys;
}

// Appends the decoded bytes to out and returns false at the first character outside the alphabet,
// with the bytes before it already appended. Six bits come in with each character and a byte goes
// out whenever eight are waiting: "QQ==" brings 16 and 16, which make 1040, and 1040 >> 4 is 65.
bool unbase64(const std::string& text, std::vector<unsigned char>* out) {
    uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+'             ? 62
                    : c == '/'             ? 63
                    : c == '='             ? -2
                                           : -1;
        // Padding ends the data; the bits still waiting are filler and are dropped.
        if (value == -2) break;
        if (value < 0) return false;
        // Old bits run off the top of the unsigned group; at most the low 14 bits matter at this
        // point.
        group = (group << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(static_cast<unsigned char>((group >> bits) & 0xFF));
        }
    }
    return true;
}

// The pixels of a block character: `width` x `height` bits, row by row
// (bit k set: pixel k is the foreground); false for other characters.
bool block_bits(uint32_t glyph, int width, int height, int* bits) {
    // A space and the full block mean the same in each cell shape, so they are settled before the
    // shape is looked at.
    if (glyph == ' ') {
        *bits = 0;
        return true;
    }
    if (glyph == 0x2588) {
        *bits = (1 << (width * height)) - 1;
        return true;
    }
    // Bit 0 is the upper pixel and bit 1 the lower one.
    if (width == 1 && height == 2) {
        if (glyph == 0x2580) *bits = 1;
        if (glyph == 0x2584) *bits = 2;
        return glyph == 0x2580 || glyph == 0x2584;
    }
    if (width == 2 && height == 2) {
        // The index is the answer itself: bit 0 is the top left pixel, bit 1 the top right, bit 2
        // the bottom left and bit 3 the bottom right. Entry 5, the left half block, is bits 0 and
        // 2.
        static const uint32_t quadrants[16] = {' ',    0x2598, 0x259D, 0x2580, 0x2596, 0x258C,
                                               0x259E, 0x259B, 0x2597, 0x259A, 0x2590, 0x259C,
                                               0x2584, 0x2599, 0x259F, 0x2588};
        for (int i = 0; i < 16; ++i) {
            if (quadrants[i] == glyph) {
                *bits = i;
                return true;
            }
        }
        return false;
    }
    // In a cell of 2 x 3 the left column is bits 0, 2 and 4, which is 1 + 4 + 16 = 21, and the
    // right column is 42. Unicode had these two characters already, so the sextant range leaves
    // them out.
    if (glyph == 0x258C || glyph == 0x2590) {
        *bits = glyph == 0x258C ? 21 : 42;
        return true;
    }
    if (glyph < 0x1FB00 || glyph > 0x1FB3B) return false;
    // The range starts at pattern 1 and skips 21 and 42, so the index is moved up past each gap:
    // 0x1FB14 gives 21 and then 22, and 0x1FB3B gives 60, 61 and then 62. The second test has to
    // see the index already moved by the first.
    int index = static_cast<int>(glyph - 0x1FB00) + 1;
    if (index >= 21) ++index;
    if (index >= 42) ++index;
    *bits = index;
    return true;
}

}  // namespace

TermProfile plain_terminal() {
    return TermProfile{};
}

TermProfile kitty_terminal() {
    TermProfile profile;
    profile.kitty = true;
    // Makes csi answer the keyboard query; the other two profiles set no such flag.
    profile.keyboard = true;
    return profile;
}

TermProfile sixel_terminal() {
    TermProfile profile;
    profile.sixel = true;
    return profile;
}

// Level 0 is white and level 4 black. Levels of 5 and more wrap round; a level must not be
// negative.
Rgb picture_grey(int level) {
    static const uint8_t greys[5] = {255, 191, 127, 63, 0};
    uint8_t g = greys[level % 5];
    return {g, g, g};
}

// Allows for colours that lose a little on the way: a sixel colour is sent in percent, and 50
// percent comes back as 128 where the picture has 127. The five greys are at least 63 apart, so
// the allowance cannot take one for another.
bool same_colour(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// Pictures of different sizes count as wrong in every expected pixel, so an empty picture never
// passes for a right one unless nothing was expected.
int wrong_pixels(const std::vector<Rgb>& seen, const std::vector<Rgb>& expected) {
    if (seen.size() != expected.size()) return static_cast<int>(expected.size());
    int wrong = 0;
    for (size_t i = 0; i < seen.size(); ++i) wrong += same_colour(seen[i], expected[i]) ? 0 : 1;
    return wrong;
}

// As host_probe draws it.
int noise_level(int x, int y, int n) {
    // Unsigned arithmetic wraps the same way everywhere, so the pattern depends on x, y and n
    // alone. The constants and shifts have to stay equal to those of the program that draws it.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(n) * 83492791u;
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    // Of 16 entries six are level 0 and four are level 4, with two for each of the rest, so most
    // small cells have two main levels and some hold a third that two colours cannot show.
    static const uint8_t levels[16] = {0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 1, 1, 2, 2, 3, 3};
    return levels[(h >> 15) & 15];
}

// Stripes eight pixels wide, one level further on with each row: for n = 1 the top row starts with
// eight pixels of level 1 and then eight of level 2. The two pixels of a cell's row are always
// equal, so a cell two rows high has two levels and a cell three rows high has three.
std::vector<Rgb> pattern_picture(int n) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) pixels.push_back(picture_grey((x / 8 + y + n) % 5));
    return pixels;
}

std::vector<Rgb> noise_picture(int n) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) pixels.push_back(picture_grey(noise_level(x, y, n)));
    return pixels;
}

TermScreen::TermScreen(const TermProfile& kind, int rows_, int columns_) : profile(kind) {
    resize(rows_, columns_);
}

// Starts again with blank cells, no images of either kind and the cursor at the top left, so a
// picture is found after a resize once the program has drawn it anew. Colours and a half-received
// sequence are kept.
void TermScreen::resize(int rows_, int columns_) {
    rows = rows_;
    columns = columns_;
    cells.assign(static_cast<size_t>(rows * columns), Cell{});
    images.clear();
    row = 0;
    column = 0;
}

void TermScreen::clear() {
    for (Cell& cell : cells) cell = Cell{};
    // Sixel pixels are the cells'; kitty placements stay until deleted.
    std::vector<Image> kept;
    for (Image& image : images) {
        if (image.kitty) kept.push_back(image);
    }
    images = kept;
}

void TermScreen::put_glyph(uint32_t glyph) {
    // The cursor can be below the screen after a bad move, which csi has already noted in errors.
    if (row >= rows) return;
    // There is no wrapping to the next row: a picture that runs past the edge was laid out
    // wrongly, and the test should hear of it.
    if (column >= columns) {
        errors += "a character past the right edge; ";
        return;
    }
    Cell& cell = cells[static_cast<size_t>(row * columns + column)];
    cell.glyph = glyph;
    cell.fg = fg;
    cell.bg = bg;
    cell.default_bg = default_bg;
    cell.written = true;
    // Some terminals show a sextant two cells wide. The profile says so, and the cursor then moves
    // as it would there, which lets the program measure the width by asking for the cursor
    // position.
    column += glyph >= 0x1FB00 && glyph <= 0x1FB3B ? profile.sextant_width : 1;
}

void TermScreen::csi(const std::string& parameters, char final) {
    bool query = !parameters.empty() && parameters[0] == '?';
    std::vector<int> fields = numbers(query ? parameters.substr(1) : parameters, ';');
    // This chain deals with replies alone; the one after it does the drawing, so a terminal that
    // does not answer still shows what it is sent.
    if (!profile.answers) {
        // A silent terminal still draws.
    } else if (final == 'c' && parameters.empty()) {
        // The 4 in the list of attributes is what announces sixel graphics.
        answers += profile.sixel ? "\x1b[?63;1;2;4;6;9;15;22c" : "\x1b[?62;22c";
    } else if (final == 'u' && parameters == "?") {
        // Without the keyboard protocol nothing is sent, as on a terminal that does not know the
        // query.
        if (profile.keyboard) answers += "\x1b[?0u";
    } else if (final == 't' && fields[0] == 14 && profile.window_pixels && profile.cell_width > 0) {
        // Height goes before width: 40 rows of 20 pixels and 140 columns of 10 give "4;800;1400".
        answers += "\x1b[4;" + std::to_string(rows * profile.cell_height) + ";" +
                   std::to_string(columns * profile.cell_width) + "t";
    } else if (final == 't' && fields[0] == 16 && profile.cell_width > 0) {
        answers += "\x1b[6;" + std::to_string(profile.cell_height) + ";" +
                   std::to_string(profile.cell_width) + "t";
    } else if (final == 'n' && fields[0] == 6) {
        // Positions are reported from 1, while row and column count from 0.
        answers += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
    }
    if (final == 'H') {
        // A missing or zero coordinate means 1, so "5;39" goes to row 4, column 38, and no
        // parameters at all go to the top left.
        row = std::max(1, fields[0]) - 1;
        column = (fields.size() > 1 ? std::max(1, fields[1]) : 1) - 1;
        if (row >= rows || column >= columns) errors += "a move off the screen; ";
    } else if (final == 'J' && fields[0] == 2) {
        clear();
    } else if (final == 'K' && fields[0] == 2) {
        // A cleared cell no longer counts as written, so it drops out of the bounds that picture
        // measures.
        for (int c = 0; c < columns && row < rows; ++c)
            cells[static_cast<size_t>(row * columns + c)] = Cell{};
    } else if (final == 'h' && parameters == "?1049") {
        // One set of cells serves both screens and is blanked at each switch. Kitty images outlast
        // the switch, so one that the program forgot to delete is still found at the end.
        alternate = true;
        clear();
    } else if (final == 'l' && parameters == "?1049") {
        alternate = false;
        clear();
    } else if (final == 'm') {
        for (size_t i = 0; i < fields.size(); ++i) {
            int f = fields[i];
            if (f == 0) {
                default_bg = true;
            } else if (f == 49) {
                default_bg = true;
            } else if ((f == 38 || f == 48) && i + 1 < fields.size()) {
                Rgb colour;
                if (fields[i + 1] == 2 && i + 4 < fields.size()) {
                    // Moving on past the operands matters: in "48;2;0;0;0" the zeros would
                    // otherwise be read as resets and undo the background just set.
                    colour = {static_cast<uint8_t>(fields[i + 2]),
                              static_cast<uint8_t>(fields[i + 3]),
                              static_cast<uint8_t>(fields[i + 4])};
                    i += 4;
                } else if (fields[i + 1] == 5 && i + 2 < fields.size()) {
                    int index = fields[i + 2];
                    // Palette entries from 232 up are greys in steps of 10: entry 244 is 8 + 10 *
                    // 12 = 128.
                    uint8_t g = static_cast<uint8_t>(index >= 232 ? 8 + 10 * (index - 232) : 0);
                    colour = {g, g, g};  // the greys are enough here
                    i += 2;
                }
                if (f == 38) {
                    fg = colour;
                } else {
                    bg = colour;
                    // From here on the background is a known colour, which picture needs wherever
                    // a cell shows it.
                    default_bg = false;
                }
            }
        }
    }
}

void TermScreen::apc(const std::string& body) {
    // The body is G, the keys, and after a semicolon the payload; other application strings are
    // ignored.
    if (body.empty() || body[0] != 'G') return;
    size_t semicolon = body.find(';');
    std::string keys_text =
        body.substr(1, semicolon == std::string::npos ? std::string::npos : semicolon - 1);
    std::string payload = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
    std::map<std::string, std::string> keys = kitty_keys(keys_text);
    // Chunks after the first carry m= alone.
    bool continuation = !kitty_keys_.empty() && keys.count("a") == 0 && keys.count("i") == 0;
    if (!continuation) {
        std::string action = keys.count("a") != 0 ? keys["a"] : "t";
        if (action == "q") {
            // A query is answered and stores nothing. A terminal without kitty graphics stays
            // silent.
            if (profile.kitty && profile.answers) answers += "\x1b_Gi=" + keys["i"] + ";OK\x1b\\";
            return;
        }
        if (action == "d") {
            if (!profile.kitty) return;
            std::string what = keys.count("d") != 0 ? keys["d"] : "a";
            int id = std::atoi(keys["i"].c_str());
            std::vector<Image> kept;
            for (Image& image : images) {
                // Sixel images are not touched by kitty's delete. With a the kitty images all go,
                // with i the ones whose id matches.
                bool hit = !image.kitty ? false
                           : what == "a" || what == "A"
                               ? true
                               : (what == "i" || what == "I") && image.id == id;
                if (!hit) kept.push_back(image);
            }
            images = kept;
            return;
        }
        // Later chunks do not repeat the keys, so the first chunk's are kept until the data is
        // complete. While they are kept, they also mark a transfer as open.
        kitty_keys_ = keys_text;
        kitty_data_.clear();
    }
    kitty_data_ += payload;
    // m=1 promises another chunk; a missing or zero m ends the image.
    if (keys["m"] == "1") return;
    std::map<std::string, std::string> first = kitty_keys(kitty_keys_);
    // Cleared ahead of the checks below, so an image that is turned down does not make the next
    // command look like a continuation.
    kitty_keys_.clear();
    if (!profile.kitty) return;
    Image image;
    image.kitty = true;
    image.id = std::atoi(first["i"].c_str());
    image.width = std::atoi(first["s"].c_str());
    image.height = std::atoi(first["v"].c_str());
    image.row = row;
    image.column = column;
    // The model takes one form: send and show at once, three bytes a pixel, and the cursor left
    // where it is.
    if (first["a"] != "T" || first["f"] != "24" || first["C"] != "1") {
        errors += "kitty keys " + kitty_keys_ + "; ";
        return;
    }
    std::vector<unsigned char> packed;
    if (!unbase64(kitty_data_, &packed)) {
        errors += "kitty base64; ";
        return;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(image.width * image.height * 3));
    // On the way in this is the room there is, on the way out the bytes unpacked. Both have to
    // match width * height * 3, or the image is refused.
    uLongf size = rgb.size();
    if (first["o"] == "z") {
        if (uncompress(rgb.data(), &size, packed.data(), packed.size()) != Z_OK ||
            size != rgb.size()) {
            errors += "kitty zlib; ";
            return;
        }
    } else if (packed.size() == rgb.size()) {
        rgb = packed;
    } else {
        errors += "kitty size; ";
        return;
    }
    // Three bytes are packed into one number that is never negative, which leaves -1 free to mean
    // not drawn in the sixel images.
    for (size_t i = 0; i < rgb.size(); i += 3)
        image.pixels.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    // An image of the same id replaces the last one.
    std::vector<Image> kept;
    for (Image& other : images) {
        if (!other.kitty || other.id != image.id) kept.push_back(other);
    }
    kept.push_back(image);
    images = kept;
    // Counts images accepted, which lets a test see that an unchanged picture was not sent a
    // second time.
    ++kitty_images_sent;
}

void TermScreen::dcs(const std::string& body) {
    size_t q = body.find('q');
    if (q == std::string::npos) return;
    // A terminal without sixel graphics swallows the string and shows nothing.
    if (!profile.sixel) return;
    Image image;
    image.row = row;
    image.column = column;
    std::map<int, int> colours;
    int colour = 0, x = 0, band = 0;
    // Rows and columns grow as they are painted; -1 marks a pixel that no colour has reached.
    std::vector<std::vector<int>> grid;
    auto set = [&](int px, int py, int value) {
        if (py >= static_cast<int>(grid.size())) grid.resize(static_cast<size_t>(py + 1));
        std::vector<int>& line = grid[static_cast<size_t>(py)];
        if (px >= static_cast<int>(line.size())) line.resize(static_cast<size_t>(px + 1), -1);
        line[static_cast<size_t>(px)] = value;
    };
    size_t i = q + 1;
    // Reads a run of digits and semicolons and leaves the index on the first character after it.
    auto number_at = [&](size_t* at) {
        std::string text;
        while (*at < body.size() && ((body[*at] >= '0' && body[*at] <= '9') || body[*at] == ';'))
            text += body[(*at)++];
        return numbers(text, ';');
    };
    while (i < body.size()) {
        char c = body[i];
        if (c == '"') {
            ++i;
            std::vector<int> raster = number_at(&i);
            // Two numbers of pixel shape come first, then the width and height in pixels.
            if (raster.size() == 4) {
                image.width = raster[2];
                image.height = raster[3];
            }
        } else if (c == '#') {
            ++i;
            std::vector<int> define = number_at(&i);
            // "#3" picks colour 3; "#3;2;75;75;75" sets it as well, in percent of red, green and
            // blue.
            colour = define[0];
            if (define.size() == 5 && define[1] == 2) {
                // Adding 50 before dividing by 100 rounds to the nearest value: 50 percent is
                // 12800 / 100 = 128.
                auto byte = [](int percent) { return (percent * 255 + 50) / 100; };
                colours[colour] = byte(define[2]) << 16 | byte(define[3]) << 8 | byte(define[4]);
            }
        } else if (c == '$') {
            // Back to the left edge of the same band, so that another colour can fill the pixels
            // the last one left.
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            // A band is six pixels high.
            band += 6;
            ++i;
        } else if (c == '!') {
            ++i;
            // A count before a character repeats it: "!1280~" fills all six rows of 1280 columns.
            int count = number_at(&i)[0];
            if (i < body.size() && body[i] >= '?' && body[i] <= '~') {
                int bits = body[i] - '?';
                for (int n = 0; n < count; ++n, ++x)
                    for (int b = 0; b < 6; ++b)
                        if ((bits >> b) & 1) set(x, band + b, colours[colour]);
                ++i;
            }
        } else if (c >= '?' && c <= '~') {
            // The character less '?' is a mask of six pixels, the lowest bit at the top. Clear
            // bits paint nothing, so earlier colours stay.
            int bits = c - '?';
            for (int b = 0; b < 6; ++b)
                if ((bits >> b) & 1) set(x, band + b, colours[colour]);
            ++x;
            ++i;
        } else {
            ++i;
        }
    }
    // Pixels never painted stay at -1, and picture refuses an image that has one.
    image.pixels.assign(static_cast<size_t>(image.width * image.height), -1);
    for (size_t y = 0; y < grid.size(); ++y) {
        for (size_t px = 0; px < grid[y].size(); ++px) {
            if (static_cast<int>(y) < image.height && static_cast<int>(px) < image.width) {
                image.pixels[y * static_cast<size_t>(image.width) + px] = grid[y][px];
            } else if (grid[y][px] >= 0) {
                // An image 640 high ends four rows into its last band, as 106 * 6 = 636, so the
                // two lower bits there must stay clear. The -1 that pads a row is not an error.
                errors += "a sixel outside its raster; ";
            }
        }
    }
    // Drawn over what was there: the last image is what shows.
    std::vector<Image> kept;
    for (Image& other : images) {
        if (other.kitty) kept.push_back(other);
    }
    kept.push_back(image);
    images = kept;
    ++sixel_images_sent;
}

void TermScreen::feed(const std::string& bytes) {
    // One read may end in the middle of a sequence or a character. Each branch below stops at an
    // incomplete one, and what remains waits here for the next call.
    pending_ += bytes;
    size_t i = 0;
    const std::string& in = pending_;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1B) {
            if (i + 1 >= in.size()) break;
            char kind = in[i + 1];
            if (kind == '[') {
                // Parameter bytes run from 0x20 to 0x3F; the first byte outside that range is the
                // final one, which names the command.
                size_t j = i + 2;
                while (j < in.size() && in[j] >= 0x20 && in[j] <= 0x3F) ++j;
                if (j >= in.size()) break;
                csi(in.substr(i + 2, j - i - 2), in[j]);
                i = j + 1;
            } else if (kind == '_' || kind == 'P') {
                // Both kinds of string run up to ESC and a backslash, so a large image is scanned
                // again with each read until its end is there.
                size_t end = in.find("\x1b\\", i + 2);
                if (end == std::string::npos) break;
                std::string body = in.substr(i + 2, end - i - 2);
                if (kind == '_') {
                    apc(body);
                } else {
                    dcs(body);
                }
                i = end + 2;
            } else {
                i += 2;
            }
        } else if (c == '\r') {
            column = 0;
            ++i;
        } else if (c == '\n') {
            // The last row does not scroll, and the column is kept, because only a carriage return
            // goes back to the left edge.
            if (row + 1 < rows) ++row;
            ++i;
        } else if (c < 0x20) {
            ++i;
        } else {
            // The first byte tells the length of a UTF-8 character, and the mask keeps its value
            // bits: E2 96 80 is three bytes, the mask is 0x0F, and the result is 0x2580.
            int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (i + static_cast<size_t>(length) > in.size()) break;
            uint32_t glyph = length == 1 ? c : c & (0x3F >> (length - 1));
            for (int k = 1; k < length; ++k) glyph = glyph << 6 | (in[i + k] & 0x3F);
            put_glyph(glyph);
            i += static_cast<size_t>(length);
        }
    }
    pending_.erase(0, i);
}

// Returns false with the reason in why as long as there is no whole picture. An image on the
// screen is taken ahead of the cells. The scale given back is the side of a pixel's square for an
// image and 0 for block characters; each of the three last pointers may be null.
bool TermScreen::picture(std::vector<Rgb>* pixels, std::string* why, int* scale_out, int* top,
                         int* left) const {
    pixels->assign(128 * 64, Rgb{});
    if (!images.empty()) {
        if (images.size() != 1) {
            *why = std::to_string(images.size()) + " images on the screen";
            return false;
        }
        const Image& image = images[0];
        // Only whole scales will do: 1280 x 640 is scale 10, and a width of 1300 is refused, as it
        // is not 128 * 10.
        int scale = image.width / 128;
        if (scale < 1 || image.width != 128 * scale || image.height != 64 * scale) {
            *why =
                "an image of " + std::to_string(image.width) + " x " + std::to_string(image.height);
            return false;
        }
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                int value = image.pixels[static_cast<size_t>(y * image.width + x)];
                // Each pixel is compared with the top left one of its square: at scale 10, pixel
                // 37,12 with pixel 30,10. Once that holds, one sample from each square is enough
                // below.
                int corner = image.pixels[static_cast<size_t>((y - y % scale) * image.width +
                                                              (x - x % scale))];
                if (value < 0 || value != corner) {
                    *why = "pixel " + std::to_string(x) + "," + std::to_string(y) +
                           (value < 0 ? " not drawn" : " not one colour with its square");
                    return false;
                }
            }
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                int value = image.pixels[static_cast<size_t>(y * scale * image.width + x * scale)];
                (*pixels)[static_cast<size_t>(y * 128 + x)] = {static_cast<uint8_t>(value >> 16),
                                                               static_cast<uint8_t>(value >> 8),
                                                               static_cast<uint8_t>(value)};
            }
        }
        if (scale_out != nullptr) *scale_out = scale;
        if (top != nullptr) *top = image.row;
        if (left != nullptr) *left = image.column;
        return true;
    }
    // The written cells' bounds give the shape: 128 x 32 half blocks, 64 x
    // 32 quadrants, 64 x 22 sextants.
    int first_row = rows, last_row = -1, first_column = columns, last_column = -1;
    // The bounds start inside out, so a screen with nothing written gives sizes that fit none of
    // the shapes. Stray text outside the picture widens the bounds and is refused in the same way.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!cells[static_cast<size_t>(r * columns + c)].written) continue;
            first_row = std::min(first_row, r);
            last_row = std::max(last_row, r);
            first_column = std::min(first_column, c);
            last_column = std::max(last_column, c);
        }
    }
    int height_cells = last_row - first_row + 1;
    int width_cells = last_column - first_column + 1;
    int width = 0, height = 0;
    if (width_cells == 128 && height_cells == 32) {
        width = 1;
        height = 2;
    } else if (width_cells == 64 && height_cells == 32) {
        width = 2;
        height = 2;
    } else if (width_cells == 64 && height_cells == 22) {
        width = 2;
        height = 3;
    } else {
        *why = "no picture: " + std::to_string(width_cells) + " x " + std::to_string(height_cells) +
               " cells written";
        return false;
    }
    for (int r = 0; r < height_cells; ++r) {
        for (int c = 0; c < width_cells; ++c) {
            const Cell& cell =
                cells[static_cast<size_t>((first_row + r) * columns + first_column + c)];
            int bits = 0;
            if (!cell.written || !block_bits(cell.glyph, width, height, &bits)) {
                *why = "cell " + std::to_string(c) + "," + std::to_string(r) + " holds U+" +
                       std::to_string(cell.glyph);
                return false;
            }
            for (int k = 0; k < width * height; ++k) {
                // Pixel k runs along the cell's rows: in a 2 x 3 cell at column 5, row 3, pixel 3
                // is at x = 10 + 1 and y = 9 + 1.
                int x = c * width + k % width, y = r * height + k / width;
                // 22 rows of sextants cover 66 pixel rows; the last two lie below the picture.
                if (y >= 64) continue;
                bool on = ((bits >> k) & 1) != 0;
                // The terminal's own background has no known colour, so a pixel that shows it
                // cannot be judged. A cell with all its pixels in the foreground passes.
                if (!on && cell.default_bg) {
                    *why = "pixel " + std::to_string(x) + "," + std::to_string(y) +
                           " in the terminal's own background";
                    return false;
                }
                (*pixels)[static_cast<size_t>(y * 128 + x)] = on ? cell.fg : cell.bg;
            }
        }
    }
    if (scale_out != nullptr) *scale_out = 0;
    if (top != nullptr) *top = first_row;
    if (left != nullptr) *left = first_column;
    return true;
}

PtyTerminal::PtyTerminal(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, const TermProfile& kind,
                         int rows, int columns)
    : screen(kind, rows, columns) {
    std::map<std::string, std::string> all = env;
    // Set over whatever the caller gives, while TERM and COLORTERM are filled in only where the
    // caller leaves them out.
    all["VUK_DISPLAY"] = "term";
    if (all.count("TERM") == 0) all["TERM"] = "xterm-256color";
    if (all.count("COLORTERM") == 0) all["COLORTERM"] = "truecolor";
    ProgramLaunch launch;
    program_launch_prepare(argv, all, &launch);
    pid = program_launch_on_terminal(launch, static_cast<unsigned short>(rows),
                                     static_cast<unsigned short>(columns), &master);
}

PtyTerminal::~PtyTerminal() {
    // After finish the process has been collected and its number may belong to another, so it is
    // signalled only if finish has not run.
    if (!ended && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

// Reads until text is in the output at or after from. With an empty text it just reads for ms and
// returns true, or false if the output ends sooner.
bool PtyTerminal::read_until(const std::string& text, int ms, size_t from) {
    long end = now_ms() + ms;
    for (;;) {
        // Replies go out before the wait, since the program may be holding back its output until
        // it has them.
        if (!screen.answers.empty()) {
            if (write(master, screen.answers.data(), screen.answers.size()) < 0) {
                // The program is gone.
            }
            screen.answers.clear();
        }
        if (!text.empty() && out.find(text, from) != std::string::npos) return true;
        long left = end - now_ms();
        if (left <= 0) return text.empty();
        pollfd fd = {master, POLLIN, 0};
        // A timeout or an interrupted wait goes round again, and the deadline check above ends the
        // loop.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(master, buffer, sizeof buffer);
        // The program's side is closed, so no more can come.
        if (n <= 0) return !text.empty() && out.find(text, from) != std::string::npos;
        std::string bytes(buffer, static_cast<size_t>(n));
        out += bytes;
        screen.feed(bytes);
    }
}

bool PtyTerminal::wait_picture(const std::vector<Rgb>& expected, int ms) {
    long end = now_ms() + ms;
    while (now_ms() < end) {
        std::vector<Rgb> seen;
        std::string why;
        // A picture that is half drawn fails one of the two tests and is looked at again after the
        // next read.
        if (screen.picture(&seen, &why) && wrong_pixels(seen, expected) == 0) return true;
        read_until("", 20);
    }
    return false;
}

void PtyTerminal::resize(int rows, int columns, int pixel_width, int pixel_height) {
    // The model changes first, so what the program draws once it learns of the new size lands in
    // the new cells.
    screen.resize(rows, columns);
    winsize size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                    static_cast<unsigned short>(pixel_width),
                    static_cast<unsigned short>(pixel_height)};
    ioctl(master, TIOCSWINSZ, &size);
}

void PtyTerminal::type(const std::string& keys) {
    if (write(master, keys.data(), keys.size()) < 0) return;
}

// Returns the exit status, or 128 plus the signal: 143 for SIGTERM, and 137 when the time runs out
// and the program is killed here.
int PtyTerminal::finish(int ms) {
    long end = now_ms() + ms;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now_ms() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Reading goes on during the wait, because a program whose output is not taken blocks on a
        // full terminal buffer and would not end.
        read_until("", 20);
    }
    // Takes in what was written just before the end, such as the sequences that give the terminal
    // back.
    read_until("", 50);
    ended = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
