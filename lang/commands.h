// What each command of the language takes and does, as the rows of
// lang/command_list.h say it: the shape of its arguments (for the static
// check) and its documentation (for `vuk commands` and the manual's check).
//
// A command's arguments are read in the order of its parameters, each but
// the last followed by one separator byte (the space) that is not examined;
// `flow` says what follows the last one.
#pragma once

#include <cstdint>
#include <string>

#include "lang/token_image.h"

enum ParamKind : uint8_t {
    PARAM_NONE = 0,    // no parameter: the rest of a row's parameters
    PARAM_EXPR,        // an expression (eval_expression)
    PARAM_SLOT,        // an expression that is a save slot, 0 to 32
    PARAM_DEST,        // a destination (store_destination)
    PARAM_DEST_READ,   // a destination that is also read as an expression (WKEY)
    PARAM_TEXT,        // a text parameter (read_text_param)
    PARAM_SPRITE,      // the lead byte, not examined, and a sprite's index
    PARAM_BITMAP,      // the lead byte and a bitmap's index, neither examined
    PARAM_NEW_ARRAY,   // '@' and the index of the array to create (ARRY)
    PARAM_INT_VAR,     // '%' and an integer variable's index (FMEM)
    PARAM_FUNCTION,    // a function's index (FNCT, FRUN)
    PARAM_CONDITIONS,  // a condition list (eval_condition_list)
    PARAM_SIZE,        // BITM's size character, read with its DATA section
    PARAM_KINDS,
};

enum CommandFlow : uint8_t {
    FLOW_ON,            // the next statement follows the last argument
    FLOW_ON_PAST_BYTE,  // ... and one more byte, taken unexamined (DISP)
    FLOW_JUMP,          // control goes elsewhere, or to a line a condition picks
    FLOW_DEPENDS,       // its effect depends on what ran before (ARRY: the heap)
    FLOW_NEVER,         // read by the tokenizer; a run that reaches it is an error
};

constexpr int command_params_max = 6;

struct CommandParam {
    ParamKind kind = PARAM_NONE;
    // Lower case for an expression, a name, conditions or a size; "dest",
    // "text"; a sigil and one capital for the others (^S, [B, @A, %V).
    const char* name = "";
};

struct CommandInfo {
    const char* keyword = "";
    CommandFlow flow = FLOW_ON;
    const char* summary = "";
    const char* description = "";
    CommandParam params[command_params_max] = {};
};

// Command number -> its row.
inline constexpr CommandInfo command_info[keyword_commands] = {
#define VUK_COMMAND(keyword, executor, flow, summary, description, ...) \
    {#keyword, flow, summary, description, {__VA_ARGS__}},
#include "lang/command_list.h"
};

constexpr int command_param_count(const CommandInfo& info) {
    int count = 0;
    while (count < command_params_max && info.params[count].kind != PARAM_NONE) ++count;
    return count;
}

// The row of a keyword (four capitals, with or without its '#'), or null.
const CommandInfo* command_info_find(const char* keyword);

// The arguments as the manual writes them: "x y *dest*", "`^A` `^B` *dest*"
// (markdown), or without marks: "x y dest", "^A ^B dest" (plain).
enum SynopsisStyle : uint8_t { SYNOPSIS_PLAIN, SYNOPSIS_MARKDOWN };
std::string command_arguments(const CommandInfo& info, SynopsisStyle style);
// "#PIXT x y dest": the command as a line of a program writes it.
std::string command_synopsis(const CommandInfo& info);
// What a parameter of that kind is, in a few words.
const char* param_kind_text(ParamKind kind);
