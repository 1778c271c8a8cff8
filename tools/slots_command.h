// `vuk slots NAME [--set K VALUE]`: the save slots of a program as numbers.
#pragma once

#include <string>

// The save zone of program NAME: "~" and the first 7 characters.
std::string slots_zone_name(const std::string& program);

int tool_slots(int argc, char** argv);  // slots NAME [--set K VALUE]
