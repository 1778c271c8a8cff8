#include "runner/banner.h"

#include "platform/display.h"
#include "platform/text.h"

namespace {

constexpr int banner_x = 1;
constexpr uint8_t banner_mode = 3;    // black
constexpr uint8_t progress_mode = 2;  // dark grey
constexpr int progress_y = 30;

// Each line fits the 128-pixel row at the narrow advance (4 px, 6 after m, w)
// and keeps to characters the small font draws.
struct BannerLine {
    int y = 0;
    const char* text = nullptr;
};

constexpr BannerLine banner_lines[] = {
    {1, "VUK language 2004-2026"},
    {7, "made by the VUK team"},
    {13, "VUKRUN desktop edition 2026"},
    {19, "written by the VUK developers"},
};

}  // namespace

void banner_draw() {
    screen_clear();
    for (const BannerLine& line : banner_lines) {
        text_draw_narrow(banner_x, static_cast<int16_t>(line.y), line.text, banner_mode,
                         font_small);
    }
    text_draw_narrow(banner_x, progress_y, "tokenizing... (v. 1.2)", progress_mode, font_small);
    screen_show();
}
