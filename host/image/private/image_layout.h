// The layout checks and the fresh store of the RAM image: what a file must
// hold to be read as an image, and the directory of an empty store. Shared
// by the files of host/image only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace image_layout {

constexpr uint32_t directory_bytes = 101;  // slot 19 ends at byte 100
constexpr int slot_last_in_use = 17;
constexpr int slot_copy = 18;
constexpr int slot_limit = 19;

// The directory word's place and the directory's bytes of an image.
struct ImageHead {
    uint32_t directory = 0;
    uint8_t slots[directory_bytes] = {};
};

// "0x0BE01".
std::string hex(uint32_t value);
// Directory slot `slot` of a directory's bytes.
uint32_t slot_address(const ImageHead& head, int slot);
// The directory of a fresh store.
const uint8_t* fresh_directory();
// Bytes [offset, offset + count) of a fresh store.
void fresh_bytes(uint32_t offset, uint8_t* out, size_t count);
// Whether the directory and what it holds make a valid image; else false
// with the reason in *error (when not null).
bool head_valid(const ImageHead& head, std::string* error);
// The linear address of the directory that paragraph word names.
uint32_t directory_of(uint16_t paragraph);

}  // namespace image_layout
