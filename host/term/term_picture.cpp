// The names of the pictures, as VUK_TERM_PICTURE gives them.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/term/term_picture.h"

namespace {

struct PictureName {
    const char* name;
    TermPicture picture;
};

// PICTURE_BEST and PICTURE_NONE have no entry, so the words "best" and "none" are refused.
constexpr PictureName picture_names[] = {
    {"kitty", PICTURE_KITTY},       {"sixel", PICTURE_SIXEL},     {"half", PICTURE_HALF},
    {"quadrant", PICTURE_QUADRANT}, {"sextant", PICTURE_SEXTANT},
};

}  // namespace

bool term_picture_parse(const char* text, TermPicture* picture) {
    // Null counts as empty and must be caught here, since strcmp below cannot take it.
    if (text == nullptr || text[0] == '\0') {
        *picture = PICTURE_BEST;
        return true;
    }
    for (const PictureName& entry : picture_names) {
        // The whole name must match, case included: "Kitty" fails.
        if (std::strcmp(text, entry.name) == 0) {
            *picture = entry.picture;
            return true;
        }
    }
    // *picture is left unwritten.
    return false;
}
