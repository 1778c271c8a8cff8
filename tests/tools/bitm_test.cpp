// Bitmaps between PNG pictures and DATA sections: the text forms read and
// written, and round trips through the real programs (vuk, vukrun).
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/vuk_image.h"
#include "tools/bitm_commands.h"
#include "tools/bitm_text.h"
#include "tools/png_file.h"

namespace {

// Three planes of eight bytes, one byte a row. A bit in the first makes grey, one in the second
// dark grey, one in the third transparent. Row 0 starts with FF in the first plane and is grey,
// row 1 has no bits and is white, and row 7 has FF in the second and is dark grey.
const char* const manual_bitmap =
    "#BITM [STRPE 8\n"
    "FF00FF00FF00FF00\n"
    "00000000000000FF\n"
    "0000000000000000\n";

TEST(BitmText, ReadsAndWritesTheEditorsForm) {
    std::vector<Bitm> bitmaps;
    std::string error;
    // Planes bits under the mask (the grey plane of the left half) survive.
    std::string big =
        "#BITM [BIG 6\r"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r"
        "0000000000000000000000000000000000000000000000000000000000000000\r"
        "FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00\r";
    // One text mixes line feeds and carriage returns, so both line ends have to be accepted side
    // by side.
    ASSERT_TRUE(bitm_parse_all(std::string("VUK:\n#DATA\n") + manual_bitmap + big + "#DEND\n",
                               &bitmaps, &error))
        << error;
    ASSERT_EQ(bitmaps.size(), 2u);
    EXPECT_EQ(bitmaps[0].name, "STRPE");
    EXPECT_EQ(bitmaps[0].line, 3);
    EXPECT_EQ(bitmaps[0].at(0, 0), PIXEL_GREY);
    EXPECT_EQ(bitmaps[0].at(0, 1), PIXEL_WHITE);
    EXPECT_EQ(bitmaps[0].at(5, 7), PIXEL_DARK_GREY);
    // The header's size code 6 stands for 16 pixels, so a plane line has 64 digits: 16 rows of two
    // bytes.
    EXPECT_EQ(bitmaps[1].size, 16);
    // The third plane wins: the left half has bits in both the first and the third plane and reads
    // as transparent, while the right half has neither third-plane bits nor white pixels.
    EXPECT_EQ(bitmaps[1].at(0, 0), PIXEL_TRANSPARENT);
    EXPECT_EQ(bitmaps[1].at(8, 0), PIXEL_GREY);
    EXPECT_EQ(bitm_format(bitmaps[0], "\n"), manual_bitmap);
    EXPECT_EQ(bitm_format(bitmaps[1], "\r"), big);

    // A sprite file: the editor's zone text, zero bytes after it.
    std::string sprite = std::string("#BITM [NAME 8\r") +
                         "0000000000000000\r0000000000000000\rFFFFFFFFFFFFFFFF\r" +
                         std::string(5, '\0');
    // The vector still holds the two bitmaps from before, so a size of 1 also shows that parsing
    // replaces its contents. This text has no VUK: or #DATA line around the bitmap.
    ASSERT_TRUE(bitm_parse_all(sprite, &bitmaps, &error)) << error;
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].name, "NAME");
}

TEST(BitmText, BadBitmapsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"VUK:\n#BITM NAME 8\n", "line 2: the bitmap name has to start with '['"},
        {"#BITM [A 8\nFF00FF00FF00FF0\n0000000000000000\n0000000000000000\n",
         "line 2: a bitmap plane line of the wrong length"},
        {"#BITM [A 8\nFF00FF00FF00FF00\n", "line 3: a bitmap plane line of the wrong length"},
        {"#BITM [a 8\n", "line 1: a bitmap name is 1 to 5 of 0-9 A-Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Bitm> bitmaps;
        std::string error;
        EXPECT_FALSE(bitm_parse_all(c.text, &bitmaps, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(BitmText, IntoAProgramReplacesByNameAndAddsTheRest) {
    std::vector<Bitm> one;
    std::string error;
    ASSERT_TRUE(bitm_parse_all(manual_bitmap, &one, &error));
    // The same picture under a name that none of the programs below contains, so it takes the path
    // that adds a bitmap.
    Bitm other = one[0];
    other.name = "NEW";
    // Shares the name STRPE but differs in its planes, so a bitmap left unreplaced would show in
    // the result.
    const std::string dark =
        "#BITM [STRPE 8\nFFFFFFFFFFFFFFFF\nFFFFFFFFFFFFFFFF\n0000000000000000\n";
    struct Case {
        std::string program;
        std::string expected;
    };
    const Case cases[] = {
        // Replaced in place, the other added before the first DEND.
        {"VUK:\n#FNCT MAIN\n#FEND\n#DATA\n" + dark + "#DEND\n#DATA\n#DEND\n",
         "VUK:\n#FNCT MAIN\n#FEND\n#DATA\n" + std::string(manual_bitmap) +
             bitm_format(other, "\n") + "#DEND\n#DATA\n#DEND\n"},
        // No DATA section: a new one at the end, after an unended last line.
        {"VUK:\n#FNCT MAIN\n#FEND", "VUK:\n#FNCT MAIN\n#FEND\n#DATA\n" +
                                        std::string(manual_bitmap) + bitm_format(other, "\n") +
                                        "#DEND\n"},
        // A program with CR line ends gets CR lines.
        {"VUK:\r#DATA\r#DEND\r",
         "VUK:\r#DATA\r" + bitm_format(one[0], "\r") + bitm_format(other, "\r") + "#DEND\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string result;
        // Both bitmaps were parsed from text with line feeds, so the CR case shows that the line
        // ends come from the program and not from the bitmap's source.
        ASSERT_TRUE(bitm_into_program(c.program, {one[0], other}, &result, &error)) << error;
        EXPECT_EQ(result, c.expected);
    }
}

// Input colours for each shade, slightly off the exact levels, as a paint
// program would give them; the mapping takes the nearest by lightness.
struct Rgba {
    uint8_t r, g, b, a;
};
// The index is the value pattern returns, and on_black, on_white and written use the same one, so
// the four tables must keep one order. The transparent entry is a strong red, which must not show
// up as a shade.
const Rgba drawn[5] = {
    {235, 245, 225, 255},  // white
    {150, 120, 140, 255},  // grey
    {70, 50, 60, 255},     // dark grey
    {20, 10, 30, 255},     // black
    {200, 0, 0, 40},       // transparent: alpha below half
};
// The level a pixel of each shade shows over black and over white.
constexpr int on_black[5] = {0, 2, 3, 4, 4};
// Differs from on_black only in the last entry: a transparent pixel shows 4 over black and 0 over
// white, which tells it apart from real black and real white.
constexpr int on_white[5] = {0, 2, 3, 4, 0};
// The exact colour bitm-to-png writes for each shade.
const Rgba written[5] = {{255, 255, 255, 255},
                         {128, 128, 128, 255},
                         {64, 64, 64, 255},
                         {0, 0, 0, 255},
                         {255, 255, 255, 0}};

// Gives a shade index from 0 to 4. For (1, 2) seed 0 gives 15 % 5 = 0, white, and seed 1 gives 22
// % 5 = 2, dark grey. Neighbouring seeds differ at every pixel, but seeds five apart repeat, so
// the first and sixth cells of a sheet look the same.
uint8_t pattern(int x, int y, int seed) {
    return static_cast<uint8_t>((x * 3 + y * 5 + seed * 7 + x * y) % 5);
}

// A picture of cells_x x cells_y cells of `size`, cell k patterned with seed k.
RgbaPicture sheet(int size, int cells_x, int cells_y) {
    RgbaPicture p;
    p.width = size * cells_x;
    p.height = size * cells_y;
    p.rgba.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Cells are numbered row by row. With size 8 and three cells across, pixel (17, 9)
            // lies in cell 1 * 3 + 2 = 5, at (1, 1) within it.
            int cell = (y / size) * cells_x + x / size;
            const Rgba& c = drawn[pattern(x % size, y % size, cell)];
            uint8_t* at = &p.rgba[(size_t(y) * p.width + x) * 4];
            at[0] = c.r, at[1] = c.g, at[2] = c.b, at[3] = c.a;
        }
    }
    return p;
}

std::vector<std::string> screen_rows(const std::string& text) {
    std::vector<std::string> rows;
    // A row is 128 digits and a line end, hence the step of 129. The last row may lack its line
    // end, and a shorter remainder is dropped, so a full screen gives 64 rows.
    for (size_t at = 0; at + 128 <= text.size(); at += 129) rows.push_back(text.substr(at, 128));
    return rows;
}

// Sends one picture through the whole chain: PNG to bitmap text, text into a program, the
// program's screen, the program back to a PNG, and that PNG to text again. Each stage uses the
// output of the one before, so the first failing assertion shows where the chain broke.
TEST(BitmPng, FromPngDrawnByAProgramAndBackToPng) {
    struct Case {
        int size, cells_x, cells_y;
        const char* name;
        std::vector<std::string> names;
    };
    // A single cell keeps the plain name, in upper case, while several cells get numbers from 1 in
    // row order.
    const Case cases[] = {
        {8, 1, 1, "ONE", {"ONE"}},
        {16, 1, 1, "big", {"BIG"}},
        {8, 3, 2, "S", {"S1", "S2", "S3", "S4", "S5", "S6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VukImage image;
        std::string png = image.dir.file("art.png"), error;
        ASSERT_TRUE(png_write_rgba(png, sheet(c.size, c.cells_x, c.cells_y), &error)) << error;
        RunResult from = run_program({"vuk", "bitm-from-png", png, c.name}, image.env());
        ASSERT_EQ(from.status, 0) << from.err;
        for (const std::string& n : c.names) {
            // The size code and line end are part of the search, so a bitmap of the wrong size
            // does not match.
            EXPECT_NE(from.out.find("#BITM [" + n + (c.size == 8 ? " 8\n" : " 6\n")),
                      std::string::npos)
                << from.out;
        }

        // Each bitmap over black at (2 + 20k, 8) and over white at (66 + 20k, 8).
        std::string program = "VUK:\n#FNCT MAIN\n#FRCT .0 .0 .63 .63 .3\n";
        for (size_t k = 0; k < c.names.size(); ++k) {
            // S5 has k = 4 and is drawn at (22, 28), with its second copy at (86, 28). Steps of 20
            // keep 8-pixel bitmaps apart and leave three of them within the 64 columns of one
            // half.
            int x = 2 + 20 * static_cast<int>(k % 3), y = 8 + 20 * static_cast<int>(k / 3);
            program += "#DBMP [" + c.names[k] + " ." + std::to_string(x) + " ." +
                       std::to_string(y) + "\n#DBMP [" + c.names[k] + " ." +
                       std::to_string(x + 64) + " ." + std::to_string(y) + "\n";
        }
        // The tool's output is a complete DATA section, so it can follow the function as it
        // stands.
        program += "#DRAW\n#FEND\n" + from.out;
        std::string file = image.dir.file("show.vuk"), screen = image.dir.file("screen.txt");
        write_file(file, program);
        RunResult run = run_program({"vuk", "run", file}, image.env({{"VUK_SCREEN_TEXT", screen}}));
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> rows = screen_rows(read_file(screen));
        // Has to stop the test, since the loops below index the rows without a check of their own.
        ASSERT_EQ(rows.size(), 64u) << run.out;
        for (size_t k = 0; k < c.names.size(); ++k) {
            // Must use the same layout as the #DBMP lines above, or the comparison looks at the
            // wrong pixels.
            int x0 = 2 + 20 * static_cast<int>(k % 3), y0 = 8 + 20 * static_cast<int>(k / 3);
            for (int y = 0; y < c.size; ++y) {
                for (int x = 0; x < c.size; ++x) {
                    // The sheet was drawn with the cell number as seed, and the names follow that
                    // order, so bitmap k is checked against seed k.
                    uint8_t v = pattern(x, y, static_cast<int>(k));
                    SCOPED_TRACE(c.names[k] + " pixel " + std::to_string(x) + "," +
                                 std::to_string(y));
                    // The screen file has one digit for each pixel, so taking away '0' gives the
                    // level.
                    ASSERT_EQ(rows[size_t(y0 + y)][size_t(x0 + x)] - '0', on_black[v]);
                    ASSERT_EQ(rows[size_t(y0 + y)][size_t(x0 + 64 + x)] - '0', on_white[v]);
                }
            }
        }

        // The program's bitmaps as a sheet: the exact shades, in the same
        // places when the program's bitmaps are all of one size; its labels
        // give the same text again.
        std::string out = image.dir.file("out.png");
        RunResult to = run_program({"vuk", "bitm-to-png", file, out}, image.env());
        ASSERT_EQ(to.status, 0) << to.err;
        RgbaPicture back;
        ASSERT_TRUE(png_read_rgba(out, &back, &error)) << error;
        // The bitmaps come out in one row: the six cells that went in as 3 x 2, 24 x 16 pixels,
        // return as 48 x 8.
        ASSERT_EQ(back.width, c.size * static_cast<int>(c.names.size()));
        ASSERT_EQ(back.height, c.size);
        for (int y = 0; y < back.height; ++y) {
            for (int x = 0; x < back.width; ++x) {
                const Rgba& w = written[pattern(x % c.size, y, x / c.size)];
                const uint8_t* at = &back.rgba[(size_t(y) * back.width + x) * 4];
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                ASSERT_EQ(at[3], w.a);
                // A fully transparent pixel has no visible colour, so its red is left unchecked.
                // For the others red is enough to tell the written greys apart.
                if (w.a != 0) {
                    ASSERT_EQ(at[0], w.r);
                }
            }
        }
        // No name is given, so the names have to come from the PNG itself.
        RunResult again = run_program({"vuk", "bitm-from-png", out}, image.env());
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, from.out);
    }
}

TEST(BitmPng, IntoAProgramAndIntoAZone) {
    VukImage image;
    std::string png = image.dir.file("art.png"), error;
    ASSERT_TRUE(png_write_rgba(png, sheet(8, 2, 1), &error)) << error;
    ASSERT_TRUE(image.put(
        "GAME", "VUK:\r#FNCT MAIN\r#FEND\r#DATA\r" + std::string("#BITM [T2 8\r") +
                    "0000000000000000\r0000000000000000\r0000000000000000\r" + "#DEND\r"));
    RunResult into =
        run_program({"vuk", "bitm-from-png", png, "T", "--into", "GAMES"}, image.env());
    EXPECT_EQ(into.status, 1);
    EXPECT_EQ(into.err, "vuk: no zone GAMES\n");
    into = run_program({"vuk", "bitm-from-png", png, "T", "--into", "GAME"}, image.env());
    ASSERT_EQ(into.status, 0) << into.err;
    RunResult text = run_program({"vuk", "bitm-from-png", png, "T"}, image.env());
    std::string t1 = text.out.substr(6, text.out.find("#BITM [T2") - 6);
    std::string t2 = text.out.substr(text.out.find("#BITM [T2"));
    t2 = t2.substr(0, t2.find("#DEND"));
    auto cr = [](std::string s) {
        for (char& ch : s) ch = ch == '\n' ? '\r' : ch;
        return s;
    };
    // T2 replaced where it stood, T1 added before the DEND.
    EXPECT_EQ(image.get("GAME"), "VUK:\r#FNCT MAIN\r#FEND\r#DATA\r" + cr(t2) + cr(t1) + "#DEND\r");

    RunResult zone =
        run_program({"vuk", "bitm-from-png", png, "T", "--zone", "TILES"}, image.env());
    ASSERT_EQ(zone.status, 0) << zone.err;
    EXPECT_EQ(image.get("TILES"), cr(text.out));
}

TEST(BitmPng, BadInputGivesOneLine) {
    VukImage image;
    std::string error;
    auto picture = [&](const char* name, int w, int h) {
        std::string path = image.dir.file(name);
        RgbaPicture p = sheet(1, w, h);
        EXPECT_TRUE(png_write_rgba(path, p, &error)) << error;
        return path;
    };
    std::string text = image.dir.file("text.png");
    write_file(text, "not a picture\n");
    // A PNG's signature, then a header chunk of the wrong length.
    std::string damaged = image.dir.file("damaged.png");
    write_file(damaged, std::string("\x89PNG\r\n\x1a\n\0\0\0\x05IHDRbroken", 21));
    // After the header chunk, a text chunk that says it is 637,534,236 bytes
    // long, in a file of a hundred bytes.
    std::string huge = image.dir.file("huge.png");
    std::string bytes = read_file(picture("small.png", 8, 8));
    write_file(huge, bytes.substr(0, 33) +
                         std::string("\x26\x00\x00\x1c"
                                     "tEXt",
                                     8) +
                         "VUK bitmaps" + std::string(1, '\0') + bytes.substr(33));
    // 65 bitmaps of 16 x 16 at scale 32: nine rows of 512 pixels.
    std::string many = image.dir.file("many.vuk"), source = "VUK:\n#DATA\n";
    for (int k = 0; k < 65; ++k) {
        source += "#BITM [B" + std::to_string(k) + " 6\n" + std::string(64, '0') + "\n" +
                  std::string(64, 'F') + "\n" + std::string(64, '0') + "\n";
    }
    write_file(many, source + "#DEND\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"bitm-to-png", many, image.dir.file("many.png"), "--scale", "32"},
         "65 bitmaps at scale 32 make a sheet of 4096 x 4608 pixels, larger than 4096 x 4096"},
        {{"bitm-from-png", picture("odd.png", 12, 8), "A"},
         "is 12 x 8 pixels, not a whole number of 8 x 8 cells"},
        {{"bitm-from-png", picture("one.png", 8, 8), "TOOLONG"},
         "'TOOLONG' is not 1 to 5 characters long"},
        {{"bitm-from-png", picture("many.png", 72, 64), "A"},
         "holds 72 cells of 8 x 8; a program has at most 50"},
        {{"bitm-from-png", picture("twelve.png", 32, 24), "ABCD"},
         "would need names longer than 5"},
        {{"bitm-from-png", text, "A"}, "is not a PNG file"},
        {{"bitm-from-png", huge, "A"},
         "has a chunk of 637534236 bytes, more than the 8000000 read"},
        {{"bitm-from-png", damaged, "A"}, "is a damaged PNG file"},
        {{"bitm-from-png", picture("plain.png", 8, 8)}, "names no bitmaps: give a NAME"},
        {{"bitm-from-png", picture("size.png", 8, 8), "A", "--size", "12"}, "--size is 8 or 16"},
        {{"bitm-to-png", "NOZONE", image.dir.file("x.png")}, "no file or zone NOZONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> argv = {"vuk"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult run = run_program(argv, image.env());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A sheet of `size` cells whose label is `label` (bitm-to-png's form).
std::string labelled_png(const TempDir& dir, const char* file, int size, const std::string& label) {
    std::string path = dir.file(file), error;
    RgbaPicture p = sheet(size, 1, 1);
    p.text[png_label_key] = label;
    EXPECT_TRUE(png_write_rgba(path, p, &error)) << error;
    return path;
}

TEST(BitmPng, BadLabelsGiveOneLine) {
    TempDir dir;
    std::string many = "scale 1\n";
    for (int i = 0; i < 51; ++i) many += "C" + std::to_string(i) + " 0 0 8\n";
    struct Case {
        std::string label;
        const char* message;
    };
    const Case cases[] = {
        // The grid's limit: the cells are counted, not kept.
        {many, "lists 51 bitmaps; a program has at most 50"},
        {"scale 1\nA\"B 0 0 8\n", "bitmap name 'A\"B' holds the character '\"'"},
        {"scale 1\n\xC3\x84X 0 0 8\n",
         "bitmap name '\\xC3\\x84X' holds the character '\\xC3\\x84'"},
        {"scale 1\nabc 0 0 8\n", "bitmap name 'abc' holds the character 'a'"},
        {"scale 1\nABCDEF 0 0 8\n", "bitmap name 'ABCDEF' is not 1 to 5 characters long"},
        {"scale 1\nA 4 0 8\n", "names a cell outside the picture"},
        {"scale 1\nA 0 0 9\n", "has a damaged list of bitmap names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.substr(0, 40));
        RunResult run =
            run_program({"vuk", "bitm-from-png", labelled_png(dir, "label.png", 8, c.label)},
                        {{"VUK_RAM", dir.file("ram.img")}});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A label after the pixels is found too, in a file (read twice: its text,
// then its cells) and through a pipe (read once, whole).
TEST(BitmPng, ALabelAfterThePixelsIsRead) {
    TempDir dir;
    std::string first = labelled_png(dir, "first.png", 16, "scale 1\nL 8 0 8\n");
    std::string bytes = read_file(first);
    // Moved behind the pixels: the text chunk is the one after the header.
    size_t text_at = 33, text_size = 12 + (uint8_t(bytes[35]) << 8 | uint8_t(bytes[36]));
    ASSERT_EQ(bytes.compare(text_at + 4, 4, "tEXt"), 0);
    std::string text = bytes.substr(text_at, text_size);
    bytes.erase(text_at, text_size);
    std::string late = dir.file("late.png");
    write_file(late, bytes.insert(bytes.size() - 12, text));
    std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")}};
    RunResult expected = run_program({"vuk", "bitm-from-png", first}, env);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_NE(expected.out.find("#BITM [L 8"), std::string::npos);
    RunResult file = run_program({"vuk", "bitm-from-png", late}, env);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, expected.out);
    RunResult pipe = run_program({"vuk", "bitm-from-png", "/dev/stdin"}, env, read_file(late));
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.out, expected.out);
}

// An interlaced RGBA picture, which libpng hands over in seven passes.
bool write_interlaced(const std::string& path, const RgbaPicture& p) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (int y = 0; y < p.height; ++y) {
        rows.push_back(const_cast<png_bytep>(&p.rgba[size_t(y) * p.width * 4]));
    }
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0 && ok;
}

TEST(PngFile, KeptPixelsAreThoseOfTheWholePicture) {
    TempDir dir;
    RgbaPicture p = sheet(8, 5, 3);  // 40 x 24, every pixel differing from its neighbours
    for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<uint8_t>(p.rgba[i] ^ i);
    std::string error, plain = dir.file("plain.png"), interlaced = dir.file("interlaced.png");
    ASSERT_TRUE(png_write_rgba(plain, p, &error)) << error;
    ASSERT_TRUE(write_interlaced(interlaced, p));
    const std::vector<int> rows = {0, 1, 7, 8, 23}, columns = {0, 3, 4, 5, 38, 39};
    for (const std::string& path : {plain, interlaced}) {
        SCOPED_TRACE(path);
        RgbaPicture whole, header, kept;
        ASSERT_TRUE(png_read_rgba(path, &whole, &error)) << error;
        EXPECT_TRUE(whole.rgba == p.rgba);
        ASSERT_TRUE(png_read_header(path, &header, &error)) << error;
        EXPECT_EQ(header.width, 40);
        EXPECT_EQ(header.height, 24);
        EXPECT_TRUE(header.rgba.empty());
        ASSERT_TRUE(png_read_kept(path, 40, 24, rows, columns, &kept, &error)) << error;
        EXPECT_EQ(kept.rgba.size(), rows.size() * columns.size() * 4);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                bool held = std::count(rows.begin(), rows.end(), y) != 0 &&
                            std::count(columns.begin(), columns.end(), x) != 0;
                ASSERT_EQ(kept.pixel(x, y) != nullptr, held);
                if (held) {
                    ASSERT_EQ(std::memcmp(kept.pixel(x, y), whole.pixel(x, y), 4), 0);
                }
            }
        }
        // A file whose size is not the one its plan was made for.
        EXPECT_FALSE(png_read_kept(path, 40, 25, rows, columns, &kept, &error));
        EXPECT_EQ(error, "changed while it was read");
    }
}

// Of the text chunks, the first png_text_chunks_max are kept; the others
// are left out, and that is said.
TEST(PngFile, TextChunksPastTheLimitAreLeftOut) {
    TempDir dir;
    for (int count : {png_text_chunks_max, png_text_chunks_max + 2}) {
        SCOPED_TRACE(count);
        RgbaPicture p = sheet(8, 1, 1), back;
        for (int k = 0; k < count; ++k) p.text["K" + std::to_string(k)] = std::to_string(k);
        std::string path = dir.file("text.png"), error;
        ASSERT_TRUE(png_write_rgba(path, p, &error)) << error;
        ASSERT_TRUE(png_read_rgba(path, &back, &error)) << error;
        EXPECT_EQ(back.text.size(), size_t(png_text_chunks_max));
        EXPECT_EQ(back.text_left_out, count > png_text_chunks_max);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define VUK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUK_ASAN 1
#endif
#endif

// Runs argv under `ulimit -v KB` through the shell.
RunResult run_in(int kb, const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& input = "") {
    std::vector<std::string> shell = {"/bin/sh", "-c",
                                      "ulimit -v " + std::to_string(kb) + "; exec \"$@\"", "sh"};
    shell.push_back(program_path(argv[0]));
    shell.insert(shell.end(), argv.begin() + 1, argv.end());
    return run_program(shell, env, input);
}

// The smallest address-space limit (KB, in steps of 512) under which vuk
// starts at all.
int vuk_start_limit() {
    for (int kb = 4096; kb < 262144; kb += 512) {
        if (run_in(kb, {"vuk", "--version"}, {}).status == 0) return kb;
    }
    return 0;
}

// A PNG whose header says 4096 x 4096 and whose pixels stop after 16 rows.
std::string truncated_png(const TempDir& dir) {
    std::string path = dir.file("truncated.png"), error;
    EXPECT_TRUE(png_write_rgba(path, sheet(16, 1, 1), &error)) << error;
    std::string bytes = read_file(path);
    // The header chunk's data follows the signature, its length and its type.
    for (int at : {16, 20}) {
        bytes[size_t(at)] = 0, bytes[size_t(at) + 1] = 0, bytes[size_t(at) + 2] = 0x10;
        bytes[size_t(at) + 3] = 0;
    }
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i) bytes[size_t(29 + i)] = static_cast<char>(crc >> (24 - 8 * i));
    write_file(path, bytes);
    return path;
}

// With 32 MB more than vuk needs to start, no picture the reader accepts
// asks for more than its cells: a 4096 x 4096 header is refused before any
// pixel is held, a sheet of 50 bitmaps at scale 32 (4096 x 3584, 58 MB of
// pixels) is read for its cells alone; what must be held whole says so in
// one line.
TEST(BitmPng, ASmallAddressSpaceAsksNoMoreThanTheCells) {
#ifdef VUK_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    TempDir dir;
    std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")}};
    std::string program = "VUK:\n#DATA\n";
    for (int k = 0; k < 50; ++k) {
        program += "#BITM [B" + std::to_string(k) + " 6\n";
        for (int plane = 0; plane < 3; ++plane) {
            for (int i = 0; i < 32; ++i) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", (k * 37 + i * 11 + plane * 5) & 0xFF);
                program += hex;
            }
            program += "\n";
        }
    }
    program += "#DEND\n";
    std::string source = dir.file("fifty.vuk"), big = dir.file("big.png");
    write_file(source, program);
    RunResult to = run_program({"vuk", "bitm-to-png", source, big, "--scale", "32"}, env);
    ASSERT_EQ(to.status, 0) << to.err;
    RunResult whole = run_program({"vuk", "bitm-from-png", big}, env);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(std::count(whole.out.begin(), whole.out.end(), '['), 50);

    int start = vuk_start_limit();
    ASSERT_GT(start, 0);
    int limit = start + 32 * 1024;
    RunResult run = run_in(limit, {"vuk", "bitm-from-png", big}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, whole.out);

    struct Case {
        std::vector<std::string> argv;
        const char* message;
        std::string input;
    };
    const Case cases[] = {
        {{"vuk", "bitm-from-png", truncated_png(dir), "SPR"},
         "holds 65536 cells of 16 x 16; a program has at most 50",
         ""},
        // Standard input cannot be read twice: the picture is held whole.
        {{"vuk", "bitm-from-png", "/dev/stdin"},
         "is too large for the memory there is",
         read_file(big)},
        // The sheet is made whole before it is written.
        {{"vuk", "bitm-to-png", source, dir.file("again.png"), "--scale", "32"},
         "vuk: bitm-to-png: out of memory",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        run = run_in(limit, c.argv, env, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace

namespace {

// The manual's picture of the GAME example's bitmaps is what the tool draws.
TEST(BitmPng, TheManualsPictureIsTrue) {
    TempDir dir;
    std::string out = dir.file("game.png"), error;
    // VUK_RAM points into the temporary folder, so the result does not depend on an image left
    // elsewhere.
    RunResult run =
        run_program({"vuk", "bitm-to-png", std::string(VUK_SOURCE_DIR) + "/examples/game.vuk", out,
                     "--scale", "8"},
                    {{"VUK_RAM", dir.file("ram.img")}});
    ASSERT_EQ(run.status, 0) << run.err;
    RgbaPicture made, checked_in;
    ASSERT_TRUE(png_read_rgba(out, &made, &error)) << error;
    // A change to the example or to the way bitmaps are drawn makes this fail until the picture is
    // made again with the command in the message, at the same scale of 8 as above.
    ASSERT_TRUE(
        png_read_rgba(std::string(VUK_SOURCE_DIR) + "/docs/art-game.png", &checked_in, &error))
        << error
        << " (make it with: vuk bitm-to-png examples/game.vuk docs/art-game.png --scale 8)";
    EXPECT_EQ(made.width, checked_in.width);
    EXPECT_EQ(made.height, checked_in.height);
    // Compared inside EXPECT_TRUE so that a mismatch does not print the pixel data of both
    // pictures.
    EXPECT_TRUE(made.rgba == checked_in.rgba);
    EXPECT_EQ(made.text, checked_in.text);
}

}  // namespace
