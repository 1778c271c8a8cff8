/*
 * Checks how the hex text of a #DATA section becomes sprite images and whether those images draw
 * back to the intended pixels. The section tests tokenize a small program and then read what the
 * run left in the global bitmaps[0], or the error it reported; other tests call sprite_encode and
 * hex_byte directly. Drawing is judged through the global display_planes, which expect_drawn
 * fills, draws on and reads back as grey levels. Each run replaces that shared state, so results
 * have to be read before the next one starts.
 */
#include "lang/data_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/heap.h"
#include "lang/token_image.h"
#include "platform/display.h"
#include "platform/draw.h"
#include "tests/lang/lang_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

const char* program_head = "VUK:\r#FNCT MAIN\r#DBMP [B\r#FEND\r";  // lines 1-4

// Each plane is 16 hex digits, two for each of the 8 rows from the top. A pixel with only its g
// bit set is grey, with only d dark grey, with both black and with neither white; a set t bit
// makes it transparent whatever g and d hold.
std::string bitmap_8(const char* g, const char* d, const char* t) {
    return std::string("#BITM [B 8\r") + g + "\r" + d + "\r" + t + "\r";
}

TEST(DataSection, EncodesTheWorkedExample) {
    FrontEndRun run = tokenize_source(
        std::string(program_head) + "#DATA\r" +
        bitmap_8("FF00FF00FF00FF00", "00000000000000FF", "0000000000000000") + "#DEND\r");
    ASSERT_FALSE(run.ended) << run.console;
    ASSERT_NE(bitmaps[0], nullptr);
    // Two zero bytes, then height 8 and width 8; the rows follow as triples A, B, M.
    Bytes expected = {0, 0, 8, 8};
    for (int row = 0; row < 7; ++row) {
        // Even rows have g = FF and d = 00, which is grey and gives AA 55 AA; odd rows are white
        // and give 00 00 FF.
        Bytes part = row % 2 == 0 ? Bytes{0xAA, 0x55, 0xAA} : Bytes{0x00, 0x00, 0xFF};
        expected.insert(expected.end(), part.begin(), part.end());
    }
    // The last row has g = 00 and d = FF, dark grey, hence FF 55 55. The closing 0 ends the image:
    // 4 + 7 * 3 + 3 + 1 = 29 bytes.
    expected.insert(expected.end(), {0xFF, 0x55, 0x55, 0});
    EXPECT_EQ(bytes_text(Bytes(bitmaps[0], bitmaps[0] + 29)), bytes_text(expected));
}

// Level of display pixel (x, y): p0 + 2 p1 + p2.
int level_at(int x, int y) {
    int i = plane_index(x, y);
    uint8_t bit = plane_bit(x);
    // Planes 0 and 2 weigh the same, so level 1 is read whichever of the two holds the bit.
    return ((display_planes[0][i] & bit) ? 1 : 0) + ((display_planes[1][i] & bit) ? 2 : 0) +
           ((display_planes[2][i] & bit) ? 1 : 0);
}

// Screen level of a pixel value drawn over a screen of level `under`.
int level_of(uint8_t value, int under) {
    switch (value) {
        case PIXEL_WHITE:
            return 0;
        case PIXEL_LIGHT_GREY:
            return 1;
        case PIXEL_GREY:
            return 2;
        case PIXEL_DARK_GREY:
            return 3;
        case PIXEL_BLACK:
            return 4;
        // PIXEL_TRANSPARENT has no case of its own and lands here: the screen shows through.
        default:
            return under;
    }
}

// Draws an image at (0, 0) over a black screen and checks every pixel.
void expect_drawn(const uint8_t* image, const uint8_t* pixels, int width, int height) {
    // All bits set reads as 1 + 2 + 1 = 4, the level passed to level_of below as the background.
    std::memset(display_planes, 0xFF, sizeof display_planes);
    sprite_draw(0, 0, image, SPRITE_COVER);
    for (int y = 0; y < height && y < screen_height; ++y) {
        // Eight columns beyond the image are checked as well. A width of 9 is stored in a strip of
        // 16 pixels, and the padding columns 9 to 15 must leave the screen black.
        for (int x = 0; x < width + 8 && x < screen_width; ++x) {
            uint8_t value = x < width ? pixels[y * width + x] : PIXEL_TRANSPARENT;
            ASSERT_EQ(level_at(x, y), level_of(value, 4)) << "pixel " << x << "," << y;
        }
    }
}

TEST(DataSection, SpriteEncodeDrawsBackEveryWidth) {
    const uint8_t values[] = {
        PIXEL_WHITE,      PIXEL_GREY, PIXEL_DARK_GREY, PIXEL_BLACK, PIXEL_TRANSPARENT,
        PIXEL_LIGHT_GREY, 7};
    const int widths[] = {1, 7, 8, 9, 16, 17, 24, 25, 40, 120};
    for (int width : widths) {
        for (int height : {1, 5, 16, 64}) {
            SCOPED_TRACE("width " + std::to_string(width) + " height " + std::to_string(height));
            std::vector<uint8_t> pixels(width * height);
            // The i / 3 term shifts the cycle, so that a width of 7 does not repeat one value down
            // a whole column. The first indexes are 0, 5, 3, 2.
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = values[(i * 5 + i / 3) % 7];
            uint32_t bytes = sprite_image_bytes(width, height);
            std::vector<uint8_t> image(bytes + 8, 0xEE);  // guard bytes after the image
            uint32_t written = sprite_encode(pixels.data(), width, height, image.data());
            ASSERT_EQ(written, bytes);
            // 3 + (6h + 1) per wide strip + (3h + 1) for a narrow one + 1
            int rounded = (width + 7) / 8 * 8;
            // Width 9 rounds to 16 and takes one wide strip; width 17 rounds to 24 and takes a
            // wide and a narrow one. At height 5 that makes 35 and 51 bytes.
            int wide = rounded % 16 == 0 ? rounded / 16 : width / 16;
            int narrow = rounded % 16 == 0 ? 0 : 1;
            EXPECT_EQ(bytes, 3u + wide * (6u * height + 1) + narrow * (3u * height + 1) + 1);
            // The first width byte holds the full width of the image, not the 16 pixels of its
            // strip, for the widths tried here.
            EXPECT_EQ(image[3], width);
            EXPECT_EQ(image[bytes - 1], 0);
            EXPECT_EQ(image[bytes], 0xEE);
            expect_drawn(image.data(), pixels.data(), width, height);
        }
    }
}

TEST(DataSection, SpriteEncodeEdgeSizes) {
    uint8_t image[8];
    std::memset(image, 0xEE, sizeof image);
    // Without columns there is no pixel to read, so the source may be null. The three header bytes
    // and the end mark remain.
    EXPECT_EQ(sprite_encode(nullptr, 0, 5, image), 4u);
    EXPECT_EQ(Bytes(image, image + 5), (Bytes{0, 0, 5, 0, 0xEE}));
    EXPECT_EQ(sprite_image_bytes(8, 8), bitmap_8_bytes);
    EXPECT_EQ(sprite_image_bytes(16, 16), bitmap_16_bytes);
    // Wider than 127: the first width byte still marks a wide strip.
    std::vector<uint8_t> pixels(200, PIXEL_BLACK);
    std::vector<uint8_t> wide(sprite_image_bytes(200, 1));
    sprite_encode(pixels.data(), 200, 1, wide.data());
    EXPECT_EQ(wide[3], 16);
}

// A 16 x 16 bitmap whose planes differ in every quarter.
std::string bitmap_16(char size) {
    std::string g, d, t;
    for (int row = 0; row < 16; ++row) {
        g += row < 8 ? "FF00" : "0F0F";
        d += row % 2 == 0 ? "F0F0" : "0000";
        t += row < 4 ? "000F" : "0000";
    }
    return std::string("#BITM [B ") + size + "\r" + g + "\r" + d + "\r" + t + "\r";
}

uint8_t plane_value(const std::string& bitmap_text, int row, int column) {
    // The three plane lines follow the header line.
    size_t g_at = bitmap_text.find('\r') + 1;
    // A plane is 16 rows of four digits, and its '\r' makes 65 characters to the next plane.
    size_t d_at = g_at + 65, t_at = d_at + 65;
    auto bit = [&](size_t at) {
        int byte = row * 2 + column / 8;
        int value = std::stoi(bitmap_text.substr(at + byte * 2, 2), nullptr, 16);
        // The highest bit is the leftmost pixel. Row 0, column 13 lies in the row's second byte
        // under mask 04; the t digits 000F set that bit, so the pixel is transparent.
        return (value & (0x80 >> (column % 8))) != 0;
    };
    if (bit(t_at)) return PIXEL_TRANSPARENT;
    bool g = bit(g_at), d = bit(d_at);
    return g && d ? PIXEL_BLACK : g ? PIXEL_GREY : d ? PIXEL_DARK_GREY : PIXEL_WHITE;
}

TEST(DataSection, SixteenBySixteenForAnySizeCharacterButEight) {
    for (char size : {'6', '1', 'X'}) {
        SCOPED_TRACE(std::string("size ") + size);
        std::string text = bitmap_16(size);
        FrontEndRun run =
            tokenize_source(std::string(program_head) + "#DATA\r\r" + text + "\r#DEND\r");
        ASSERT_FALSE(run.ended) << run.console;
        ASSERT_NE(bitmaps[0], nullptr);
        EXPECT_EQ(bitmaps[0][2], 16);
        EXPECT_EQ(bitmaps[0][3], 16);
        // One wide strip of 16 rows: 3 + (6 * 16 + 1) + 1 = 101 bytes, with the end mark at offset
        // 100.
        EXPECT_EQ(bitmaps[0][100], 0);
        uint8_t pixels[256];
        for (int i = 0; i < 256; ++i) pixels[i] = plane_value(text, i / 16, i % 16);
        expect_drawn(bitmaps[0], pixels, 16, 16);
        // 13 bytes for lines 1-4; DATA, blank, header, 3 planes, blank, DEND: 8.
        EXPECT_EQ(run.image.size(), 13u + 8u);
    }
}

TEST(DataSection, RedefinitionReplacesTheSlot) {
    tokenize_source(std::string(program_head) + "#DATA\r" +
                    bitmap_8("0000000000000000", "0000000000000000", "0000000000000000") +
                    "#DEND\r");
    // The baseline is a program with a single definition, read before the second run changes the
    // heap.
    uint32_t free_after_one = heap_free_bytes();
    FrontEndRun run = tokenize_source(
        std::string(program_head) + "#DATA\r" +
        bitmap_8("FFFFFFFFFFFFFFFF", "0000000000000000", "0000000000000000") +
        bitmap_8("0000000000000000", "0000000000000000", "0000000000000000") + "#DEND\r");
    ASSERT_FALSE(run.ended) << run.console;
    // Had the first, grey definition stayed in the slot, bytes 4 and 6 would both be AA.
    EXPECT_EQ(bitmaps[0][4], 0x00);  // white row: A = 0, B = 0, M = FF
    EXPECT_EQ(bitmaps[0][6], 0xFF);
    // The block of the first definition is given back, not lost.
    EXPECT_EQ(heap_free_bytes(), free_after_one);
}

TEST(DataSection, HexDigits) {
    EXPECT_EQ(hex_byte('0', '0'), 0x00);
    EXPECT_EQ(hex_byte('9', 'F'), 0x9F);
    EXPECT_EQ(hex_byte('A', '5'), 0xA5);
    // Nothing is rejected: lower case 'a' is 97 - 55 = 42, 'f' 47.
    EXPECT_EQ(hex_byte('a', 'f'), static_cast<uint8_t>(42 * 16 + 47));
    // '\r' counts as the digit 13 - 48 = -35; times 16 this is -560, whose low eight bits are 208.
    EXPECT_EQ(hex_byte('\r', '0'), static_cast<uint8_t>((13 - 48) * 16));
}

struct DataError {
    const char* what;
    std::string section;  // after the program head (lines 1-4)
    std::string error;
};

TEST(DataSection, ReportsErrorsWithTheirTextsAndLine) {
    const std::string good = bitmap_8("FF00FF00FF00FF00", "00000000000000FF", "0000000000000000");
    const DataError cases[] = {
        {"header without '['", "#DATA\r#BITM B 8\r#DEND\r",
         "ERROR 6: BITM bmp name has to start with '[' char."},
        {"15 digits", "#DATA\r#BITM [B 8\rFF00FF00FF00FF0\r00\r00\r#DEND\r",
         "ERROR 7: BITM bad bmp format!"},
        {"size written as 16", "#DATA\r#BITM [B 16\r" + bitmap_16('6').substr(11) + "#DEND\r",
         "ERROR 7: BITM bad bmp format!"},
        {"bitmap cut short by the end of the text", "#DATA\r#BITM [B 8\rFF00FF00",
         "ERROR 7: BITM bad bmp format!"},
        {"a line that belongs to no bitmap", "#DATA\r" + good + "%A=.1\r#DEND\r",
         "ERROR 10: DATA bad DATA section!"},
        {"blank lines and no DEND", "#DATA\r" + good + "\r\r", "ERROR 12: DATA bad DATA section!"},
        {"no DEND right after the last bitmap", "#DATA\r" + good,
         "ERROR 1: DATA out of file! Probably no #DEND"},
        {"DATA at the end of the text", "#DATA", "ERROR 5: DATA bad DATA section!"},
        {"text after the DATA keyword's separator", "#DATA X\r#DEND\r",
         "ERROR 5: DATA bad DATA section!"},
        {"text after #DEND on its line", "#DATA\r#DEND X\r",
         "ERROR 6: Error during compiling! It may be some extra space. "},
    };
    for (const DataError& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEndRun run = tokenize_source(program_head + c.section);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(DataSection, OutOfHeapMemory) {
    MachineStub stub;
    stub.held = {{10, 1}};
    front_end_load(std::string(program_head) + "#DATA\r" +
                   bitmap_8("FF00FF00FF00FF00", "00000000000000FF", "0000000000000000") +
                   "#DEND\r");
    // The heap is used up only after the load, so that the allocation for the bitmap is what
    // fails. Blocks of 16 bytes are taken until none is left, and the image needs 29.
    while (heap_alloc(16) != nullptr) {
    }
    FrontEndRun run = front_end_tokenize(stub);
    EXPECT_EQ(run.error, "ERROR 6: BITM Out of memory! Try to make smaller array.");
    // The loop kept no pointers to free, so the heap is reset as a whole for the tests that
    // follow.
    heap_reset();
}
}  // namespace
