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
// "<image>.lock", and then one on the image file itself; another program
// that loads the image waits for it and says at once on standard error what
// it waits for (image_users.h). A lock taken on a lock file that is no
// longer at its name (removed meanwhile) is taken again on the file there;
// the image file's lock keeps a newcomer out even so while the holder
// lives (a write-back locks its new file before the rename). The lock
// descriptors are close-on-exec, so they never pass into a program started
// by exec. A program that waits for keys with its zone store matching
// the image gives the lock back meanwhile (ram_image_release) and takes it again
// before it next reads or changes the store (ram_image_take), taking in
// whatever others wrote meanwhile: whether they did is told by the file's
// bytes, compared with a copy of those last read or written, since a
// foreign tool writing in place may leave inode, size and modification
// time as they were.
//
// Readers (ram_image_read) take no lock at all: the image file is only ever
// replaced whole by a rename, never written in place, so the file a reader
// opens is a complete image, the last one written.
//
// Write-back: nothing is written when machine RAM holds the bytes last
// read from or written to the image file (the copy, not the file: a file a
// foreign tool wrote in place meanwhile stays). Otherwise the image goes to "<image>.tmp" in the
// same folder, is flushed to disk and renamed over the image, so a crash or a kill at any moment
// leaves the old image or the new one.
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

// Why the last load, lock or take failed.
enum RamImageFailure : int8_t {
    RAM_IMAGE_NOT_VALID = 0,  // the file is not a valid image (or cannot be read)
    RAM_IMAGE_BUSY = 1,       // another program holds it and waiting was declined
    RAM_IMAGE_NO_LOCK = 2,    // the lock file cannot be made or locked (a read-only folder)
};
RamImageFailure ram_image_failure();

// Whether a load or lock that finds the image held by another program waits
// for it (the default) or gives up at once with RAM_IMAGE_BUSY. A holder
// that is a `vuk` command (a matter of milliseconds) is waited for a moment
// either way before anything is said.
void ram_image_set_wait(bool wait);

// Where the line that says what a load, lock or take waits for goes (it
// does not start with "vuk: "): standard error at once, as "vuk: LINE", by
// default or for null.
void ram_image_set_notice(void (*notice)(const std::string& line));

// While a load, lock or take waits for another program, `keep_waiting` is
// asked every 10 ms whether to go on (a program pumps its front end there
// and looks for a signal or the break key); when it says no, the call gives
// up with RAM_IMAGE_BUSY. Without it (null, the default) the wait goes on
// until the lock is free.
void ram_image_set_wait_check(bool (*keep_waiting)());

// Locks the image (waiting for another program that holds it), reads it into
// machine_ram, or creates a fresh empty store when the file is missing (the
// file itself is written by the first save). The directory word and the
// directory are checked before anything is made or locked, so a file that is
// not a valid image gets no lock file and no folder; it is left as it was,
// and so is machine_ram: returns false with a one-line reason in *error
// (which names the file). The image is read straight into machine_ram once
// its directory is checked. Loading again while the lock is held reuses it.
// Calls zone_store_reset() after a successful load.
bool ram_image_load(std::string* error);

// Reads the image into machine_ram without any lock (`vuk ls`, `vuk get`):
// the last complete image written, or a fresh store when the file is
// missing. Nothing is made or written, and what was read may not be saved.
// False with a reason (machine_ram untouched) for a file that is not valid.
bool ram_image_read(std::string* error);

// The other programs that have the image open (not `vuk` commands), as
// "vukmenu (pid 12)" joined by ", "; empty when none.
std::string ram_image_users();

// Takes the lock without reading the image (`vuk init`); true when held.
bool ram_image_lock(std::string* error);

// Gives the lock back while the program goes on with machine_ram matching
// the image: writes the image back first when the store in machine_ram
// differs from what was last read or written.
// False (lock kept, reason in *error) when that write fails. Until
// ram_image_take, the program must not change the zone store; the bytes
// outside it that it changes meanwhile (contrast, key buffer) are kept.
bool ram_image_release(std::string* error);

// Takes the lock again after ram_image_release, waiting for a holder. When
// another program replaced the image meanwhile, machine_ram takes the new
// image, keeping every byte this program changed since it last read or
// wrote the file, and zone_store_reset() is called. A replaced image that
// is not valid is not taken: false with a reason, machine_ram untouched, the
// lock given back and the image still shared, and nothing is written back
// until a later take finds a valid image (or no file) there again. True at
// once when the lock is held.
bool ram_image_take(std::string* error);

// Writes machine_ram back atomically (temporary file, fsync, rename), or
// nothing when it holds the bytes last read or written (and the file is
// still there). Only after a
// successful load or a ram_image_format, and not again after
// ram_image_unlock until the next load: a refused image and an image another
// program may have changed since are never overwritten. Takes the lock first
// when it is not held (after ram_image_release: as ram_image_take does).
// False (with a reason) on failure; the old image is then unchanged.
bool ram_image_save(std::string* error);
bool ram_image_save();

// Whether the lock is held with a store that may be written back (loaded,
// or taken back after ram_image_release).
bool ram_image_holding();

// Releases the lock for good (before exec, and at exit) and forgets the
// image. Safe to call when not held.
void ram_image_unlock();

// Whether an image is a valid store: directory and every address it holds
// inside the image, last byte in use not above the limit, directory and
// its word outside the zone area. `image` holds
// ram_image_bytes bytes. A one-line reason in *error (may be null) when not.
bool ram_image_valid(const unsigned char* image, std::string* error);

// Fills machine_ram with an empty store (layout above) and calls
// zone_store_reset(); the store may then be saved.
void ram_image_format();
