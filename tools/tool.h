// What every subcommand of the `vuk` tool shares: exit statuses, messages,
// option parsing, and opening and writing back the RAM image.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

constexpr int TOOL_DONE = 0;
constexpr int TOOL_REFUSED = 1;    // wrong use, bad input, unknown zone, no room
constexpr int TOOL_BAD_IMAGE = 2;  // the RAM image is not a valid store
// 3 and 4 are vukrun's (the time limit, an error report with --strict), which
// `vuk run` passes on.
constexpr int TOOL_NO_LOCK = 5;  // the image cannot be locked for a change (read-only folder)
constexpr int TOOL_BUSY = 6;     // a program holds the image and --no-wait was given

// Prints "vuk: MESSAGE" as one line on standard error; returns `status`.
int tool_fail(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The vukrun next to the running vuk (both are installed together), else
// "vukrun".
std::string tool_vukrun_path();

// A wrong use of command NAME: "vuk: usage: vuk NAME USAGE" on standard
// error, USAGE as the dispatcher that runs the commands gives it
// (tool_usages_set); the name alone when it gives none.
void tool_command_usage_error(const char* name);
// The dispatcher's usages: the arguments of command NAME as they follow
// "vuk NAME" (the tool's table, tools/commands.cpp; the browser's own
// list), or null.
void tool_usages_set(const char* (*usage_of)(const char* name));

// A command's arguments: the words, and the options given.
struct ToolArgs {
    std::vector<std::string> words;
    std::set<std::string> options;
};

// Splits arguments into words and options. Only the options listed are
// accepted; "--" ends the options and "-" is a word. False (after a message)
// for any other argument that starts with '-'.
bool tool_args_parse(int argc, char** argv, std::initializer_list<const char*> accepted,
                     ToolArgs* args);

// Loads the RAM image to change it (waiting for the lock unless --no-wait
// was given). False after printing the reason; the image was not touched
// and the command ends with tool_image_status(). Ctrl+C, SIGTERM or SIGHUP
// while it waits gives the wait up with one line, and the command ends as
// on that signal.
bool tool_image_open();

// Takes the lock without reading the image (`vuk init`), as tool_image_open
// waits for it.
bool tool_image_lock();

// The exit status for the last failed tool_image_open: TOOL_BAD_IMAGE,
// TOOL_BUSY or TOOL_NO_LOCK.
int tool_image_status();

// Reads the RAM image to look at it, without any lock: the last image
// written. Says in one line on standard error which programs have it open
// (unless `say_who` is false). False after printing the reason (the command
// ends with TOOL_BAD_IMAGE).
bool tool_image_read(bool say_who = true);

// Writes the image back and releases the lock: TOOL_DONE, or TOOL_REFUSED
// after a message (the old image then stays as it was).
int tool_image_save();

// Releases the lock without writing anything.
void tool_image_close();

// Reads a whole file, or standard input for "-", but at most `limit` bytes;
// *over tells that there was more. False after a message.
bool tool_read_input(const std::string& path, size_t limit, std::string* data, bool* over);

// How messages name a file argument ("standard input" for "-").
std::string tool_file_label(const std::string& path);

// Writes data to a file (replaced whole, or left as it was: see
// tools/output_file.h), or standard output for "-". False after a message.
bool tool_write_output(const std::string& path, const std::string& data);

// A file-size limit (ulimit -f) makes a write fail with EFBIG, which every
// write of the tool reports, instead of killing it with SIGXFSZ halfway
// through a file.
void tool_ignore_file_size_signal();

// The command's status, after standard output is flushed: a command that
// printed and succeeded but whose output could not be written (a full disk)
// fails with one line and TOOL_REFUSED, as `vuk get` does.
int tool_finish(int status);
