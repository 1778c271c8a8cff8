// Drawing the window: the picture scaled by a whole factor and letterboxed,
// and the help laid over it.
#include "host/window/private/window_state.h"

#ifdef VUK_HAVE_SDL

#include <algorithm>
#include <string>
#include <vector>

#include "host/screen/help_text.h"
#include "host/screen/screen_image.h"
#include "host/screen/shade.h"

namespace window_state {

namespace {

// Each draw fills win.image, turns it into opaque ARGB pixels, uploads them to a streaming texture
// and copies that to the centre of a cleared renderer. When the help is open it is rasterised into
// a second texture and copied on top before the frame is presented. Both steps share win, which
// keeps the textures, pixel buffers and help scroll position between frames, so its renderer and
// picture texture must exist before the first draw.
uint32_t argb(const ShadeColour& c) {
    return 0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The help in a texture of font pixels, stretched over the whole window.
void draw_help(int out_w, int out_h) {
    HelpLayout layout = help_layout(out_w, out_h, HELP_WINDOW);
    int width = out_w / layout.dot;
    int height = out_h / layout.dot;
    if (width <= 0 || height <= 0) return;
    // The texture is kept until the size in dots changes. A failed creation leaves it null, so the
    // next draw tries again.
    if (win.help_texture == nullptr || win.help_width != width || win.help_height != height) {
        if (win.help_texture != nullptr) SDL_DestroyTexture(win.help_texture);
        win.help_texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
        if (win.help_texture == nullptr) return;
        SDL_SetTextureBlendMode(win.help_texture, SDL_BLENDMODE_BLEND);
        win.help_width = width;
        win.help_height = height;
    }
    std::vector<std::string> lines = help_lines(layout.columns, HELP_WINDOW);
    int last_first = std::max(0, static_cast<int>(lines.size()) - layout.rows);
    win.help_first_line = std::min(win.help_first_line, last_first);
    win.help_pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    help_raster(win.help_pixels.data(), width, height, lines, win.help_first_line,
                argb(shade_colour(0, 0)), help_paper);
    SDL_UpdateTexture(win.help_texture, nullptr, win.help_pixels.data(), width * 4);
    // Division drops the remainder: an output 1000 wide with dot 3 gives 333 texels covering 999
    // pixels, so each texel stays exactly 3 wide.
    SDL_Rect all = {0, 0, width * layout.dot, height * layout.dot};
    SDL_RenderCopy(win.renderer, win.help_texture, nullptr, &all);
}

}  // namespace

void draw() {
    if (win.holding) {
        win.image = win.last_picture;
    } else {
        screen_image_compose(&win.image, win.grey_on, win.console);
    }
    // The caption goes in after either branch, so a held picture shows it too.
    if (!win.waiting.empty()) screen_image_caption(&win.image, win.waiting.c_str());
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            win.pixels[y * screen_width + x] = 0xFF000000u | screen_image_rgb(win.image, x, y);
        }
    }
    SDL_UpdateTexture(win.texture, nullptr, win.pixels, screen_width * 4);
    SDL_SetRenderDrawColor(win.renderer, letterbox_grey, letterbox_grey, letterbox_grey, 255);
    SDL_RenderClear(win.renderer);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    // An output smaller than the picture would give 0; at 1 the offsets below turn negative and
    // the edges are cropped evenly.
    int scale = std::max(1, std::min(out_w / screen_width, out_h / screen_height));
    SDL_Rect picture = {(out_w - screen_width * scale) / 2, (out_h - screen_height * scale) / 2,
                        screen_width * scale, screen_height * scale};
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &picture);
    if (win.help_open) draw_help(out_w, out_h);
    SDL_RenderPresent(win.renderer);
}

}  // namespace window_state

#endif
