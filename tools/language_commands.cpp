/*
 * Prints help on the language's commands from the command_info table. Without a keyword it writes
 * a legend and one line for each command; with one it looks that command up and prints its
 * synopsis, summary, wrapped description and parameters. An unknown keyword or a second word is
 * refused with a message.
 */
#include "tools/language_commands.h"

#include <cctype>
#include <string>

#include "lang/commands.h"
#include "tools/tool.h"
#include "tools/zone_name.h"

namespace {

// A minimum width: a longer synopsis is printed whole and pushes its summary to the right.
constexpr int synopsis_column = 30;
constexpr int text_width = 78;

// Words of `text` on lines of at most text_width characters.
std::string wrapped(const std::string& text) {
    std::string out;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // The 1 is the space between words: a line of 72 characters still takes a word of 5,
        // making 78, but a word of 6 starts a new line. A word longer than the width gets a line
        // of its own, uncut.
        if (!line.empty() && line.size() + 1 + word.size() > text_width) {
            out += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end + 1;
    }
    // Non-empty text therefore ends in a line end, which is why print_command adds none after the
    // description.
    if (!line.empty()) out += line + "\n";
    return out;
}

void print_command(const CommandInfo& info, FILE* out) {
    std::fprintf(out, "%s\n%s\n\n%s", command_synopsis(info).c_str(), info.summary,
                 wrapped(info.description).c_str());
    int count = command_param_count(info);
    if (count > 0) std::fputc('\n', out);
    for (int i = 0; i < count; ++i) {
        std::fprintf(out, "  %-11s %s\n", info.params[i].name,
                     param_kind_text(info.params[i].kind));
    }
}

}  // namespace

void language_commands_print(FILE* out) {
    std::fputs(wrapped("The commands of the VUK language: # and the keyword, then the "
                       "arguments, each after one space. Arguments are expressions unless "
                       "marked: dest is an integer variable or an array element that "
                       "receives a value, text a string or a number to write, name a "
                       "function's name, [B a bitmap, ^S a sprite, @A an array, %V an "
                       "integer variable.")
                   .c_str(),
               out);
    std::fputc('\n', out);
    for (const CommandInfo& info : command_info) {
        std::fprintf(out, "  %-*s %s\n", synopsis_column, command_synopsis(info).c_str(),
                     info.summary);
    }
    std::fputs("\nvuk commands KEYWORD tells more of one.\n", out);
}

int tool_language_commands(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (args.words.size() > 1) return tool_fail(TOOL_REFUSED, "usage: vuk commands [KEYWORD]");
    if (args.words.empty()) {
        language_commands_print(stdout);
        return TOOL_DONE;
    }
    std::string keyword = args.words[0];
    // Lets a keyword be typed in either case. The cast matters because toupper is undefined for
    // negative char values; the refusal below still shows the word as typed.
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const CommandInfo* info = command_info_find(keyword.c_str());
    if (info == nullptr) {
        return tool_fail(TOOL_REFUSED, "the language has no command '%s' (see vuk commands)",
                         zone_text_printable(args.words[0]).c_str());
    }
    print_command(*info, stdout);
    return TOOL_DONE;
}
