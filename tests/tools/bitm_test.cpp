// Bitmaps between PNG pictures and DATA sections: the text forms read and
// written, and round trips through the real programs (vuk, vukrun).
#include <gtest/gtest.h>

#include <algorithm>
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
    // The zone starts with an all-white T2 and no T1, so one run has to both replace and add.
    ASSERT_TRUE(image.put(
        "GAME", "VUK:\r#FNCT MAIN\r#FEND\r#DATA\r" + std::string("#BITM [T2 8\r") +
                    "0000000000000000\r0000000000000000\r0000000000000000\r" + "#DEND\r"));
    // Zone names are case sensitive: the lower-case name fails with a hint and is not quietly
    // taken as GAME.
    RunResult into = run_program({"vuk", "bitm-from-png", png, "T", "--into", "game"}, image.env());
    EXPECT_EQ(into.status, 1);
    EXPECT_EQ(into.err, "vuk: no zone game (did you mean GAME?)\n");
    into = run_program({"vuk", "bitm-from-png", png, "T", "--into", "GAME"}, image.env());
    ASSERT_EQ(into.status, 0) << into.err;
    RunResult text = run_program({"vuk", "bitm-from-png", png, "T"}, image.env());
    // Skips the six characters of "#DATA\n" and stops at T2's header, which leaves T1's text
    // alone. T2 is then cut off before #DEND in the same way.
    std::string t1 = text.out.substr(6, text.out.find("#BITM [T2") - 6);
    std::string t2 = text.out.substr(text.out.find("#BITM [T2"));
    t2 = t2.substr(0, t2.find("#DEND"));
    // The tool prints line feeds, but zones hold carriage returns, so the expected text is
    // converted before it is compared.
    auto cr = [](std::string s) {
        for (char& ch : s) ch = ch == '\n' ? '\r' : ch;
        return s;
    };
    // T2 replaced where it stood, T1 added before the DEND.
    EXPECT_EQ(image.get("GAME"), "VUK:\r#FNCT MAIN\r#FEND\r#DATA\r" + cr(t2) + cr(t1) + "#DEND\r");

    RunResult zone =
        run_program({"vuk", "bitm-from-png", png, "T", "--zone", "TILES"}, image.env());
    ASSERT_EQ(zone.status, 0) << zone.err;
    // Unlike --into, --zone stores the whole section, with its #DATA and #DEND lines.
    EXPECT_EQ(image.get("TILES"), cr(text.out));
}

TEST(BitmPng, BadInputGivesOneLine) {
    VukImage image;
    std::string error;
    auto picture = [&](const char* name, int w, int h) {
        std::string path = image.dir.file(name);
        // Cells of one pixel make w and h plain pixel sizes, so a picture can have a width such as
        // 12 that no whole number of 8-pixel cells fills.
        RgbaPicture p = sheet(1, w, h);
        EXPECT_TRUE(png_write_rgba(path, p, &error)) << error;
        return path;
    };
    std::string text = image.dir.file("text.png");
    write_file(text, "not a picture\n");
    // A PNG's signature, then a header chunk of the wrong length.
    std::string damaged = image.dir.file("damaged.png");
    // The length is given because the literal contains zero bytes, at which a plain conversion
    // would stop. The 21 bytes are 8 of signature, 4 of chunk length, 4 of type and the 5 data
    // bytes that length promises, so the file ends before the checksum.
    write_file(damaged, std::string("\x89PNG\r\n\x1a\n\0\0\0\x05IHDRbroken", 21));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The pictures are written while this table is built. 72 x 64 pixels make 9 * 8 = 72 cells,
    // over the limit of 50. 32 x 24 make 12 cells, and ABCD with a two-digit number would be six
    // characters long.
    const Case cases[] = {
        {{"bitm-from-png", picture("odd.png", 12, 8), "A"},
         "is 12 x 8 pixels, not a whole number of 8 x 8 cells"},
        {{"bitm-from-png", picture("one.png", 8, 8), "TOOLONG"},
         "'TOOLONG' is not 1 to 5 characters long"},
        {{"bitm-from-png", picture("many.png", 72, 64), "A"},
         "holds 72 cells of 8 x 8; a program has at most 50"},
        {{"bitm-from-png", picture("twelve.png", 32, 24), "ABCD"},
         "would need names longer than 5"},
        {{"bitm-from-png", text, "A"}, "is not a PNG file"},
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
        // Searched for and not compared whole, because the messages can contain the temporary
        // folder's path, which changes from run to run.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one line end, so a usage text or a second message after the error fails the
        // test.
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
