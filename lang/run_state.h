// The working values of one run of vukrun, set by the runner and read by the
// tokenizer, the error report and the interpreter.
#pragma once

#include <cstdint>

extern char source_name[9];     // source zone name, at most 8 characters
extern uint8_t* source_text;    // first data byte of the source zone ("V")
extern uint16_t source_length;  // data length of the source zone
extern uint8_t* token_image;    // first data byte of "~VUKTMP~"
extern uint16_t token_length;   // bytes of token image written by tokenize
extern uint8_t* save_area;      // first data byte of the save zone

constexpr const char* temporary_zone_name = "~VUKTMP~";

// Deletes "~VUKTMP~" when the store holds it (every end of a run does).
void temporary_zone_delete();
