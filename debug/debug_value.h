// What the debugger reads and shows of a stopped program: VUK expressions,
// conditions and variables written as in a program (%SCORE+.1, ^BALL.X>.100,
// @MAP(.3), $NAME), looked up by the names of the program's last tokenize.
//
// Reading never changes the program: an expression is parsed whole first
// (an unknown name, a bad form or a trailing byte refuses it), then
// evaluated over the interpreter's storage with the language's rules
// (16-bit values that wrap, strictly left to right, '/' truncating toward
// zero, '|' the remainder with the dividend's sign); a division by zero or
// a subscript outside its array refuses it too, with nothing stored. Only
// debug_value_set changes a variable, and only once all of it has been read.
#pragma once

#include <cstdint>
#include <string>

// Parses and evaluates an integer expression; false with *error.
bool debug_value_int(const std::string& text, int16_t* value, std::string* error);
// A condition list (a & b & ...) as #IIFF takes it, or an expression, which
// holds when it is not 0; false with *error.
bool debug_value_condition(const std::string& text, bool* holds, std::string* error);
// What `print` shows: an expression's value (a condition: 1 or 0), or a whole variable ($S, @A,
// ^S), or a save slot ("slot N", "slots"); false with *error.
bool debug_value_show(const std::string& text, std::string* shown, std::string* error);
// `set TARGET=VALUE`: %V, @A(expr), ^S.FIELD (X Y DX DY VX VY B) to an
// expression, $S to a "text" or another string; false with *error and
// nothing changed.
bool debug_value_set(const std::string& text, std::string* error);

// One variable of the program for a variables view: name, value text, and
// whether it has parts (an array, a sprite).
struct DebugVariable {
    std::string name;
    std::string value;
    int parts = 0;  // the elements of an array, the fields of a sprite
};
// The program's variables of one kind, by name: 0 integers, 1 strings,
// 2 arrays, 3 sprites, 4 save slots.
constexpr int debug_variable_kinds = 5;
void debug_variables(int kind, void (*take)(const DebugVariable& variable, void* context),
                     void* context);
// The parts of array or sprite `name` ("@A", "^S"); false when it has none.
bool debug_variable_parts(const std::string& name,
                          void (*take)(const DebugVariable& variable, void* context),
                          void* context);
