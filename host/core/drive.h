// Program start: the handheld's drive letters on host folders.
//
// A command word such as "L:\VUKRUN.EXE" names a drive and a file. Drive X
// is the folder $VUK_DRIVE_X; without it, drive L is the folder of the
// running executable and every other drive holds nothing. The file is
// looked up in that folder alone, first by its exact name, then in lower case
// without a trailing ".EXE" ("VUKRUN.EXE" finds "vukrun"). A name that holds
// '/', '\' or ".." is not found, and neither is anything but an executable
// regular file.
#pragma once

#include <string>

// The folder behind a drive letter (either case), "" when the drive holds
// nothing.
std::string drive_folder(char letter);

// The folder that holds the running executable, "" when unknown.
std::string drive_program_folder();

// The second name a file is looked up by: in lower case, without a
// trailing ".EXE" ("VUKRUN.EXE" -> "vukrun").
std::string drive_file_name(const std::string& name);

// The executable file a command word names ("X:\NAME" or "X:NAME"), "" when
// there is none.
std::string drive_resolve(const char* word);

// Starts the program a command names in place of this process: argv[0] is
// resolved as above and replaced by the file's path, the other words are
// passed as given, `envp` is its environment; no shell is involved. Returns
// only when the start failed: -1 not found (nothing was done), -2 the exec
// itself failed, -3 `before_exec` said no. `before_exec` runs just before
// the exec, once the file is found.
int drive_exec(const char* const* argv, char* const* envp, bool (*before_exec)());
