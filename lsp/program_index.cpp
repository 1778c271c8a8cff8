/*
 * Reads a program's text once into an index of lines, tokens, names, commands, data sections and
 * bitmaps, and answers lookups from it. program_index goes line by line with one Reader, which
 * carries the current line and appends to the index. Code lines go through read_code_line, while
 * lines inside a data section are handled in program_index itself. The lookups scan the finished
 * vectors in reading order and return pointers into them, so a result lasts only while the index
 * lives unchanged.
 */
#include "lsp/program_index.h"

#include <cstring>

#include "lang/commands.h"
#include "lang/token_image.h"

namespace {

constexpr int name_chars_max = 5;

bool is_name_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_field_letter(char c) {
    // strchr also finds the terminating zero of its string, so without the first test a zero byte
    // in the text would pass as a field letter.
    return c != '\0' && std::strchr("XYBMVDP", c) != nullptr;
}

// The length of the name at `at` (at most five characters), as the
// tokenizer reads it.
int name_length(const std::string& line, size_t at) {
    int n = 0;
    while (n < name_chars_max && at + n < line.size() && is_name_char(line[at + n])) ++n;
    return n;
}

// The text after the last line end is a line too, even when empty: "A\n" gives "A" and "", and an
// empty text gives one empty line. Line numbers therefore agree with those position_offset counts.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

TokenClass token_class_of(SymbolKind kind) {
    switch (kind) {
        case SYMBOL_FUNCTION:
            return TOKEN_FUNCTION;
        case SYMBOL_INT:
            return TOKEN_INT;
        case SYMBOL_STRING:
            return TOKEN_STRING_VAR;
        case SYMBOL_SPRITE:
            return TOKEN_SPRITE;
        case SYMBOL_BITMAP:
            return TOKEN_BITMAP;
        default:
            return TOKEN_ARRAY;
    }
}

bool stores_into(ParamKind kind) {
    return kind == PARAM_DEST || kind == PARAM_DEST_READ || kind == PARAM_NEW_ARRAY ||
           kind == PARAM_INT_VAR;
}

// The place being read and the index it fills. index, line and text must be set before token or
// name_use is called; text points at the line's string inside the index, so the lines must not
// change during the reading.
struct Reader {
    ProgramIndex* index = nullptr;
    int line = 0;
    const std::string* text = nullptr;

    void token(int start, int end, TokenClass token_class) {
        index->tokens.push_back({{line, start, end}, token_class});
    }
    // Records a name whose start is past any sigil, together with a token over the name alone. The
    // result is a position in names rather than a pointer, because later additions may move the
    // elements.
    size_t name_use(SymbolKind kind, int start, int length, bool defines) {
        NameUse use;
        use.kind = kind;
        use.name = text->substr(static_cast<size_t>(start), static_cast<size_t>(length));
        use.span = {line, start, start + length};
        use.defines = defines;
        index->names.push_back(use);
        token(start, start + length, token_class_of(kind));
        return index->names.size() - 1;
    }
};

// The arguments after a command's keyword and separator: split at single
// spaces outside string literals.
std::vector<TextSpan> split_arguments(const std::string& line, int line_number, size_t from) {
    std::vector<TextSpan> arguments;
    if (from >= line.size()) return arguments;
    size_t start = from;
    bool quoted = false;
    // Runs one step past the last character so that the final argument is closed as well. Two
    // spaces in a row leave an empty argument between them, which keeps its place in the count.
    for (size_t i = from; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"') quoted = !quoted;
        if (i == line.size() || (line[i] == ' ' && !quoted)) {
            arguments.push_back({line_number, static_cast<int>(start), static_cast<int>(i)});
            start = i + 1;
        }
    }
    return arguments;
}

// Marks the first name of each argument that the command stores into.
void mark_stores(ProgramIndex* index, const CommandUse& command, size_t first_name) {
    // The command number indexes the table directly; read_code_line stores a command only when
    // keyword_find gave no negative number.
    const CommandInfo& info = command_info[command.command];
    for (size_t a = 0; a < command.arguments.size() && a < command_params_max; ++a) {
        ParamKind kind = info.params[a].kind;
        // The first argument of CMD_SPRT counts as stored into whatever kind the table gives it.
        bool stores = stores_into(kind) || (command.command == CMD_SPRT && a == 0);
        if (!stores) continue;
        for (size_t n = first_name; n < index->names.size(); ++n) {
            NameUse& use = index->names[n];
            // A name's span starts after its sigil, hence the strict comparison: "%A" as an
            // argument at columns 6 to 8 has its name at 7. Lines are not compared, so first_name
            // must be the first name of the command's own line.
            if (use.span.start > command.arguments[a].start &&
                use.span.start <= command.arguments[a].end) {
                use.assigns = true;
                break;
            }
        }
    }
}

// One line of code (outside a DATA section), from column `from`.
void read_code_line(Reader& r, size_t from) {
    const std::string& line = *r.text;
    // The counts before this line mark which names and commands belong to it when the stores are
    // marked at the end.
    size_t first_name = r.index->names.size();
    size_t first_command = r.index->commands.size();
    // Holds until something has been read, be it only a space, so that just a name opening the
    // line can be taken as the target of an assignment.
    bool statement_start = true;
    size_t i = from;
    while (i < line.size()) {
        char c = line[i];
        int at = static_cast<int>(i);
        if (c == '"') {
            // A literal without a closing quote runs to the end of the line.
            size_t close = line.find('"', i + 1);
            size_t end = close == std::string::npos ? line.size() : close + 1;
            r.token(at, static_cast<int>(end), TOKEN_STRING);
            i = end;
        } else if (c == '#') {
            int length = 0;
            while (length < 4 && i + 1 + length < line.size() && is_name_char(line[i + 1 + length]))
                ++length;
            std::string keyword = line.substr(i + 1, static_cast<size_t>(length));
            // Only a full four characters are looked up. Anything shorter or unknown is skipped
            // with its '#' and gets no token.
            int command = length == 4 ? keyword_find(keyword.c_str()) : -1;
            if (command < 0) {
                i += 1 + static_cast<size_t>(length);
                continue;
            }
            r.token(at, at + 5, TOKEN_COMMAND);
            CommandUse use;
            use.command = command;
            use.keyword = {r.line, at, at + 5};
            // Only notes where the arguments lie, six bytes on: '#', four letters and a separator.
            // The loop still reads their text afterwards for tokens and names.
            use.arguments = split_arguments(line, r.line, i + 6);
            i += 5;
            if (command == CMD_FNCT || command == CMD_FRUN) {
                // Function names carry no sigil, so the loop would not record them as names. In
                // "#FNCT FOO" i is now 5, and the name is found at 6 to 9.
                int n = name_length(line, i + 1);
                if (i < line.size() && n > 0) {
                    r.name_use(SYMBOL_FUNCTION, at + 6, n, command == CMD_FNCT);
                    i += 1 + static_cast<size_t>(n);
                }
            } else if (command == CMD_BITM) {
                // Outside a section the header still names its bitmap.
                size_t bracket = i + 1;
                int n = bracket < line.size() && line[bracket] == '['
                            ? name_length(line, bracket + 1)
                            : 0;
                if (n > 0) {
                    BitmapDef bitmap;
                    bitmap.name = line.substr(bracket + 1, static_cast<size_t>(n));
                    bitmap.span = {r.line, static_cast<int>(bracket) + 1,
                                   static_cast<int>(bracket) + 1 + n};
                    bitmap.in_section = false;
                    r.index->bitmaps.push_back(bitmap);
                    r.token(static_cast<int>(bracket), static_cast<int>(bracket) + 1 + n,
                            TOKEN_BITMAP);
                    r.index->names.push_back(
                        {SYMBOL_BITMAP, bitmap.name, bitmap.span, true, false});
                    i = bracket + 1 + static_cast<size_t>(n);
                }
            }
            r.index->commands.push_back(use);
            statement_start = false;
            continue;
        } else if (symbol_kind_of(c) != SYMBOL_KINDS) {
            SymbolKind kind = symbol_kind_of(c);
            int n = name_length(line, i + 1);
            // A sigil character with no name behind it is an operator.
            if (n == 0) {
                r.token(at, at + 1, TOKEN_OPERATOR);
                ++i;
                continue;
            }
            size_t use = r.name_use(kind, at + 1, n, false);
            // Widens the token just added by name_use to cover the sigil; the span in names stays
            // without it, as mark_stores and program_name_at expect.
            r.index->tokens.back().span.start = at;
            i += 1 + static_cast<size_t>(n);
            // The dot belongs to the field token: in "^S1.XY" the name ends at 3 and the field
            // covers 3 to 6. A dot before anything but a field letter is left to the branches
            // below.
            if (kind == SYMBOL_SPRITE && i + 1 < line.size() && line[i] == '.' &&
                is_field_letter(line[i + 1])) {
                size_t end = i + 1;
                while (end < line.size() && is_field_letter(line[end])) ++end;
                r.token(static_cast<int>(i), static_cast<int>(end), TOKEN_FIELD);
                i = end;
            }
            if (statement_start && kind != SYMBOL_BITMAP && kind != SYMBOL_FUNCTION) {
                // An '=' behind a quote may be part of a string literal, so it counts only when it
                // comes before the first quote.
                size_t equals = line.find('=', i);
                size_t quote = line.find('"', i);
                if (equals != std::string::npos && (quote == std::string::npos || equals < quote))
                    r.index->names[use].assigns = true;
            }
        } else if (c == '.' && i + 1 < line.size() &&
                   (is_digit(line[i + 1]) ||
                    (line[i + 1] == '-' && i + 2 < line.size() && is_digit(line[i + 2])))) {
            // The condition has already checked the character after the dot, a digit or a minus,
            // so the scan starts behind it: ".-12" ends at 4.
            size_t end = i + 2;
            while (end < line.size() && is_digit(line[end])) ++end;
            r.token(at, static_cast<int>(end), TOKEN_NUMBER);
            i = end;
        } else if (is_digit(c)) {
            size_t end = i;
            while (end < line.size() && is_digit(line[end])) ++end;
            r.token(at, static_cast<int>(end), TOKEN_NUMBER);
            i = end;
        } else if (is_operator(static_cast<uint8_t>(c))) {
            r.token(at, at + 1, TOKEN_OPERATOR);
            ++i;
        } else {
            ++i;
        }
        statement_start = false;
    }
    // Waits until the whole line is read, since the names in a command's arguments are added after
    // the command itself.
    for (size_t k = first_command; k < r.index->commands.size(); ++k) {
        mark_stores(r.index, r.index->commands[k], first_name);
    }
}

}  // namespace

char symbol_sigil(SymbolKind kind) {
    // Indexed by SymbolKind, so the order must follow the enum. A function has no sigil and gives
    // a zero character.
    static constexpr char sigils[SYMBOL_KINDS] = {'\0', '%', '$', '^', '[', '@'};
    return kind < SYMBOL_KINDS ? sigils[kind] : '\0';
}

// The reverse of symbol_sigil for the kinds that have a sigil; SYMBOL_KINDS stands for no kind,
// which read_code_line uses to tell names from other characters.
SymbolKind symbol_kind_of(char sigil) {
    switch (sigil) {
        case '%':
            return SYMBOL_INT;
        case '$':
            return SYMBOL_STRING;
        case '^':
            return SYMBOL_SPRITE;
        case '[':
            return SYMBOL_BITMAP;
        case '@':
            return SYMBOL_ARRAY;
        default:
            return SYMBOL_KINDS;
    }
}

const char* symbol_kind_text(SymbolKind kind) {
    static constexpr const char* texts[SYMBOL_KINDS] = {
        "function", "integer variable", "string variable", "sprite", "bitmap", "array"};
    return kind < SYMBOL_KINDS ? texts[kind] : "";
}

ProgramIndex program_index(const std::string& text) {
    ProgramIndex index;
    index.lines = split_lines(text);
    Reader r;
    r.index = &index;
    // Inside a section: the data lines the bitmap being read still wants.
    bool in_section = false;
    int rows_wanted = 0;
    for (size_t n = 0; n < index.lines.size(); ++n) {
        const std::string& line = index.lines[n];
        r.line = static_cast<int>(n);
        r.text = &line;
        size_t from = 0;
        if (n == 0 && line.compare(0, 4, "VUK:") == 0) {
            r.token(0, 4, TOKEN_HEADER);
            from = 4;
        }
        if (!in_section) {
            // from is 4 only when the line holds at least four characters, so compare cannot throw
            // for a start past the end.
            if (line.compare(from, 5, "#DATA") == 0) {
                r.token(static_cast<int>(from), static_cast<int>(from) + 5, TOKEN_COMMAND);
                // An end line of -1 means still open. It stays so when no #DEND follows, and
                // program_section_of then lets the section run to the end of the text.
                index.sections.push_back({r.line, -1});
                in_section = true;
                rows_wanted = 0;
                continue;
            }
            read_code_line(r, from);
            continue;
        }
        // Comes before the keyword checks, so a wanted row is taken as data even if it begins with
        // '#'. Empty rows are kept too, because a row's position decides its plane. back() is
        // valid since rows are wanted only after a bitmap was added.
        if (rows_wanted > 0) {
            index.bitmaps.back().rows.push_back(line);
            if (!line.empty()) r.token(0, static_cast<int>(line.size()), TOKEN_NUMBER);
            --rows_wanted;
            continue;
        }
        if (line.compare(0, 5, "#DEND") == 0) {
            r.token(0, 5, TOKEN_COMMAND);
            index.sections.back().end_line = r.line;
            in_section = false;
            continue;
        }
        if (line.compare(0, 5, "#BITM") == 0) {
            r.token(0, 5, TOKEN_COMMAND);
            int length = line.size() > 6 && line[6] == '[' ? name_length(line, 7) : 0;
            // Without a name no rows are wanted, and the next line is examined as a keyword line
            // again.
            if (length == 0) continue;
            BitmapDef bitmap;
            bitmap.name = line.substr(7, static_cast<size_t>(length));
            bitmap.span = {r.line, 7, 7 + length};
            // Skips the name and the one character behind it: in "#BITM [CAT]8" the length is 3
            // and the size digit is at 11. A missing size means 8, and any character other than
            // '8' means 16.
            size_t size_at = 8 + static_cast<size_t>(length);
            bitmap.size = size_at < line.size() && line[size_at] != '8' ? 16 : 8;
            index.bitmaps.push_back(bitmap);
            index.names.push_back({SYMBOL_BITMAP, bitmap.name, bitmap.span, true, false});
            r.token(6, 7 + length, TOKEN_BITMAP);
            if (size_at < line.size()) {
                r.token(static_cast<int>(size_at), static_cast<int>(size_at) + 1, TOKEN_NUMBER);
            }
            // One row for each plane that bitmap_picture reads: grey, dark and clear.
            rows_wanted = 3;
        }
    }
    return index;
}

// Where a name is best said to come from: its first definition, else its first assignment, else
// its first use, and null when it does not occur. The scan must go on past an assignment, as a
// definition further down still wins.
const NameUse* program_name_home(const ProgramIndex& index, SymbolKind kind,
                                 const std::string& name) {
    const NameUse* first = nullptr;
    const NameUse* assigned = nullptr;
    for (const NameUse& use : index.names) {
        if (use.kind != kind || use.name != name) continue;
        if (use.defines) return &use;
        if (first == nullptr) first = &use;
        if (assigned == nullptr && use.assigns) assigned = &use;
    }
    return assigned != nullptr ? assigned : first;
}

const NameUse* program_name_at(const ProgramIndex& index, int line, int column) {
    for (const NameUse& use : index.names) {
        // The sigil belongs to the name too.
        int start = use.kind == SYMBOL_FUNCTION ? use.span.start : use.span.start - 1;
        // The column just behind the name counts as well, so "%AB" at the line's start answers for
        // columns 0 to 3. Where two names touch, as in "%A%B", column 2 fits both and the first
        // one is returned.
        if (use.span.line == line && column >= start && column <= use.span.end) return &use;
    }
    return nullptr;
}

// Gives the leftmost command when a line has several. Lines that program_index handles itself,
// such as #DEND closing a section, add no command and give null.
const CommandUse* program_command_on(const ProgramIndex& index, int line) {
    for (const CommandUse& command : index.commands) {
        if (command.keyword.line == line) return &command;
    }
    return nullptr;
}

const DataSection* program_section_of(const ProgramIndex& index, int line) {
    for (const DataSection& section : index.sections) {
        // The lines of #DATA and #DEND both belong to the section.
        if (line >= section.start_line && (section.end_line < 0 || line <= section.end_line))
            return &section;
    }
    return nullptr;
}

const BitmapDef* program_bitmap(const ProgramIndex& index, const std::string& name) {
    // The last definition is the one the run draws.
    const BitmapDef* found = nullptr;
    for (const BitmapDef& bitmap : index.bitmaps) {
        if (bitmap.name == name) found = &bitmap;
    }
    return found;
}

// Draws the bitmap as one string per pixel row, with one character per pixel.
std::vector<std::string> bitmap_picture(const BitmapDef& bitmap) {
    int side = bitmap.size;
    int bytes_per_row = side / 8;
    auto plane_byte = [&](int plane, int index) {
        // A missing plane or one that is too short reads as zero bits, so a bitmap still being
        // typed can be drawn.
        if (plane >= static_cast<int>(bitmap.rows.size())) return 0;
        const std::string& row = bitmap.rows[static_cast<size_t>(plane)];
        // Two digits make a byte, so byte 3 is at characters 6 and 7.
        size_t at = static_cast<size_t>(index) * 2;
        if (at + 1 >= row.size()) return 0;
        // A digit's value as the section parser takes it: its code less 48,
        // or less 55 above '9', the byte keeping its low 8 bits.
        auto digit = [](char c) {
            int code = static_cast<unsigned char>(c);
            return code <= '9' ? code - 48 : code - 55;
        };
        // "A5" gives 10 * 16 + 5 = 165. Characters that are no hex digits can leave the byte
        // range: "a0" gives 42 * 16 = 672, which the mask cuts to 160.
        return (digit(row[at]) * 16 + digit(row[at + 1])) & 0xFF;
    };
    std::vector<std::string> picture;
    for (int y = 0; y < side; ++y) {
        std::string row;
        for (int x = 0; x < side; ++x) {
            // The leftmost pixel is the high bit. With side 16, the pixel at x 9, y 2 is in byte 2
            // * 2 + 1 = 5, under bit 0x40.
            int index = y * bytes_per_row + x / 8;
            int bit = 0x80 >> (x % 8);
            bool grey = (plane_byte(0, index) & bit) != 0;
            bool dark = (plane_byte(1, index) & bit) != 0;
            bool clear = (plane_byte(2, index) & bit) != 0;
            // The clear plane wins over the other two; a pixel set in no plane is drawn as '.'.
            row += clear ? ' ' : grey && dark ? '#' : dark ? '%' : grey ? '+' : '.';
        }
        picture.push_back(row);
    }
    return picture;
}
