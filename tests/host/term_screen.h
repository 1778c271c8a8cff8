// A terminal for the terminal front end's tests: it reads what a program
// writes as a terminal would (cursor moves, colours, block characters, kitty
// graphics images and sixel images), answers its queries as a terminal of
// the given kind does, and rebuilds the 128 x 64 picture from the screen.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the terminal has and answers.
struct TermProfile {
    bool answers = true;        // false: nothing is answered, not even CSI c
    bool kitty = false;         // the graphics query is answered with OK
    bool sixel = false;         // 4 in the device attributes
    bool keyboard = false;      // the keyboard protocol's query is answered
    int sextant_width = 1;      // columns the cursor moves over a sextant
    int cell_width = 10;        // a cell in pixels, answered to CSI 16 t
    int cell_height = 20;       //   (0: not answered)
    bool window_pixels = true;  // CSI 14 t answered
};

TermProfile plain_terminal();
TermProfile kitty_terminal();
TermProfile sixel_terminal();

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

// The same colour but for rounding: a sixel colour is given in percent.
bool same_colour(const Rgb& a, const Rgb& b);
// The pixels of two pictures that are not the same colour.
int wrong_pixels(const std::vector<Rgb>& seen, const std::vector<Rgb>& expected);

struct TermScreen {
    struct Cell {
        uint32_t glyph = ' ';
        Rgb fg, bg;
        bool default_bg = true;
        bool written = false;  // since the last clear
    };
    struct Image {
        bool kitty = false;
        int id = 0;
        int row = 0, column = 0;  // its first cell
        int width = 0, height = 0;
        std::vector<int> pixels;  // 0xRRGGBB, -1 where nothing was drawn
    };

    TermProfile profile;
    int rows = 0, columns = 0;
    std::vector<Cell> cells;
    std::vector<Image> images;  // on the screen now
    int row = 0, column = 0;
    Rgb fg, bg;
    bool default_bg = true;
    bool alternate = false;     // the alternate screen is in use
    int kitty_images_sent = 0;  // transmissions completed
    int sixel_images_sent = 0;
    std::string errors;   // what could not be read: the test shows it
    std::string answers;  // to be written back to the program

    TermScreen(const TermProfile& kind, int rows, int columns);
    void resize(int rows, int columns);
    void feed(const std::string& bytes);

    // The picture rebuilt from the screen (rows top first), and where its
    // first cell is: from the one image on the screen (every pixel a square
    // of `*scale` pixels), or from the block cells written since the last
    // clear. False with the reason when there is no whole picture.
    bool picture(std::vector<Rgb>* pixels, std::string* why, int* scale = nullptr,
                 int* top = nullptr, int* left = nullptr) const;

  private:
    std::string pending_;
    std::string kitty_data_;  // base64 of the image being sent
    std::string kitty_keys_;  // the keys of its first chunk
    void put_glyph(uint32_t glyph);
    void clear();
    void csi(const std::string& parameters, char final);
    void apc(const std::string& body);
    void dcs(const std::string& body);
};

// The grey of a level at normal contrast in the grey palette.
Rgb picture_grey(int level);
// host_probe's pictures, as greys: `draw N` and `noise N`.
std::vector<Rgb> pattern_picture(int n);
std::vector<Rgb> noise_picture(int n);
int noise_level(int x, int y, int n);

// A program on a pseudo terminal that TermScreen plays.
struct PtyTerminal {
    TermScreen screen;
    int master = -1;
    pid_t pid = -1;
    std::string out;
    bool ended = false;

    PtyTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                const TermProfile& kind, int rows = 40, int columns = 140);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;
    // Reads (answering) until the output holds `text` after `from`, or for
    // `ms` when `text` is empty; true when it does.
    bool read_until(const std::string& text, int ms = 20000, size_t from = 0);
    // Reads until the rebuilt picture is `expected`, or the time is up.
    bool wait_picture(const std::vector<Rgb>& expected, int ms = 20000);
    void resize(int rows, int columns, int pixel_width = 0, int pixel_height = 0);
    void type(const std::string& keys);
    // Reads until the program ends; its status, or 128 + signal.
    int finish(int ms = 30000);
};
