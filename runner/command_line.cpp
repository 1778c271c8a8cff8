/*
 * Cuts a command into words inside a private copy, whose words point into its own buffer; a copied
 * CommandLine would still point into the first one.
 */
#include "runner/command_line.h"

#include <cstring>

#include "platform/machine.h"

int command_line_split(const char* text, CommandLine& line) {
    line = {};
    if (text == nullptr) return -1;
    // Never reads past the 129th character of an overlong text.
    int length = 0;
    while (length <= command_line_max_chars && text[length] != '\0') ++length;
    // A length of 128 still fits, as the buffer has a 129th byte for the terminator.
    if (length > command_line_max_chars) return -1;
    std::memcpy(line.buffer, text, length);
    line.buffer[length] = '\0';
    bool in_word = false;
    for (int i = 0; i < length; ++i) {
        if (line.buffer[i] == ' ') {
            line.buffer[i] = '\0';
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            // Later words are still cut but not recorded, which keeps the last slot for the null
            // entry.
            if (line.word_count < command_line_max_words) {
                line.words[line.word_count++] = &line.buffer[i];
            }
        }
    }
    line.words[line.word_count] = nullptr;
    return 0;
}

void exec_command_line(const char* text) {
    CommandLine line;
    if (command_line_split(text, line) != 0) return;
    if (line.word_count == 0) return;
    machine_exec(line.words);
}
