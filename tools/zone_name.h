// Which names the tool accepts for a zone.
//
// The store holds names of 1 to 8 bytes, ended by a zero byte when shorter.
// The tool also refuses bytes below 33 (space and control characters) and
// above 126: a name is passed to the runner on a command line that is split
// at spaces, and the shell shows it in its menu, so such a zone could be
// made but never run or picked. A name that does not fit is refused, never
// cut short.
#pragma once

#include <string>

constexpr size_t zone_name_max_bytes = 8;

// The interpreter's temporary zone: every run deletes and remakes it, so
// the tool never makes, replaces or deletes a zone of that name (one made
// by hand would be listed by the shell and wiped by its own run).
constexpr const char* zone_name_temporary = "~VUKTMP~";

// Empty when the name is acceptable, else what is wrong with it (to follow
// "zone name 'NAME' "). A name to change (put, rm, run, import-examples)
// must not be the temporary zone's; one only read (get) may.
std::string zone_name_problem(const std::string& name, bool to_change = true);

// The name (or any store text) with every byte outside 33..126 written as
// \xNN, for messages and listings.
std::string zone_text_printable(const std::string& text);

// The zone a file is stored in by `vuk run`: its base name without the
// extension, in capitals, at most 8 characters (game.vuk: GAME).
std::string zone_name_for_file(const std::string& path);
