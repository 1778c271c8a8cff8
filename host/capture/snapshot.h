// Screenshots and the names of the files the window saves on a key:
// vuk-YYYYMMDD-HHMMSS.png (or .gif), local time, with -2, -3, ... before the
// extension when that name is taken, in the shots folder: $VUK_SHOTS, else
// the folder vuk in the user's pictures folder (XDG_PICTURES_DIR, from the
// environment or user-dirs.dirs, else ~/Pictures), made when missing.
//
// A screenshot is an 8-bit RGB PNG of the picture at a whole scale, each
// pixel a scale x scale square of its level's colour (no smoothing).
#pragma once

#include <ctime>
#include <string>

#include "host/screen/screen_image.h"

// The shots folder (absolute), not yet made.
std::string snapshot_folder();
// Creates a new empty file (never one that exists) named for `when`, with
// this extension ("png", "gif"), in the shots folder; its path as shown to
// the user (absolute), or "" with the reason.
std::string snapshot_new_file(const char* extension, time_t when, std::string* error);
// Writes the picture at `scale` (1..32) as a PNG into the file
// snapshot_new_file made; a file that could not be written in full is
// removed, and the reason is one line (the path and why).
bool snapshot_write_png(const std::string& path, const ScreenImage& image, int scale,
                        std::string* error);
