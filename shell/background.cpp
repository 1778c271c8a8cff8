// The shell's background picture, built at compile time into the picture
// layout (three planes, checkerboard greys).
//
// The list keeps the left part (x 0..46) white, so dark grey names and the
// dark grey selection bar read cleanly. The right part (x 47..126, y 9..62,
// inside the frame and below the title bar) holds a small landscape at dusk:
// a dithered sky, the VUK letters, a striped setting sun, snow-capped peaks,
// a band of hills and a lake with the sun's reflection.
#include <array>

#include "shell/menu.h"

namespace {

using Picture = std::array<uint8_t, 3072>;

constexpr int picture_left = 47;

// 4 x 4 ordered dither thresholds, 0..15.
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A level given in sixteenths, dithered between its two neighbouring levels.
constexpr int dithered(int x, int y, int sixteenths) {
    int level = sixteenths / 16;
    if (sixteenths % 16 > bayer[y % 4][x % 4]) ++level;
    return level > 4 ? 4 : level;
}

// The VUK letters, 9 x 12 pixels each, 3 pixels apart.
constexpr const char* letters[3][12] = {
    {"XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", ".XX...XX.", ".XX...XX.",
     "..XX.XX..", "..XX.XX..", "...XXX...", "...XXX...", "....X...."},
    {"XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX", "XX.....XX",
     "XX.....XX", "XX.....XX", "XXX...XXX", ".XXXXXXX.", "..XXXXX.."},
    {"XX.....XX", "XX....XX.", "XX...XX..", "XX..XX...", "XX.XX....", "XXXX.....", "XXXXX....",
     "XX.XXX...", "XX..XXX..", "XX...XXX.", "XX....XXX", "XX.....XX"},
};
constexpr int letters_left = 53, letters_top = 13, letter_width = 9, letter_height = 12;
constexpr int letter_step = 12;

constexpr bool in_letters(int x, int y) {
    int dx = x - letters_left, dy = y - letters_top;
    if (dx < 0 || dy < 0 || dy >= letter_height || dx >= 3 * letter_step) return false;
    int column = dx % letter_step;
    return column < letter_width && letters[dx / letter_step][dy][column] == 'X';
}

// Sky and water meet here.
constexpr int horizon = 50;

constexpr int sun_x = 106, sun_y = 35, sun_radius = 11;

// The sun: light grey, cut by white stripes that widen towards the horizon.
constexpr bool in_sun(int x, int y) {
    int dx = x - sun_x, dy = y - sun_y;
    return dx * dx + dy * dy <= sun_radius * sun_radius;
}

constexpr bool sun_stripe(int y) {
    return y == 35 || y == 38 || (y >= 41 && y <= 42);
}

// Top of the far mountains at column x: straight slopes between peaks.
constexpr int ridge_points[][2] = {{47, 40}, {54, 30}, {60, 36},  {70, 26},  {80, 38},
                                   {87, 33}, {94, 40}, {113, 44}, {120, 37}, {126, 41}};

constexpr int ridge_top(int x) {
    constexpr int count = sizeof ridge_points / sizeof ridge_points[0];
    for (int i = 0; i + 1 < count; ++i) {
        int x0 = ridge_points[i][0], y0 = ridge_points[i][1];
        int x1 = ridge_points[i + 1][0], y1 = ridge_points[i + 1][1];
        if (x >= x0 && x <= x1) return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    return horizon;
}

// Top of the near hills: two low rounded humps.
constexpr int hill_top(int x) {
    int a = 43 + (x - 58) * (x - 58) / 40;
    int b = 45 + (x - 90) * (x - 90) / 70;
    int top = a < b ? a : b;
    return top < horizon ? top : horizon;
}

constexpr int sky_level(int x, int y) {
    // White high up, getting greyer towards the horizon.
    int sixteenths = y < 16 ? 0 : (y - 16) * 36 / (horizon - 16);
    return dithered(x, y, sixteenths);
}

// Snow covers the peaks above this row.
constexpr int snow_line = 34;

constexpr int land_level(int x, int y) {
    if (y >= hill_top(x)) return 4;
    int top = ridge_top(x);
    if (y >= top) {
        bool snow = y < snow_line + (x / 3) % 2;
        return snow ? 0 : 3;
    }
    return -1;  // sky
}

constexpr int water_level(int x, int y) {
    // The sun's reflection: broken white dashes under the sun, the rest grey
    // with a few light ripples.
    int depth = y - horizon;
    int half = sun_radius - depth;
    bool under_sun = x >= sun_x - half && x <= sun_x + half;
    if (under_sun && (y + (x / 3)) % 3 != 0) return y % 2 == 0 ? 0 : 1;
    if ((x * 7 + y * 13) % 23 == 0) return 1;
    return 2;
}

// Grey level 0..4 of the picture at (x, y).
constexpr int level_at(int x, int y) {
    if (x < picture_left) return 0;  // the list stays on white
    if (in_letters(x, y)) return 4;
    if (in_letters(x - 1, y - 1)) return 2;  // the letters' shadow
    if (y >= horizon) return water_level(x, y);
    int land = land_level(x, y);
    if (land >= 0) return land;
    if (in_sun(x, y) && !sun_stripe(y)) return 0;
    return sky_level(x, y);
}

constexpr Picture make_background() {
    Picture picture = {};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            bool odd = ((x + y) & 1) != 0;
            int level = level_at(x, y);
            // Plane bits (p0, p1, p2) of the checkerboard rule.
            bool p0 = level == 4 || (odd && level != 0);
            bool p1 = level == 4 || (!odd && (level == 2 || level == 3)) || (odd && level == 3);
            bool p2 = level == 4 || (!odd && (level == 1 || level == 3)) || (odd && level == 2);
            int index = 1023 - 16 * y - x / 8;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (p0) picture[index] |= bit;
            if (p1) picture[1024 + index] |= bit;
            if (p2) picture[2048 + index] |= bit;
        }
    }
    return picture;
}

constexpr Picture background = make_background();

}  // namespace

const uint8_t* const shell_background = background.data();
