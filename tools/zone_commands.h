// The subcommands of `vuk` that work on the zones of the RAM image. Each
// takes the arguments after its name and returns the exit status. They go
// through the zone store (platform/zone.h) for every read and change, and
// write the image back only when they changed it.
#pragma once

#include <string>

#include "host/source/source_file.h"

// Largest data of a type-1 zone: a whole zone is at most 65,535 bytes.
constexpr unsigned zone_data_max_bytes = source_zone_data_max;

// Makes type-1 zone `name` hold `data` (at most zone_data_max_bytes) and
// writes the image back; nothing is written when it does not fit. Returns
// the exit status after a message on failure.
int tool_store_zone(const std::string& name, const std::string& data);
// The same with the image already open (read, change, write under one lock).
int tool_store_zone_held(const std::string& name, const std::string& data);
// True when the tool accepts the zone name (to change it, or only to read
// it); else false after a message.
bool tool_name_ok(const std::string& name, bool to_change = true);
// With the image open and no zone `prefix` + `name`: " (did you mean GAME?)"
// when the name vuk run would make of it (capitals, no extension) names a
// zone `prefix` + GAME, else "".
std::string tool_zone_suggestion(const std::string& name, const char* prefix = "");
// With the image open: the type-1 zone `name` stands for. The zone of that
// very name when there is one; else the one zone whose name matches it but
// for case, said in one line on standard error ("vuk: taking zone COIN for
// coin"); else "" (none, or several).
std::string tool_zone_match(const std::string& name);
// With the image open and no zone found for `name`: closes the image and
// says "no zone NAME" with what matches it ("(did you mean GAME?)", or the
// zones that match it but for case). TOOL_REFUSED.
int tool_no_zone(const std::string& name);
// Whether `path` names an existing regular file (or is "-"), which commands
// that take a file or a zone read as the file.
bool tool_is_file(const std::string& path);

int tool_init(int argc, char** argv);  // init [--force]
int tool_ls(int argc, char** argv);    // ls
int tool_put(int argc, char** argv);   // put NAME FILE|- [--raw]
int tool_get(int argc, char** argv);   // get NAME [FILE|-] [--raw]
int tool_rm(int argc, char** argv);    // rm NAME
