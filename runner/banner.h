// The start-up screen of the interpreter: four notice lines in black and the
// "tokenizing" line in dark grey, drawn with the small font and shown at once.
#pragma once

// Clears the display planes, draws the banner and shows it.
void banner_draw();
