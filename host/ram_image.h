// The RAM image file: exactly 1 MiB, file offset = linear address.
#pragma once

#include <string>

constexpr unsigned long ram_image_bytes = 1ul << 20;

// $VUK_RAM, else $XDG_DATA_HOME/vuk/ram.img, else ~/.local/share/vuk/ram.img.
std::string ram_image_path();

// Locks the image (waiting for another program that holds it), reads it into
// machine_ram, or creates a fresh empty store when the file is missing.
// A file that is not a valid image is left as it was: returns false with a
// one-line reason in *error.
bool ram_image_load(std::string* error);

// Writes machine_ram back atomically (temporary file, fsync, rename).
bool ram_image_save();

// Releases the lock (before exec, and at exit).
void ram_image_unlock();

// Whether the image loaded is a valid store: directory and every address it
// holds inside the image, last byte in use not above the limit.
bool ram_image_valid(const unsigned char* image, std::string* error);

// Fills machine_ram with an empty store.
void ram_image_format();
