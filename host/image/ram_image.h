// The RAM image file: exactly 1 MiB, file offset = linear address.
//
// The image holds the handheld's RAM as it is: the word at linear 0x4E0 is
// the directory paragraph P, the zone directory lies at (P + 0x1D2) * 16 and
// the zones where its slots say (platform/zone.h). Any such image is taken,
// whatever its P, slot addresses and limit, as long as the directory and the
// addresses of slots 1 to 17 and 19 lie inside the image and the last byte
// in use (slot 17) is not above the limit (slot 19), and neither the
// directory nor the word at 0x4E0 lies inside the zone area (from the
// lowest start of types 1 to 16 up to the limit), which changes move and
// zero. Slots 0 and 18 are not checked: the zone store never reads them.
//
// A fresh store (a missing file, `vuk init`) is laid out as:
//
//   0x00000 .. 0x0FFFF   low memory, all zero but the word P at 0x4E0
//   0x10000 .. 0x10064   zone directory (P = 0x0E2E)
//   0x10080              first zone of every type (none yet)
//   0x8FFFF              limit: 524,159 bytes of zone area, all zero
//
// which keeps clear of the system data area (0x400 - 0x4FF) and of the
// model byte at 0xC000C.
//
// Lock: from load (or ram_image_lock) until ram_image_unlock the program
// holds an exclusive advisory lock (flock) on the companion file
// "<image>.lock"; another program that loads the image waits for it. The
// lock descriptor is close-on-exec, so it never passes into a program
// started by exec.
//
// Write-back: the image goes to "<image>.tmp" in the same folder, is
// flushed to disk, renamed over the image, and the folder is flushed, so a
// crash or a kill at any moment leaves the old image or the new one.
#pragma once

#include <cstdint>
#include <string>

constexpr unsigned long ram_image_bytes = 1ul << 20;

// The layout of a fresh store.
constexpr uint16_t ram_image_fresh_paragraph = 0x0E2E;  // directory at 0x10000
constexpr uint32_t ram_image_fresh_directory = 0x10000;
constexpr uint32_t ram_image_fresh_area_start = 0x10080;
constexpr uint32_t ram_image_fresh_limit = 0x8FFFF;

// $VUK_RAM, else $XDG_DATA_HOME/vuk/ram.img, else ~/.local/share/vuk/ram.img.
// Empty variables count as unset, and so does a relative XDG_DATA_HOME. An
// empty result: no home folder could be found.
std::string ram_image_path();

// Locks the image (waiting for another program that holds it), reads it into
// machine_ram, or creates a fresh empty store when the file is missing (the
// file itself is written by the first save). The image's folder is created
// when needed. A file that is not a valid image is left as it was, and so is
// machine_ram: returns false with a one-line reason in *error (which names
// the file) and releases the lock. Loading again while the lock is held
// reuses it. Calls zone_store_reset() after a successful load.
bool ram_image_load(std::string* error);

// Takes the lock without reading the image (`vuk init`); true when held.
bool ram_image_lock(std::string* error);

// Writes machine_ram back atomically (temporary file, fsync, rename, fsync of
// the folder). Only after a successful load or a ram_image_format, and not
// again after ram_image_unlock until the next load: a refused image and an
// image another program may have changed since are never overwritten. Takes
// the lock first when it is not held. False (with a reason) on failure; the
// old image is then unchanged.
bool ram_image_save(std::string* error);
bool ram_image_save();

// Releases the lock (before exec, and at exit). Safe to call when not held.
void ram_image_unlock();

// Whether an image is a valid store: directory and every address it holds
// inside the image, last byte in use not above the limit, directory and
// its word outside the zone area. `image` holds
// ram_image_bytes bytes. A one-line reason in *error (may be null) when not.
bool ram_image_valid(const unsigned char* image, std::string* error);

// Fills machine_ram with an empty store (layout above) and calls
// zone_store_reset(); the store may then be saved.
void ram_image_format();
