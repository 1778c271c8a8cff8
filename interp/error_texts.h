// The second texts (and the first texts of the index errors) of the
// interpreter's errors, shared by the statements that raise them and by the
// static check (interp/static_check.h), which reports the same texts
// without running the program.
#pragma once

inline constexpr const char* TEXT_BAD_OPERAND =
    "Error in counting operation. It may be an exta space or word.";
inline constexpr const char* TEXT_BAD_INTEGER = "Bad use of an integer.";
inline constexpr const char* TEXT_BAD_ARRAY = "Bad use of an array.";
inline constexpr const char* TEXT_BAD_STRING = "Bad use of a string.";
inline constexpr const char* TEXT_BAD_SPRITE = "Bad use of a sprite.";
inline constexpr const char* TEXT_BAD_COMMAND = "Bad use of command.";
inline constexpr const char* TEXT_BAD_SUBSCRIPT =
    "array subscript out of bounds or attempted access to an un-initialized array.";
inline constexpr const char* TEXT_BAD_CONDITION = "Bad condition";
inline constexpr const char* TEXT_LONG_STRING =
    "Sring length too long. Probably you have forgot about .";
inline constexpr const char* TEXT_BAD_TEXT = "Bad parameter! It should be int or string.";
inline constexpr const char* TEXT_BAD_DESTINATION =
    "Bad parameter! It should be int or array value.";
inline constexpr const char* TEXT_DIVISION_BY_ZERO = "Division by zero!";
inline constexpr const char* TEXT_TOO_DEEP = "Too many nested array subscripts!";
inline constexpr const char* TEXT_NO_FUNCTION = "FRUN is trying to execute non-existing function";
inline constexpr const char* TEXT_BAD_SLOT = "Bad index of a slot in a vuk save file.";
inline constexpr const char* TEXT_INTERPRETER_SYNTAX = "Interpreter syntax error!";
inline constexpr const char* TEXT_SYNTAX = "Syntax error!";
