/*
 * Answers an editor's language requests with LSP JSON built from a ready program index; nothing
 * here parses the program itself or changes the index. A request's line and byte column, both from
 * 0, are matched against the index's commands, names and tokens, and the entry found supplies the
 * hover text, completions, places or outline. Spans stay in bytes until feature_position converts
 * them to the client's character encoding, so ranges must be built through it. Requests about one
 * cursor position return null when nothing fits there, except completion, which returns an empty
 * list.
 */
#include "lsp/features.h"

#include <algorithm>
#include <set>

#include "lang/commands.h"

using nlohmann::json;

namespace {

// LSP's CompletionItemKind, SymbolKind and InsertTextFormat numbers.
constexpr int completion_function = 3;
constexpr int completion_variable = 6;
constexpr int completion_keyword = 14;
constexpr int completion_snippet = 15;
constexpr int completion_constant = 21;
constexpr int symbol_module = 2;
constexpr int symbol_function = 12;
constexpr int symbol_constant = 14;
constexpr int insert_snippet = 2;

// The fallback is static so that a reference can be returned for a line outside the text too; such
// a line reads as empty.
const std::string& line_text(const FeatureContext& context, int line) {
    static const std::string none;
    const auto& lines = context.index->lines;
    return line >= 0 && static_cast<size_t>(line) < lines.size() ? lines[static_cast<size_t>(line)]
                                                                 : none;
}

bool is_name_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

json markdown(const std::string& text) {
    return {{"kind", "markdown"}, {"value", text}};
}

std::string code_block(const std::string& text) {
    return "```vuk\n" + text + "\n```";
}

// The end column counts as a hit, so a cursor standing right behind the keyword still finds the
// command.
const CommandInfo* command_at(const FeatureContext& context, int line, int column) {
    for (const CommandUse& command : context.index->commands) {
        const TextSpan& k = command.keyword;
        if (k.line == line && column >= k.start && column <= k.end)
            return &command_info[command.command];
    }
    return nullptr;
}

std::string command_hover(const CommandInfo& info) {
    std::string text = code_block(command_synopsis(info)) + "\n\n**" + info.keyword + "** " +
                       info.summary + ".\n\n" + info.description;
    int count = command_param_count(info);
    // The description ends without a line break: this one and the one that opens each item leave
    // the blank line that parts the list from the paragraph.
    if (count > 0) text += "\n";
    for (int i = 0; i < count; ++i) {
        text += std::string("\n- `") + info.params[i].name +
                "`: " + param_kind_text(info.params[i].kind);
    }
    return text;
}

std::string name_hover(const FeatureContext& context, const NameUse& use) {
    const ProgramIndex& index = *context.index;
    std::string shown = std::string(1, symbol_sigil(use.kind)) + use.name;
    if (use.kind == SYMBOL_FUNCTION) shown = use.name;
    // The name's representative use in the index. For a function it must also be a defining one,
    // since a name that appears just in FRUN lines has no FNCT line to show.
    const NameUse* home = program_name_home(index, use.kind, use.name);
    std::string text = "**" + shown + "**, " + symbol_kind_text(use.kind);
    if (use.kind == SYMBOL_FUNCTION) {
        if (home == nullptr || !home->defines) return text + "\n\nno `#FNCT " + use.name + "` line";
        return text + ", line " + std::to_string(home->span.line + 1) + ":\n\n" +
               code_block(line_text(context, home->span.line));
    }
    if (use.kind == SYMBOL_BITMAP) {
        // A bitmap is described from its definition, not from home, because the size and the
        // picture come from there.
        const BitmapDef* bitmap = program_bitmap(index, use.name);
        if (bitmap == nullptr) return text + "\n\nno `#BITM [" + use.name + "` in a DATA section";
        std::string picture;
        for (const std::string& row : bitmap_picture(*bitmap)) picture += row + "\n";
        return text + ", " + std::to_string(bitmap->size) + " x " + std::to_string(bitmap->size) +
               ", line " + std::to_string(bitmap->span.line + 1) + ":\n\n```text\n" + picture +
               "```\n`#` black, `%` dark grey, `+` grey, `.` white, " + "blank: transparent";
    }
    if (home == nullptr) return text;
    const char* how = home->assigns ? "first assigned" : "first used";
    return text + ", " + how + " on line " + std::to_string(home->span.line + 1) + ":\n\n" +
           code_block(line_text(context, home->span.line));
}

// A command's parameters as a snippet: "#TEXT ${1:x} ${2:y} ...".
std::string command_snippet(const CommandInfo& info) {
    std::string text = std::string("#") + info.keyword;
    for (int i = 0; i < command_param_count(info); ++i) {
        std::string name = info.params[i].name;
        std::string number = std::to_string(i + 1);
        text += " ";
        // A first character that is no lower-case letter is taken as a fixed prefix and stays
        // outside the placeholder, so that typing over the placeholder keeps it: as parameter 1,
        // "[b" becomes "[${1:b}" while "x" becomes "${1:x}".
        if (!name.empty() && !(name[0] >= 'a' && name[0] <= 'z')) {
            text += name.substr(0, 1) + "${" + number + ":" + name.substr(1) + "}";
        } else {
            text += "${" + number + ":" + name + "}";
        }
    }
    return text;
}

// Builds one completion item that replaces the span `replaced`. That span may start at the sigil
// or '#', so the label, which also serves as the filter text, has to carry the same character to
// match what was typed.
json edit_item(const FeatureContext& context, const std::string& label, int kind,
               const std::string& text, const TextSpan& replaced, bool snippet) {
    json item = {{"label", label},
                 {"kind", kind},
                 {"filterText", label},
                 {"textEdit", {{"range", feature_range(context, replaced)}, {"newText", text}}}};
    // Without this field the client inserts the text literally. Plain names rely on that: in a
    // snippet, the '$' of a string variable would be read as the start of a placeholder.
    if (snippet) item["insertTextFormat"] = insert_snippet;
    return item;
}

json command_items(const FeatureContext& context, const TextSpan& replaced) {
    json items = json::array();
    for (const CommandInfo& info : command_info) {
        // DEND and BITM have their place in the DATA snippet.
        json item = edit_item(context, std::string("#") + info.keyword, completion_keyword,
                              command_snippet(info), replaced, true);
        item["detail"] = command_synopsis(info);
        item["documentation"] = markdown(command_hover(info));
        items.push_back(item);
    }
    // $0 is where the cursor ends up after the name is filled in, on the empty line between the
    // two commands.
    json function = edit_item(context, "#FNCT ... #FEND", completion_snippet,
                              "#FNCT ${1:NAME}\n$0\n#FEND", replaced, true);
    // The label is a display text here, so the filter is set to the bare keyword that the user
    // types.
    function["filterText"] = "#FNCT";
    function["detail"] = "a function";
    items.push_back(function);
    json data = edit_item(context, "#DATA ... #DEND", completion_snippet,
                          "#DATA\n#BITM [${1:NAME} 8\n${2:0000000000000000}\n"
                          "${3:0000000000000000}\n${4:0000000000000000}\n#DEND",
                          replaced, true);
    data["filterText"] = "#DATA";
    data["detail"] = "a DATA section with an 8 x 8 bitmap";
    items.push_back(data);
    return items;
}

json name_items(const FeatureContext& context, SymbolKind kind, const TextSpan& replaced,
                bool with_sigil) {
    json items = json::array();
    // The index holds one entry per use, so names repeat; the set lets each name through once.
    std::set<std::string> seen;
    for (const NameUse& use : context.index->names) {
        if (use.kind != kind) continue;
        // Only what a FRUN may call: a function with its FNCT line, not MAIN.
        if (kind == SYMBOL_FUNCTION && (!use.defines || use.name.compare(0, 4, "MAIN") == 0))
            continue;
        // This must come after the FNCT test above: a FRUN line that precedes its function would
        // otherwise mark the name as seen, and the defining use would then be dropped.
        if (!seen.insert(use.name).second) continue;
        // The name being typed is no answer.
        if (use.span.line == replaced.line && use.span.end == replaced.end &&
            use.span.start >= replaced.start)
            continue;
        // The sigil belongs in the text when `replaced` covers it or when none has been typed yet;
        // a function name after FRUN has none.
        std::string text = with_sigil ? std::string(1, symbol_sigil(kind)) + use.name : use.name;
        int item_kind = kind == SYMBOL_FUNCTION ? completion_function
                        : kind == SYMBOL_BITMAP ? completion_constant
                                                : completion_variable;
        json item = edit_item(context, text, item_kind, text, replaced, false);
        item["detail"] = symbol_kind_text(kind);
        items.push_back(item);
    }
    return items;
}

// The argument of `command` that byte column `column` is in: its number
// from 0, or -1 before the first.
int argument_at(const std::string& line, const CommandUse& command, int column) {
    // At keyword.end the cursor still touches the keyword; the first argument begins one separator
    // later.
    if (column <= command.keyword.end) return -1;
    int argument = 0;
    bool quoted = false;
    // Counts the spaces outside quotes up to the cursor. In `#TEXT 1 "a b" 2` with keyword.end 5
    // and column 14, the spaces at 7 and 13 count and the one at 10 is inside the literal, which
    // gives argument 2.
    for (int i = command.keyword.end + 1; i < column && static_cast<size_t>(i) < line.size(); ++i) {
        if (line[static_cast<size_t>(i)] == '"') quoted = !quoted;
        if (line[static_cast<size_t>(i)] == ' ' && !quoted) ++argument;
    }
    return argument;
}

// The line's command, provided the cursor is not in front of it. The cursor may still be on the
// keyword, in which case argument_at gives -1.
const CommandUse* command_before(const FeatureContext& context, int line, int column) {
    const CommandUse* command = program_command_on(*context.index, line);
    if (command == nullptr || command->keyword.start > column) return nullptr;
    return command;
}

// Kind and name must both agree, as the same letters after another sigil are a different variable.
// The pointers lead into the index and hold as long as its names are unchanged.
std::vector<const NameUse*> uses_of(const FeatureContext& context, const NameUse& use) {
    std::vector<const NameUse*> uses;
    for (const NameUse& other : context.index->names) {
        if (other.kind == use.kind && other.name == use.name) uses.push_back(&other);
    }
    return uses;
}

json location(const FeatureContext& context, const TextSpan& span) {
    return {{"uri", context.uri}, {"range", feature_range(context, span)}};
}

// The last line of the function that starts on `start`: before the next
// FNCT or DATA line, empty lines left out.
int function_end(const ProgramIndex& index, int start) {
    // Without a later FNCT or DATA line the function reaches to the end of the text.
    int next = static_cast<int>(index.lines.size());
    for (const CommandUse& command : index.commands) {
        // The loop stops at the first FNCT line found below start, so it depends on the commands
        // being listed in line order; the sections are all compared and need no order.
        if (command.keyword.line > start && command.command == CMD_FNCT) {
            next = std::min(next, command.keyword.line);
            break;
        }
    }
    for (const DataSection& section : index.sections) {
        if (section.start_line > start) next = std::min(next, section.start_line);
    }
    int end = next - 1;
    while (end > start && index.lines[static_cast<size_t>(end)].empty()) --end;
    return end;
}

// The range runs from column 0 of the first line to the end of the last one. LSP wants the
// selection inside it, so the lines passed must enclose `selection`.
json symbol(const FeatureContext& context, const std::string& name, int kind, int first_line,
            int last_line, const TextSpan& selection) {
    int last_length = static_cast<int>(line_text(context, last_line).size());
    json range = {{"start", feature_position(context, first_line, 0)},
                  {"end", feature_position(context, last_line, last_length)}};
    return {{"name", name},
            {"kind", kind},
            {"range", range},
            {"selectionRange", feature_range(context, selection)}};
}

}  // namespace

// Columns are byte offsets in the index, while the protocol counts in the encoding agreed with the
// client; the line's text is needed to convert between them.
json feature_position(const FeatureContext& context, int line, int column) {
    return {{"line", line},
            {"character", position_character(line_text(context, line), column, context.encoding)}};
}

json feature_range(const FeatureContext& context, const TextSpan& span) {
    return {{"start", feature_position(context, span.line, span.start)},
            {"end", feature_position(context, span.line, span.end)}};
}

json feature_hover(const FeatureContext& context, int line, int column) {
    if (const CommandInfo* info = command_at(context, line, column)) {
        return {{"contents", markdown(command_hover(*info))}};
    }
    if (const NameUse* use = program_name_at(*context.index, line, column)) {
        TextSpan span = use->span;
        // A name's span leaves out its sigil; the highlighted range takes it in. Function names
        // have none, so their span stays as it is.
        if (use->kind != SYMBOL_FUNCTION) --span.start;
        return {{"contents", markdown(name_hover(context, *use))},
                {"range", feature_range(context, span)}};
    }
    return nullptr;
}

json feature_completion(const FeatureContext& context, int line, int column) {
    const std::string& text = line_text(context, line);
    // A column behind the end of the line is pulled back to it, which keeps the backward walk
    // within the text.
    int end = std::min(column, static_cast<int>(text.size()));
    int start = end;
    while (start > 0 && is_name_char(text[static_cast<size_t>(start - 1)])) --start;
    // The character in front of the partly typed name selects the kind of completion; '\0' stands
    // for the start of the line.
    char before = start > 0 ? text[static_cast<size_t>(start - 1)] : '\0';
    // The first line may open with the four characters "VUK:", and its statement then begins at
    // column 4. For "VUK:#FN" with the cursor at 7, start is 5 and the '#' at column 4 counts as a
    // line start, so columns 4 to 7 are replaced.
    int line_start = line == 0 && text.compare(0, 4, "VUK:") == 0 ? 4 : 0;
    json items = json::array();
    if (before == '#' && start - 1 == line_start) {
        // The range begins at start - 1 to include the '#', because the inserted text brings its
        // own.
        items = command_items(context, {line, start - 1, end});
    } else if (symbol_kind_of(before) != SYMBOL_KINDS) {
        items = name_items(context, symbol_kind_of(before), {line, start - 1, end}, true);
    } else if (const CommandUse* command = command_before(context, line, start)) {
        // No sigil was typed, so the argument's place decides. It is measured at start, which
        // makes a half-typed name count as the argument it belongs to.
        const CommandInfo& info = command_info[command->command];
        int argument = argument_at(text, *command, start);
        if (command->command == CMD_FRUN && argument == 0) {
            items = name_items(context, SYMBOL_FUNCTION, {line, start, end}, false);
        } else if (argument >= 0 && argument < command_params_max && start == end &&
                   info.params[argument].kind == PARAM_BITMAP) {
            // Reached with nothing typed yet (start == end), so the item inserts the '[' along
            // with the name.
            items = name_items(context, SYMBOL_BITMAP, {line, start, end}, true);
        }
    }
    // The list is complete for this position, so the client can narrow it by itself as typing goes
    // on.
    return {{"isIncomplete", false}, {"items", items}};
}

json feature_signature_help(const FeatureContext& context, int line, int column) {
    const CommandUse* command = command_before(context, line, column);
    if (command == nullptr) return nullptr;
    const CommandInfo& info = command_info[command->command];
    int count = command_param_count(info);
    if (count == 0) return nullptr;
    std::string label = command_synopsis(info);
    json parameters = json::array();
    // Offset of the first parameter in the label: '#', four keyword letters and a space. It relies
    // on command_synopsis parting the names by single spaces; with parameters x and y the label
    // ranges are 6 to 7 and 8 to 9. A change to the synopsis form must be followed here.
    size_t at = 6;
    for (int i = 0; i < count; ++i) {
        size_t length = std::char_traits<char>::length(info.params[i].name);
        parameters.push_back({{"label", {at, at + length}},
                              {"documentation", param_kind_text(info.params[i].kind)}});
        at += length + 1;
    }
    // May be -1 on the keyword, or beyond the last parameter after extra spaces; the clamp below
    // turns these into the first and the last parameter.
    int argument = argument_at(line_text(context, line), *command, column);
    json signature = {{"label", label},
                      {"documentation", markdown(info.description)},
                      {"parameters", parameters}};
    return {{"signatures", json::array({signature})},
            {"activeSignature", 0},
            {"activeParameter", std::clamp(argument, 0, count - 1)}};
}

json feature_definition(const FeatureContext& context, int line, int column) {
    const NameUse* use = program_name_at(*context.index, line, column);
    if (use == nullptr) return nullptr;
    json locations = json::array();
    for (const NameUse* other : uses_of(context, *use)) {
        if (other->defines) locations.push_back(location(context, other->span));
    }
    // Variables need no defining line, so their home use serves as the definition. A function or
    // bitmap without one gives an empty list instead of a place that merely uses it.
    if (locations.empty() && use->kind != SYMBOL_FUNCTION && use->kind != SYMBOL_BITMAP) {
        const NameUse* home = program_name_home(*context.index, use->kind, use->name);
        if (home != nullptr) locations.push_back(location(context, home->span));
    }
    return locations;
}

json feature_references(const FeatureContext& context, int line, int column,
                        bool with_declaration) {
    const NameUse* use = program_name_at(*context.index, line, column);
    if (use == nullptr) return nullptr;
    json locations = json::array();
    for (const NameUse* other : uses_of(context, *use)) {
        // The test looks at the defines flag alone, so a use that just assigns a variable is still
        // listed without the declaration.
        if (other->defines && !with_declaration) continue;
        locations.push_back(location(context, other->span));
    }
    return locations;
}

json feature_document_symbols(const FeatureContext& context) {
    const ProgramIndex& index = *context.index;
    json symbols = json::array();
    for (const NameUse& use : index.names) {
        if (use.kind != SYMBOL_FUNCTION || !use.defines) continue;
        int last = function_end(index, use.span.line);
        json entry = symbol(context, use.name, symbol_function, use.span.line, last, use.span);
        symbols.push_back(entry);
    }
    for (const DataSection& section : index.sections) {
        // A section without an end line, as while it is being typed, is taken to run to the last
        // line of the text.
        int last =
            section.end_line >= 0 ? section.end_line : static_cast<int>(index.lines.size()) - 1;
        TextSpan head = {section.start_line, 0, 5};
        json entry = symbol(context, "DATA", symbol_module, section.start_line, last, head);
        json children = json::array();
        for (const BitmapDef& bitmap : index.bitmaps) {
            int header = bitmap.span.line;
            // The index lists bitmaps for the whole program; a bitmap goes under the section whose
            // lines hold its header.
            if (!bitmap.in_section || header < section.start_line || header > last) continue;
            int bitmap_last = std::min(header + static_cast<int>(bitmap.rows.size()), last);
            json child = symbol(context, "[" + bitmap.name, symbol_constant, header, bitmap_last,
                                bitmap.span);
            child["detail"] = std::to_string(bitmap.size) + " x " + std::to_string(bitmap.size);
            children.push_back(child);
        }
        entry["children"] = children;
        symbols.push_back(entry);
    }
    return symbols;
}

// The client refers to a type by its position in this list, so the list and type_of in
// feature_semantic_tokens have to change together.
json feature_token_legend() {
    // In the order of TokenClass.
    return {{"tokenTypes",
             {"macro", "keyword", "function", "variable", "variable", "struct", "type", "variable",
              "string", "number", "operator", "property"}},
            {"tokenModifiers", json::array()}};
}

json feature_semantic_tokens(const FeatureContext& context) {
    // The legend's types without their repeats: each class's number in it.
    static constexpr int type_of[TOKEN_CLASSES] = {0, 1, 2, 3, 3, 5, 6, 3, 8, 9, 10, 11};
    // A copy, since the index is read-only here and the protocol needs the tokens in text order.
    std::vector<TextToken> tokens = context.index->tokens;
    // Stable, so of two tokens that start at the same place the one listed first in the index
    // stays first and wins the overlap test below.
    std::stable_sort(tokens.begin(), tokens.end(), [](const TextToken& a, const TextToken& b) {
        return a.span.line != b.span.line ? a.span.line < b.span.line : a.span.start < b.span.start;
    });
    json data = json::array();
    int last_line = 0;
    int last_start = 0;
    int covered_line = -1;
    int covered_end = 0;
    for (const TextToken& token : tokens) {
        const std::string& text = line_text(context, token.span.line);
        int start = position_character(text, token.span.start, context.encoding);
        int end = position_character(text, token.span.end, context.encoding);
        if (end <= start) continue;
        // Of two overlapping tokens the earlier one is kept: after 0 to 5, a token from 3 to 7 is
        // dropped. Skipped tokens leave last_line and last_start alone, so the differences still
        // refer to the last token written.
        if (token.span.line == covered_line && start < covered_end) continue;  // no overlaps
        data.push_back(token.span.line - last_line);
        data.push_back(token.span.line == last_line ? start - last_start : start);
        data.push_back(end - start);
        data.push_back(type_of[token.token_class]);
        data.push_back(0);
        last_line = token.span.line;
        last_start = start;
        covered_line = token.span.line;
        covered_end = end;
    }
    return {{"data", data}};
}
