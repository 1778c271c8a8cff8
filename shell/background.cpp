// The shell's background picture: a small landscape with the VUK letters on
// the right of the list, built at compile time into the plane layout.
#include <array>

#include "shell/menu.h"

namespace {

using Picture = std::array<uint8_t, 3072>;

// Big letters, 3 x 5 cells of 5 x 5 pixels each.
constexpr const char* letter_rows[3][5] = {
    {"X.X", "X.X", "X.X", "X.X", ".X."},
    {"X.X", "X.X", "X.X", "X.X", "XXX"},
    {"X.X", "XX.", "X..", "XX.", "X.X"},
};

constexpr bool in_letters(int x, int y) {
    constexpr int left = 58, top = 14, cell = 5, gap = 4;
    if (y < top || y >= top + 5 * cell) return false;
    for (int letter = 0; letter < 3; ++letter) {
        int x0 = left + letter * (3 * cell + gap);
        if (x >= x0 && x < x0 + 3 * cell) {
            return letter_rows[letter][(y - top) / cell][(x - x0) / cell] == 'X';
        }
    }
    return false;
}

// Grey level 0..4 of the picture at (x, y).
constexpr int level_at(int x, int y) {
    if (x < 47) return 0;  // the list stays on white
    int dx = x - 112, dy = y - 18;
    int sun = dx * dx + dy * dy;
    int far_hill = 50 + (x - 70) * (x - 70) / 90;
    int near_hill = 55 + (x - 120) * (x - 120) / 60;
    if (in_letters(x, y)) return 4;
    if (in_letters(x - 1, y - 1)) return 2;  // shadow
    if (y >= near_hill) return 3;
    if (y >= far_hill) return 2;
    if (sun <= 36) return 1;
    if (sun <= 64) return 2;
    return y > 40 ? 1 : 0;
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
