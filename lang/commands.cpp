/*
 * Checks the command table while compiling and turns its rows into text for listings. The
 * constexpr helpers feed one static_assert, so a badly named parameter or malformed keyword stops
 * the build and costs the run nothing. The functions after them rely on that: they look a command
 * up by keyword, join its parameter names into a synopsis and describe a parameter's kind, without
 * checking the rows again. They keep no state of their own and need no order of calls.
 */
#include "lang/commands.h"

#include <cstring>

namespace {

// True for a letter a to z followed by any number of lower-case letters or digits: x1 passes, 1x
// and X do not. The empty text fails at the first test, because its terminating zero is below 'a',
// so the loop never starts past the end.
constexpr bool is_lower_word(const char* text) {
    if (text[0] < 'a' || text[0] > 'z') return false;
    for (int i = 1; text[i] != 0; ++i) {
        bool lower = text[i] >= 'a' && text[i] <= 'z';
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (!lower && !digit) return false;
    }
    return true;
}

// A strcmp for equality that can run in a constant expression, which std::strcmp can't portably
// do.
constexpr bool same_text(const char* a, const char* b) {
    int i = 0;
    while (a[i] != 0 && a[i] == b[i]) ++i;
    // The loop stops at the first difference or at the end of a, so this last comparison decides:
    // for "dest" and "des" it compares 't' with 0 and gives false, and only two terminating zeros
    // together give true. Neither text is read past its end, since i advances only over equal
    // bytes that are not zero.
    return a[i] == b[i];
}

// The character that opens the names of this kind, or 0 for a kind written without one. Both the
// name check and the Markdown marks use it, so a new sigil kind needs a case here as well as in
// name_fits_kind.
constexpr char sigil_of(ParamKind kind) {
    switch (kind) {
        case PARAM_SPRITE:
            return '^';
        case PARAM_BITMAP:
            return '[';
        case PARAM_NEW_ARRAY:
            return '@';
        case PARAM_INT_VAR:
            return '%';
        default:
            return 0;
    }
}

// A name says its parameter's kind, so that the plain synopsis needs no
// marks: "dest" and "text" only for those kinds, a sigil and one capital
// for the sigil kinds, a lower-case word for every other.
constexpr bool name_fits_kind(const CommandParam& param) {
    const char* name = param.name;
    switch (param.kind) {
        case PARAM_DEST:
        case PARAM_DEST_READ:
            return same_text(name, "dest");
        case PARAM_TEXT:
            return same_text(name, "text");
        case PARAM_SPRITE:
        case PARAM_BITMAP:
        case PARAM_NEW_ARRAY:
        case PARAM_INT_VAR:
            // Exactly two characters, as in ^S or [B. The tests run from the left and stop at the
            // first failure, so a name that is too short is never read beyond its terminating
            // zero.
            return name[0] == sigil_of(param.kind) && name[1] >= 'A' && name[1] <= 'Z' &&
                   name[2] == 0;
        // PARAM_NONE marks an unused place and PARAM_KINDS is the number of kinds; neither may
        // stand as a parameter that is counted.
        case PARAM_NONE:
        case PARAM_KINDS:
            return false;
        default:
            // Every kind without a case above lands here, so a new kind takes a lower-case word
            // unless it is given its own case. The words dest and text are refused because a
            // reader of the plain synopsis would take them for the kinds that own them.
            return is_lower_word(name) && !same_text(name, "dest") && !same_text(name, "text");
    }
}

// One row's rules: the keyword, the two texts, then the parameters. It returns at the first rule
// broken, so the build error does not tell which row or rule failed.
constexpr bool row_valid(const CommandInfo& info) {
    const char* k = info.keyword;
    // A keyword shorter than four letters fails inside this loop on its terminating zero, which
    // makes reading k[4] below valid; that read then refuses a fifth letter.
    for (int i = 0; i < 4; ++i) {
        if (k[i] < 'A' || k[i] > 'Z') return false;
    }
    if (k[4] != 0 || info.summary[0] == 0 || info.description[0] == 0) return false;
    int count = command_param_count(info);
    // The places from count on must be empty, so that no parameter sits beyond the point where the
    // loops over count stop.
    for (int i = count; i < command_params_max; ++i) {
        if (info.params[i].kind != PARAM_NONE) return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!name_fits_kind(info.params[i])) return false;
        // Compares each name with those before it, so every pair is tested once. CLSN therefore
        // needs two letters, ^A and ^B, for its two sprites.
        for (int j = 0; j < i; ++j) {
            if (same_text(info.params[i].name, info.params[j].name)) return false;
        }
    }
    return true;
}

constexpr bool rows_valid() {
    for (int c = 0; c < keyword_commands; ++c) {
        if (!row_valid(command_info[c])) return false;
    }
    return true;
}
// The table must be a constant expression for this to compile.
static_assert(rows_valid(),
              "lang/command_list.h: a keyword of four capitals, a summary, a description, and "
              "parameters named as their kinds (dest, text, ^S, [B, @A, %V, else lower case), "
              "each name once");

// Indexed by the ParamKind value, so the texts must stand in the order of the enum. A kind added
// in the middle needs its text at the same place, or the later kinds get the wrong one; too few
// texts still compile and leave null pointers at the end.
constexpr const char* kind_texts[PARAM_KINDS] = {
    "",
    "an expression",
    "an expression: a save slot, 0 to 32",
    "an integer variable or an array element that receives a value",
    "an integer variable or an array element that receives a value",
    "a string literal, a string variable, or a number to write in decimal",
    "a sprite",
    "a bitmap",
    "an array, not created yet",
    "an integer variable",
    "the name of a function",
    "conditions: two expressions compared by = ! < or >, joined by &",
    "the character 8 (8 x 8) or 6 (16 x 16)",
};

}  // namespace

// Takes the keyword with or without one leading '#', so TEXT and #TEXT find the same row. The
// result points into the command table and is not to be freed; nullptr means no such command. The
// argument must not be null, as its first byte is read at once.
const CommandInfo* command_info_find(const char* keyword) {
    if (keyword[0] == '#') ++keyword;
    // Refuses anything but four letters before the lookup: "#" alone leaves length 0, and TEXTS
    // has 5.
    if (std::strlen(keyword) != 4) return nullptr;
    int k = keyword_find(keyword);
    // The keyword's number is also its row's index, and a negative number means not found.
    return k < 0 ? nullptr : &command_info[k];
}

// Joins the parameter names in reading order with single spaces; a command without parameters
// gives an empty text. In Markdown style DBMP gives `[B` x y and PIXT gives x y *dest*, while the
// plain style leaves the marks out.
std::string command_arguments(const CommandInfo& info, SynopsisStyle style) {
    std::string text;
    for (int i = 0; i < command_param_count(info); ++i) {
        const CommandParam& param = info.params[i];
        if (i > 0) text += ' ';
        const char* mark = "";
        if (style == SYNOPSIS_MARKDOWN) {
            // Code marks keep a sigil such as ^ or [ from being read as Markdown. The kinds marked
            // with * have no sigil, so the second test never replaces a mark set here.
            if (sigil_of(param.kind) != 0) mark = "`";
            if (param.kind == PARAM_DEST || param.kind == PARAM_DEST_READ ||
                param.kind == PARAM_TEXT) {
                mark = "*";
            }
        }
        text += mark;
        text += param.name;
        text += mark;
    }
    return text;
}

std::string command_synopsis(const CommandInfo& info) {
    std::string text = std::string("#") + info.keyword;
    std::string arguments = command_arguments(info, SYNOPSIS_PLAIN);
    // The space is added only when arguments follow: DBMP gives "#DBMP [B x y", and HALT gives
    // "#HALT" with nothing trailing.
    if (!arguments.empty()) text += " " + arguments;
    return text;
}

const char* param_kind_text(ParamKind kind) {
    // PARAM_KINDS and values above it lie past the end of the table and give an empty text instead
    // of an out-of-range read.
    return kind < PARAM_KINDS ? kind_texts[kind] : "";
}
