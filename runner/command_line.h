// Splitting a command into words and starting the program it names in place
// of the running one.
//
// Working buffer (129 bytes) and word table (64 entries) after splitting
// "A  B   C":
//
//   buffer:  'A' 0 'B' 0 'C' 0 ...
//   words:   &buffer[0]  &buffer[2]  &buffer[4]  nullptr  ...
//
// Words are separated by runs of spaces (only ' '); leading and trailing
// spaces belong to no word. The table always ends with a null entry, so it
// holds at most 63 words: a command of more words keeps its first 63.
#pragma once

constexpr int command_line_max_chars = 128;
constexpr int command_line_word_slots = 64;
constexpr int command_line_max_words = command_line_word_slots - 1;

struct CommandLine {
    char buffer[command_line_max_chars + 1] = {};
    const char* words[command_line_word_slots] = {};
    int word_count = 0;
};

// Splits `text` into `line`. 0 done; -1 when `text` is null or longer than
// 128 characters (then `line` holds no words).
int command_line_split(const char* text, CommandLine& line);

// Starts the program named by the first word of `text` with all the words as
// its arguments. Returns only when nothing was started: `text` longer than
// 128 characters, no word in it, or the start failed.
void exec_command_line(const char* text);
