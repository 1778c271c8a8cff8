#include "shell/menu.h"

// 48 lines of at most 15 characters; 15 of them are empty.
const char* const credits_text[credits_lines] = {
    "VUK SHELL",       "",                "A small world",   "of programs",
    "for a pocket",    "screen of",       "128 x 64 dots.",  "",
    "Write a program", "in the editor,",  "begin it with",   "VUK: and it",
    "shows up here.",  "",                "Pick it with",    "the cursor keys",
    "and start it",    "with EXE.",       "",                "Five shades of",
    "grey, sprites,",  "keys and saved",  "scores: all in",  "a few lines.",
    "",                "Draw sprites",    "in VUKSPRED and", "paste them into",
    "a DATA section.", "",                "Made with care",  "by the VUK team",
    "for all fans of", "tiny machines.",  "",       "",
    
    "F1 hides these",  "lines again.",    "",                "ESC leaves the",
    "shell.",          "",                "",                "",
    "Have fun!",       "",                "",                "",
};
