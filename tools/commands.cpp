/*
 * Turns the command line of vuk into a call of one handler and prints the help texts from the same
 * table, so a command that can be run is also listed. tool_main registers the usage lookup, takes
 * out the global options, answers --help and --version itself and then looks the command word up
 * by its exact name. A request for a command's help is answered before its handler starts;
 * otherwise the handler gets the words after the command's name, and its result becomes the exit
 * status. The table is constant, and the lookup, the help printers and the messages for wrong use
 * all draw on it.
 */
#include "tools/commands.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/bitm_commands.h"
#include "tools/check_command.h"
#include "tools/debug_command.h"
#include "tools/examples_command.h"
#include "tools/export_html_command.h"
#include "tools/language_commands.h"
#include "tools/lsp_command.h"
#include "tools/replay_command.h"
#include "tools/run_command.h"
#include "tools/slots_command.h"
#include "tools/test_command.h"
#include "tools/tokens_command.h"
#include "tools/tool.h"
#include "tools/wait_option.h"
#include "tools/zone_commands.h"

#ifndef VUK_VERSION
// A version defined by the build takes precedence; this one only fills in when there is none. It
// has to be a string, since --version prints it through %s.
#define VUK_VERSION "0.1.0"
#endif

namespace {

// Declared ahead because the last row of tool_commands needs its address, while the definition
// stands after the table whose rows it prints. The unnamed namespaces of one source file are the
// same namespace, so this declaration and the later definition name one function.
int help_command(int argc, char** argv);

// "NAME USAGE", or the name alone for a command without arguments.
std::string command_call(const ToolCommand& command) {
    // Starts from a std::string because name and usage are plain character pointers, which +
    // cannot join. The row of rm gives "rm NAME"; the row of ls, whose usage is empty, gives "ls"
    // with no space after it.
    std::string call = command.name;
    // The first character is read without a null test, so a row without arguments must hold an
    // empty string in usage, never a null pointer.
    if (command.usage[0] != '\0') call += std::string(" ") + command.usage;
    return call;
}

}  // namespace

// Each row fills ToolCommand by position: name, handler, usage, summary, details. The order of the
// rows is the order of the command list in the help. Names must differ, because the lookup stops
// at the first match, and the handler must be set, because tool_main calls it without a test.
// Details are printed exactly as they stand, so each text that is not empty ends in its own line
// end; without it the shell prompt would follow on the same line. The extern declaration in the
// header gives this const array external linkage, which it would otherwise lack.
const ToolCommand tool_commands[] = {
    {"init", tool_init, "[--force]", "create an empty RAM image",
     "Refuses to replace an existing image unless --force is given.\n"},
    {"ls", tool_ls, "", "list every zone and the free room",
     "One line a zone: type, name, whole size, data length, tag, and VUK: when\n"
     "the data begins with it (a program the shell lists).\n"},
    {"put", tool_put, "NAME FILE|- [--raw]", "store a file (or standard input) in zone NAME",
     "Creates the type-1 zone NAME or resizes it to the file. Unless --raw is\n"
     "given, a leading UTF-8 byte order mark is left out and CR LF pairs become\n"
     "one LF, since every CR and every LF ends a line of a VUK program. NAME is\n"
     "1 to 8 printable characters, no spaces.\n"},
    {"get", tool_get, "NAME [FILE|-] [--raw]", "write the data of zone NAME to FILE or stdout",
     "Every CR becomes one LF unless --raw is given (a CR LF pair, two line\n"
     "ends in a program, becomes two), so that put gives the program back.\n"},
    {"rm", tool_rm, "NAME", "delete zone NAME", ""},
    {"run", tool_run, "FILE [--strict] [--watch] [--record REC [--with-image]]",
     "store a VUK source file and run it with vukrun",
     "The zone is named after the file: its base name without the extension,\n"
     "in upper case, at most 8 characters (game.vuk runs as GAME). A VUK: line\n"
     "is put in front when the file does not begin with one; line ends and a\n"
     "byte order mark are handled as by put. Then vukrun (next to vuk) starts on\n"
     "the zone, in the front end VUK_DISPLAY chooses; the program's save slots\n"
     "stay in ~NAME. An error is shown on the console as on the handheld and on\n"
     "standard error as FILE:LINE:COL with the line numbers of FILE. The run\n"
     "ends with status 0, also after an error report, unless --strict (or\n"
     "VUK_ERROR_STATUS=1) is given: then an error report ends it with 4.\n"
     "With --watch, every save of FILE ends the run as the break key does (save\n"
     "slots and image written back), stores the new text and runs it again in\n"
     "the same vukrun, so the window stays open; Ctrl+C ends the watch (where\n"
     "Ctrl+C is the break key, in the window or the terminal picture, the first\n"
     "ends the run and the next the watch).\n"
     "With --record REC, everything the program sees from outside (keys, timer\n"
     "ticks, the time of day, a signal) goes into the recording REC, which vuk\n"
     "replay plays back; --with-image stores the starting image in it too, so\n"
     "that it plays anywhere. VUK_RECORD=REC does the same for any program.\n"},
    {"replay", tool_replay,
     "REC [--window | --term] [--force] [--image-out FILE] [--to N | --frame N] [--keys]",
     "play a recorded run back, exactly as it went",
     "Starts the recorded program with its command line, headless, on a copy of\n"
     "the image it started from (the recording's own, else the RAM image, which\n"
     "is only read), and gives it at each step what it saw then: the same\n"
     "frames, console text, error report and exit status follow. --window or\n"
     "--term shows it in the window or the terminal at the pace it was recorded\n"
     "at (each timer tick when its time comes): keys typed do nothing but the\n"
     "window's own keys and the help, and Esc or closing the window ends the\n"
     "replay there as --to would. Headless, it goes as fast as it can. The captures\n"
     "(VUK_FRAMES, VUK_SCREEN_TEXT, ...) work as in any run; --image-out FILE\n"
     "keeps the image the run ends with. --to N stops the replay at step N (a\n"
     "statement, key test or delay iteration, counted from the start), --frame\n"
     "N once the Nth frame of the run is shown: the captures and the image are\n"
     "written as they are there, a line names the step and the frame, and the\n"
     "status is 0. --keys writes a key script that approximates the run to\n"
     "standard output instead (each press where the run saw it), for editing\n"
     "by hand. When the program text or the image is not the one recorded, the\n"
     "replay says so and does not start, unless --force is given. A damaged or\n"
     "cut-off recording is refused with the offset where it goes wrong. Exit\n"
     "status: the program's, 7 when the replay stopped following the\n"
     "recording, 1 or 2 when it was refused.\n"},
    {"test", tool_test, "[PATH...] [--update]",
     "play key scripts and recordings and compare how they end",
     "Each PATH is a folder (every .keys and .vukrec file in it) or such a file;\n"
     "without one, the current folder. A key script STEM.keys plays PROGRAM.vuk\n"
     "beside it (PROGRAM: STEM up to its first dot) as vuk run does, headless,\n"
     "on a fresh image; a recording STEM.vukrec is played as by vuk replay.\n"
     "How the run ended is compared with the expectations beside the case:\n"
     "STEM.screen.txt (the last screen, as VUK_SCREEN_TEXT writes it),\n"
     "STEM.screen.png, STEM.slots.txt (the save slots of the image at the\n"
     "end that are not 0, \"~NAME K VALUE\" each), STEM.console.txt (standard\n"
     "output; none: nothing) and STEM.status (the exit status; none: 0). One\n"
     "line a case (pass, or FAIL and what differs), then \"N passed, N\n"
     "failed\". With --update the expectations are written from the runs\n"
     "instead (a PNG only where there is one). Exit status 1 when any case\n"
     "failed.\n"},
    {"debug", tool_debug, "FILE|ZONE [--window|--term|--headless] [--keys SCRIPT] | --dap",
     "run a VUK program under the debugger",
     "Stores FILE as vuk run does (or takes the program zone ZONE) and runs it\n"
     "under a debugger in the manner of gdb: breakpoints on lines and functions,\n"
     "with conditions and hit counts, stepping, watches, the values of\n"
     "variables, arrays, sprites, strings and save slots, the FRUN chain, the\n"
     "source and the picture. Commands are read with line editing and history\n"
     "before the first statement and at every stop; help lists them. The\n"
     "picture goes to a window with --window, to the terminal with --term,\n"
     "nowhere with --headless (the default: info screen shows it). --keys\n"
     "plays a key script, as VUK_KEYS does. In a headless run reverse-step,\n"
     "reverse-next, reverse-continue and reverse-frame step backwards.\n"
     "With --dap it speaks the Debug Adapter Protocol on standard input and\n"
     "output instead, for editors; the launch request names the program\n"
     "(program), the front end (display: headless, window or term), the key\n"
     "script (keys) and stopOnEntry. Exit status: the program's.\n"},
    {"check", tool_check, "FILE...", "find the errors of VUK source files without running them",
     "Reads each file as vuk run would store it and reports every error found\n"
     "on standard error as vukrun does (FILE:LINE:COL, the line, a caret, a\n"
     "hint): the errors of reading the program, then those a line raises\n"
     "whenever it runs, whatever the values (a number without its point, a\n"
     "parameter of the wrong kind or missing). Errors that depend on values\n"
     "(a division by a variable, an array element) are left to the run.\n"
     "Nothing is written to the RAM image. Exit status 0 when every file is\n"
     "clean, else 1.\n"},
    {"tokens", tool_tokens, "SOURCE", "list the token image of a file or zone",
     "SOURCE is a file (or - for standard input) or else a zone. One line per\n"
     "statement: its position in the token image, its line, and the statement\n"
     "as the interpreter reads it (names in place of indexes, numbers as the\n"
     "values they give); then the name tables and the bitmaps. Errors are\n"
     "reported as by check. Nothing is written to the RAM image.\n"},
    {"commands", tool_language_commands, "[KEYWORD]", "list the commands of the VUK language",
     "One line a command: how a program writes it (# and the keyword, then its\n"
     "parameters, named for their kinds) and what it does. With KEYWORD (PIXT,\n"
     "#PIXT or pixt), that command alone: what it does and what each parameter\n"
     "is. Nothing is read from the RAM image.\n"},
    {"lsp", tool_lsp, "", "serve editors as a language server on standard input and output",
     "The Language Server Protocol (3.17) for VUK programs: the diagnostics of\n"
     "check as the text is typed, with quick fixes where a hint knows the mend;\n"
     "hover, completion and signature help from the command list; definitions,\n"
     "references, the outline and colours. Editors start it themselves (see\n"
     "docs/editors.md). Nothing is read from the RAM image.\n"},
    {"slots", tool_slots, "NAME [--set K VALUE]", "show or set the save slots of program NAME",
     "Prints the 33 save slots of the program in zone NAME (kept in the zone\n"
     "~NAME, its first 7 characters), one line \"K VALUE\" each. --set K VALUE\n"
     "sets slot K (0 to 32) to VALUE (-32768 to 32767), making the save zone\n"
     "when the program has none yet. NAME may be a source file: the slots of\n"
     "the zone vuk run stores it in.\n"},
    {"keys", tool_keys, "", "show which PC keys stand for the handheld's keys",
     "PC key, matrix position (row,column), the key code a program reads and\n"
     "the handheld's name of the key (EXE, BREAK, ...) where it has one.\n"},
    {"import-examples", tool_import_examples, "[FOLDER] [--force]",
     "store every example program (FOLDER/*.vuk) in its zone",
     "Each FOLDER/NAME.vuk goes into the zone vuk run would use (its name in\n"
     "upper case, at most 8 characters), with a VUK: line in front when it has\n"
     "none. Without FOLDER: the examples installed beside vuk\n"
     "(../share/vuk/examples), else those of the source tree. A zone that holds\n"
     "other text is left as it is (and said so) unless --force is given.\n"},
    {"export-html", tool_export_html, "SOURCE [FILE]",
     "write one HTML page that plays a program in a browser",
     "SOURCE is a file (when one of that name exists, read as vuk run stores\n"
     "it, and named as its zone would be) or else a zone. The page holds everything it needs (the "
     "program with its bitmaps and the\n"
     "browser edition's module), plays from a file without a server, and keeps\n"
     "the program's save slots in the browser. FILE defaults to NAME in lower\n"
     "case with .html (each character but letters, digits, - and _, and a - at\n"
     "the start, as _); - is standard output. A SOURCE that starts with - goes\n"
     "after --. Needs the browser edition (make web): it is looked for in\n"
     "$VUK_WEB_DIR, ../share/vuk/web beside vuk, and the build tree.\n"},
    {"bitm-from-png", tool_bitm_from_png, "FILE.png [NAME] [--size 8|16] [--zone Z|--into P]",
     "print the bitmaps of a PNG picture as a DATA section",
     "A picture of 8 x 8 or 16 x 16 pixels gives one bitmap named NAME; a sheet\n"
     "whose sides are multiples of the size gives one a cell, left to right and\n"
     "top to bottom, named NAME1, NAME2, ... (names have at most 5 characters,\n"
     "a program at most 50 bitmaps). --size chooses the cell size (default 16\n"
     "when both sides are multiples of 16, else 8). Each pixel takes the\n"
     "nearest of white, grey, dark grey and black by lightness; alpha below\n"
     "half is transparent. A sheet written by bitm-to-png names its own cells\n"
     "(at most 50), so NAME may be left out. --zone Z stores the section in zone Z instead;\n"
     "--into P puts the bitmaps into program P, replacing those of the same\n"
     "names and adding the others to its first DATA section; P is a source\n"
     "file when one of that name exists (written back whole, in its own line\n"
     "ends), else a zone.\n"},
    {"bitm-to-png", tool_bitm_to_png, "SOURCE OUT.png [--scale N]",
     "draw every bitmap of a program or sprite file as a PNG sheet",
     "SOURCE is a file (when one of that name exists) or a zone: a program, or\n"
     "a sprite the sprite editor saved (AVUKSPR1 to AVUKSPR6). The sheet holds\n"
     "the bitmaps eight to a row in cells of the largest size, transparent\n"
     "pixels with alpha 0, each pixel N x N (--scale, 1 to 32, default 1);\n"
     "their names go into the PNG's text, so bitm-from-png gives the text back.\n"
     "A sheet larger than 4096 x 4096 pixels is refused.\n"},
    {"help", help_command, "[COMMAND]", "show this help, or the help of one command", ""},
};

// Other files see tool_commands as an array without a size, so neither sizeof nor a range-based
// for works there and they need this count. It is worked out from the table itself and follows
// when a row is added or removed.
const int tool_command_count = static_cast<int>(sizeof tool_commands / sizeof tool_commands[0]);

// The comparison is exact and minds case: "ls" finds its row, while "LS" and "l" give null. The
// pointer leads into the constant table, so it stays valid for the whole run and nobody has to
// free it. Callers must test for null before they use the row.
const ToolCommand* tool_command_find(const char* name) {
    for (const ToolCommand& command : tool_commands) {
        // The loop variable is a reference, so this is the address of the row in the table. With a
        // copy in the loop the pointer would dangle as soon as the function returned.
        if (std::strcmp(command.name, name) == 0) return &command;
    }
    return nullptr;
}

// The stream is the caller's choice: help that was asked for goes to standard output, help shown
// because no command was given goes to standard error. The list in the middle is built from the
// table, so a new row appears here without a change to this function.
void tool_print_help(FILE* out) {
    std::fputs(
        "usage: vuk COMMAND [ARGUMENTS]\n"
        "\n"
        "The companion of the VUK programs, working on the RAM image they share:\n"
        "$VUK_RAM, else $XDG_DATA_HOME/vuk/ram.img, else ~/.local/share/vuk/ram.img.\n"
        "\n"
        "commands:\n",
        out);
    // A call too long for its column has the summary on a line of its own.
    const int column = 36;
    // Each call is measured before it is printed, which decides between one line and two. "put
    // NAME FILE|- [--raw]" has 23 characters and is padded to 36, so its summary stands beside it.
    // The call of run has 59 and takes a line of its own, with the summary below it.
    for (const ToolCommand& command : tool_commands) {
        std::string call = command_call(command);
        // A call of exactly 36 characters still fits, because the format puts one more space
        // before the summary. The cast keeps the comparison between signed numbers.
        if (static_cast<int>(call.size()) > column) {
            // The empty string padded to the column width stands in for the call on the second
            // line. Two spaces, 36 of padding and one more put the summary after 39 characters,
            // just where the one-line form puts it, so the summaries stay aligned.
            std::fprintf(out, "  %s\n  %-*s %s\n", call.c_str(), column, "", command.summary);
        } else {
            std::fprintf(out, "  %-*s %s\n", column, call.c_str(), command.summary);
        }
    }
    // Exit statuses named here are those shared by the commands; some commands add their own, such
    // as the 7 of replay, and tell of them in their details. A change to the shared status values
    // has to be carried into this text by hand.
    std::fputs(
        "\n"
        "vuk help COMMAND or vuk COMMAND --help tells more; vuk --version.\n"
        "A zone to read named in the wrong case (coin for COIN) is taken when exactly\n"
        "one zone matches it, saying so on standard error.\n"
        "--no-wait: a command that would wait for a program holding the image gives up.\n"
        "Exit status: 0 done, 1 wrong use or refused, 2 the RAM image is not valid,\n"
        "5 the image cannot be locked for a change, 6 the image is in use (--no-wait).\n",
        out);
}

// Prints the usage line and the summary, then the details after an empty line. For rm, whose
// details are empty, the output is just "usage: vuk rm NAME" and "delete zone NAME", with no empty
// line left at the end.
void tool_print_command_help(const ToolCommand& command, FILE* out) {
    std::fprintf(out, "usage: vuk %s\n%s\n", command_call(command).c_str(), command.summary);
    // The details go through %s and are not used as the format, so a percent sign in a help text
    // would be printed as it is. No line end is added, since the text brings its own.
    if (command.details[0] != '\0') std::fprintf(out, "\n%s", command.details);
}

namespace {

// The usage a wrong use of a command shows (tool_command_usage_error).
const char* table_usage(const char* name) {
    // Null means that no command has that name, while an empty string means a command without
    // arguments; the two must stay distinct for the caller. The text belongs to the table, so it
    // may be kept without copying.
    const ToolCommand* command = tool_command_find(name);
    return command != nullptr ? command->usage : nullptr;
}

// Handles "vuk help" and "vuk help COMMAND" with the same printers as the --help option, so both
// ways show the same text. As a handler it is given only the words after "help": "vuk help run"
// arrives with argc 1 and argv[0] "run".
int help_command(int argc, char** argv) {
    if (argc == 0) {
        tool_print_help(stdout);
        return TOOL_DONE;
    }
    // Only a single word is looked up. A null pointer can therefore mean either an unknown name or
    // too many words, which is why the count is tested first below; the unknown-command message
    // then speaks of the one word given.
    const ToolCommand* command = argc == 1 ? tool_command_find(argv[0]) : nullptr;
    if (argc > 1) {
        tool_command_usage_error("help");
        return TOOL_REFUSED;
    }
    if (command == nullptr) {
        return tool_fail(TOOL_REFUSED, "unknown command '%s' (see vuk --help)", argv[0]);
    }
    // Past both tests there is exactly one word and it names a row, so the pointer can be
    // dereferenced. "vuk help help" comes through here too, as help has a row of its own.
    tool_print_command_help(*command, stdout);
    return TOOL_DONE;
}

// Whether the arguments ask for help before any "--".
bool asks_help(int argc, char** argv) {
    // The scan runs from left to right and the first of the three words decides. "put --help" asks
    // for help, while "export-html -- --help" does not, so a source whose name looks like an
    // option can still be given.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

}  // namespace

// The order of the steps matters: global options go first, so that the command's name is found
// even behind --no-wait, then the options that stand in place of a command, then the lookup, and
// last the command's own help. The result is meant as the exit status of the process.
int tool_main(int argc, char** argv) {
    // Registered before anything else, so that the lookup is in place by the time a handler has to
    // report a wrong use.
    tool_usages_set(table_usage);
    // `--no-wait` may stand anywhere before "--", the command's name too.
    std::vector<char*> words = tool_wait_option(argc - 1, argv + 1);
    argc = static_cast<int>(words.size());
    // The program's name goes back to the front, so that argv has its usual shape again: the
    // command at index 1 and its arguments from index 2. It is read from the old argv, so this
    // must come before argv is pointed elsewhere.
    words.insert(words.begin(), argv[0]);
    // From here on argv points into the storage of words. The vector must live until the handler
    // returns and must not grow after this line, since growing can move the storage and leave argv
    // dangling.
    argv = words.data();
    // Without a command the help is an answer to wrong use: it goes to standard error with a
    // refusing status, so a script that reads standard output does not take it for a result.
    if (argc < 2) {
        tool_print_help(stderr);
        return TOOL_REFUSED;
    }
    const char* name = argv[1];
    // These options count here only in the place of the command. They are tested before the lookup
    // because they have no row in the table and would be reported as unknown commands.
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        tool_print_help(stdout);
        return TOOL_DONE;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("vuk %s\n", VUK_VERSION);
        return TOOL_DONE;
    }
    // The table is searched once, and the row found serves the help, the call and the
    // out-of-memory message below.
    const ToolCommand* command = tool_command_find(name);
    if (command == nullptr) {
        return tool_fail(TOOL_REFUSED, "unknown command '%s' (see vuk --help)", name);
    }
    // Tested before the handler is called, so "vuk rm GAME --help" prints the help and deletes
    // nothing, and no handler has to know --help itself. The two words skipped are the program's
    // name and the command's.
    if (asks_help(argc - 2, argv + 2)) {
        tool_print_command_help(*command, stdout);
        return TOOL_DONE;
    }
    // Memory that runs out (a small address-space limit) ends the command
    // with one line. The image is written through a temporary file, so one
    // that was being changed stays as it was.
    try {
        // The handler sees its first argument at argv[0], not its own name. Its return value is
        // passed on unchanged, which is how replay or debug can end with a status beyond the
        // shared ones.
        return command->run(argc - 2, argv + 2);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Both handlers above are empty and lead here; a normal return never does. std::length_error
    // is caught as well because strings and vectors throw it when asked for more than their
    // largest possible size, before any memory is requested. Exceptions of other types leave
    // tool_main. The message is printed without building a std::string, which could fail for the
    // same reason.
    std::fprintf(stderr, "vuk: %s: out of memory\n", command->name);
    return TOOL_REFUSED;
}
