// The commands of the language, one row each: the one place a command is
// written down. The enum Command and the keyword table (lang/token_image.h),
// the command descriptions (lang/commands.h, for the static check and the
// listings) and the interpreter's table of executors (interp/exec.cpp) are
// all expanded from these rows.
//
//   VUK_COMMAND(KEYWORD, executor, flow, summary, description, parameters...)
//
// KEYWORD     the four letters after '#'; the command is CMD_KEYWORD
// executor    the interpreter's handler, void (uint16_t& pos, uint8_t command)
// flow        what follows the arguments (CommandFlow, lang/commands.h)
// summary     a few words, as the manual's command summary says them
// description one or two sentences
// parameters  {kind, name} each, in the order they are read (ParamKind)
//
// A row's place is its command number in the token image: a new command
// goes last. This file has no include guard: it is included once for each
// expansion, with VUK_COMMAND defined, and undefines it at its end.
#ifndef VUK_COMMAND
#error "define VUK_COMMAND(KEYWORD, executor, flow, summary, description, ...) first"
#endif

VUK_COMMAND(FNCT, cmd_bad, FLOW_NEVER, "begins a function",
            "The lines from here to the FEND that closes the function are the function "
            "name; the program starts at MAIN. The run must never reach a FNCT line, so "
            "every function ends with FEND, FGOB or HALT.",
            {PARAM_FUNCTION, "name"})
VUK_COMMAND(FEND, cmd_fend, FLOW_JUMP, "returns; in MAIN ends the program",
            "Returns from the current function to the line after its FRUN; in MAIN, ends "
            "the program.")
VUK_COMMAND(FRUN, cmd_frun, FLOW_JUMP, "calls a function",
            "Calls the function name: the run goes on at its first line, and its FEND comes "
            "back to the line after the FRUN. Each function has one return point, so a "
            "function must not call itself.",
            {PARAM_FUNCTION, "name"})
VUK_COMMAND(HALT, cmd_halt, FLOW_JUMP, "ends the program",
            "Ends the program at once, from any function.")
VUK_COMMAND(FGOB, cmd_fgob, FLOW_JUMP, "starts the current function again",
            "Starts the current function again from its first line (a loop); a later FEND "
            "still returns to its caller.")
VUK_COMMAND(PAUS, cmd_paus, FLOW_ON, "waits for EXE",
            "Waits until EXE (1,2) is held, or until the break key stops the program.")
VUK_COMMAND(TEXT, cmd_text, FLOW_ON, "writes a text",
            "Writes text (a string literal, a string variable, or a number in decimal) in the "
            "small font with its top-left corner at (x, y); mode is 0 white, 1 grey, 2 dark "
            "grey, 3 black or 4 white. Only the pixels of the characters are drawn.",
            {PARAM_EXPR, "x"}, {PARAM_EXPR, "y"}, {PARAM_TEXT, "text"}, {PARAM_EXPR, "mode"})
VUK_COMMAND(LINE, cmd_line, FLOW_ON, "draws a line",
            "Draws a line from (x1, y1) to (x2, y2) in ink. Both ends must be on the screen, "
            "or nothing is drawn.",
            {PARAM_EXPR, "x1"}, {PARAM_EXPR, "y1"}, {PARAM_EXPR, "x2"}, {PARAM_EXPR, "y2"},
            {PARAM_EXPR, "ink"})
VUK_COMMAND(RECT, cmd_rect, FLOW_ON, "framed rectangle (5: no colour)",
            "Draws a rectangle with a one-pixel border in the ink border and its inside in "
            "the ink fill, the corners in any order; 5 leaves the border or the inside "
            "alone. All four coordinates must be on the screen, or nothing is drawn.",
            {PARAM_EXPR, "x1"}, {PARAM_EXPR, "y1"}, {PARAM_EXPR, "x2"}, {PARAM_EXPR, "y2"},
            {PARAM_EXPR, "border"}, {PARAM_EXPR, "fill"})
VUK_COMMAND(PIXL, cmd_pixl, FLOW_ON, "sets a pixel",
            "Sets the pixel at (x, y) of the hidden picture to ink; off the screen it does "
            "nothing.",
            {PARAM_EXPR, "x"}, {PARAM_EXPR, "y"}, {PARAM_EXPR, "ink"})
VUK_COMMAND(PIXT, cmd_pixt, FLOW_ON, "reads a pixel",
            "Puts the pixel at (x, y) of the hidden picture into dest as an ink: 0 white "
            "(light grey too), 1 grey, 2 dark grey, 3 black; off the screen 0.",
            {PARAM_EXPR, "x"}, {PARAM_EXPR, "y"}, {PARAM_DEST, "dest"})
VUK_COMMAND(CLRS, cmd_clrs, FLOW_ON, "clears the picture to white",
            "Makes the whole hidden picture white; DRAW shows it.")
VUK_COMMAND(WKEY, cmd_wkey, FLOW_ON, "waits for a key, gives its code",
            "Waits until a key is held and puts its code into dest; it does not wait for the "
            "key to be let go.",
            {PARAM_DEST_READ, "dest"})
VUK_COMMAND(GKEY, cmd_gkey, FLOW_ON, "tests one key",
            "Puts 1 into dest while the key number is held, else 0, without waiting. The "
            "number is the key's code, but 91 to 94 test the keys whose codes are 94, 91, 92 "
            "and 93.",
            {PARAM_EXPR, "number"}, {PARAM_DEST, "dest"})
VUK_COMMAND(IIFF, cmd_iiff, FLOW_JUMP, "runs the next line only if they hold",
            "Runs the next line only when every condition holds: two expressions compared by "
            "= ! < or >, joined by &. They are checked from the left, and the checking stops "
            "at the first that fails.",
            {PARAM_CONDITIONS, "conditions"})
VUK_COMMAND(RNDM, cmd_rndm, FLOW_ON, "random number",
            "Puts a random number from low to high into dest. The numbers start from the "
            "time of day when the run begins.",
            {PARAM_EXPR, "low"}, {PARAM_EXPR, "high"}, {PARAM_DEST, "dest"})
VUK_COMMAND(WAIT, cmd_wait, FLOW_ON, "waits",
            "Counts a busy loop of 10 n + 1 turns, about n times a short fixed time (on the "
            "desktop .2000 waits about a second); a negative n returns at once.",
            {PARAM_EXPR, "n"})
VUK_COMMAND(DRAW, cmd_draw, FLOW_ON, "shows the picture",
            "Copies the hidden picture to the screen, so that a program draws a whole frame "
            "and then shows it at once.")
VUK_COMMAND(FRCT, cmd_frct, FLOW_ON, "filled rectangle",
            "Fills the rectangle from (x1, y1) to (x2, y2) with ink; the two x may come in "
            "either order, but y1 must be the upper edge. All four coordinates must be on the "
            "screen, or nothing is drawn.",
            {PARAM_EXPR, "x1"}, {PARAM_EXPR, "y1"}, {PARAM_EXPR, "x2"}, {PARAM_EXPR, "y2"},
            {PARAM_EXPR, "ink"})
VUK_COMMAND(ARRY, cmd_arry, FLOW_DEPENDS, "creates an array",
            "Creates the array A of length elements, numbered 0 to length - 1, each 0. An "
            "array is created once in a run, from the memory FMEM tells.",
            {PARAM_NEW_ARRAY, "@A"}, {PARAM_EXPR, "length"})
VUK_COMMAND(FMEM, cmd_fmem, FLOW_ON, "free memory for arrays, in bytes",
            "Puts into the integer variable V the number of bytes still free for arrays (a "
            "multiple of 16); each element takes 2 bytes.",
            {PARAM_INT_VAR, "%V"})
VUK_COMMAND(STOP, cmd_stop, FLOW_ON, "keeps a copy of the picture",
            "Keeps a copy of the whole hidden picture. There is one copy, white until the "
            "first STOP.")
VUK_COMMAND(RCLP, cmd_rclp, FLOW_ON, "puts the copy back",
            "Puts the copy that STOP kept back in place of the hidden picture.")
VUK_COMMAND(SHFT, cmd_shft, FLOW_ON, "scrolls the picture",
            "Moves the whole picture dx pixels right (left when negative) and dy down (up "
            "when negative). An ink of 0 or more fills what comes in; with a negative ink the "
            "picture wraps around.",
            {PARAM_EXPR, "dx"}, {PARAM_EXPR, "dy"}, {PARAM_EXPR, "ink"})
// DATA sections: read by the tokenizer, never run.
VUK_COMMAND(DATA, cmd_bad, FLOW_NEVER, "begins a DATA section",
            "Begins a block of bitmaps, read once before the program starts and ended by "
            "DEND; it holds BITM bitmaps and blank lines only.")
VUK_COMMAND(DEND, cmd_bad, FLOW_NEVER, "ends a DATA section",
            "Ends the DATA section that DATA began.")
VUK_COMMAND(BITM, cmd_bad, FLOW_NEVER, "a bitmap, inside a DATA section",
            "Defines the bitmap B from the three lines that follow, its grey, dark and "
            "transparency planes in hexadecimal; size is the character 8 for 8 x 8 or 6 for "
            "16 x 16.",
            {PARAM_BITMAP, "[B"}, {PARAM_SIZE, "size"})
VUK_COMMAND(DBMP, cmd_dbmp, FLOW_ON, "draws a bitmap",
            "Draws the bitmap B with its top-left pixel at (x, y), clipped at the screen's "
            "edges. One that starts 16 or more pixels left of or above the screen, or at x 144 "
            "or y 80 or more, is not drawn.",
            {PARAM_BITMAP, "[B"}, {PARAM_EXPR, "x"}, {PARAM_EXPR, "y"})
VUK_COMMAND(DISP, cmd_disp, FLOW_ON_PAST_BYTE, "draws a sprite and moves it",
            "Draws the bitmap of the sprite S at its X and Y, then moves it by its speed VX, "
            "VY in hundredths of a pixel.",
            {PARAM_SPRITE, "^S"})
VUK_COMMAND(SPRT, cmd_sprt, FLOW_ON, "gives a sprite a bitmap",
            "Gives the sprite S the bitmap B, as ^S.BMP=[B does.", {PARAM_SPRITE, "^S"},
            {PARAM_BITMAP, "[B"})
VUK_COMMAND(CLSN, cmd_clsn, FLOW_ON, "tests two sprites for collision",
            "Puts 1 into dest when the sprites A and B are less than 8 pixels apart in both x "
            "and y, else 0; only their positions count, not their bitmaps.",
            {PARAM_SPRITE, "^A"}, {PARAM_SPRITE, "^B"}, {PARAM_DEST, "dest"})
VUK_COMMAND(WRTE, cmd_wrte, FLOW_ON, "writes a save slot",
            "Stores value in the save slot (0 to 32) of the program's save zone, where the "
            "next run finds it.",
            {PARAM_SLOT, "slot"}, {PARAM_EXPR, "value"})
VUK_COMMAND(READ, cmd_read, FLOW_ON, "reads a save slot",
            "Puts the value of the save slot (0 to 32) into dest; a slot never written "
            "reads 0.",
            {PARAM_SLOT, "slot"}, {PARAM_DEST, "dest"})

#undef VUK_COMMAND
