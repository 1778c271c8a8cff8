/*
 * Builds the zone directory of an empty store and decides whether a directory found in an image
 * can be used. The fresh side packs slot addresses into a directory built once, then serves any
 * byte range of a fresh image from it. The checking side unpacks the same slots from an ImageHead,
 * which the caller fills by following the directory word, and stops at the first rule broken.
 */
#include "host/image/private/image_layout.h"

#include <cstdio>
#include <cstring>

#include "host/image/ram_image.h"
#include "platform/machine.h"
#include "platform/zone.h"

namespace image_layout {

namespace {

void say(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// Stores the low 16 bits, low byte first, then the bits above them in the high nibble of the third
// byte: 0x12345 becomes 45 23 10, and slot_address gets it back as 0x10 * 4096 + 0x2345.
void set_slot(uint8_t* directory, int slot, uint32_t address) {
    // Slots from 17 on sit one byte later: slot 16 starts at byte 80, slot 17 at 86.
    uint32_t at = static_cast<uint32_t>(slot <= 16 ? 5 * slot : 5 * slot + 1);
    directory[at] = static_cast<uint8_t>(address & 0xFF);
    directory[at + 1] = static_cast<uint8_t>((address >> 8) & 0xFF);
    directory[at + 2] = static_cast<uint8_t>((address >> 16) << 4);
}

}  // namespace

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", static_cast<unsigned>(value));
    return text;
}

uint32_t slot_address(const ImageHead& head, int slot) {
    uint32_t at = static_cast<uint32_t>(slot <= 16 ? 5 * slot : 5 * slot + 1);
    uint32_t w = static_cast<uint32_t>(head.slots[at] | (head.slots[at + 1] << 8));
    // A foreign third byte may use its low nibble too, so the sum can reach 0x10EFFF; head_valid
    // checks the range.
    return head.slots[at + 2] * 4096u + w;
}

const uint8_t* fresh_directory() {
    static uint8_t directory[directory_bytes] = {};
    static bool made = false;
    if (!made) {
        for (int type = 1; type <= 16; ++type)
            set_slot(directory, type, ram_image_fresh_area_start);
        // One below the common start, which marks the area as empty.
        set_slot(directory, slot_last_in_use, ram_image_fresh_area_start - 1);
        set_slot(directory, slot_copy, ram_image_fresh_area_start);
        set_slot(directory, slot_limit, ram_image_fresh_limit);
        made = true;
    }
    return directory;
}

void fresh_bytes(uint32_t offset, uint8_t* out, size_t count) {
    std::memset(out, 0, count);
    auto overlay = [&](uint32_t at, const uint8_t* bytes, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i) {
            // Copies only what falls in the window, so a directory that straddles two chunks comes
            // out right from two calls.
            if (at + i >= offset && at + i < offset + count) out[at + i - offset] = bytes[i];
        }
    };
    const uint8_t word[2] = {ram_image_fresh_paragraph & 0xFF, ram_image_fresh_paragraph >> 8};
    overlay(ram_directory_word, word, 2);
    overlay(ram_image_fresh_directory, fresh_directory(), directory_bytes);
}

bool head_valid(const ImageHead& head, std::string* error) {
    uint32_t directory = head.directory;
    // Must come first: callers leave the slots zero when the directory does not fit.
    if (directory + directory_bytes > ram_image_bytes) {
        say(error,
            "not a RAM image: the zone directory at " + hex(directory) + " lies outside the image");
        return false;
    }
    for (int slot = 1; slot <= slot_limit; ++slot) {
        if (slot == slot_copy) continue;
        uint32_t address = slot_address(head, slot);
        if (address >= ram_image_bytes) {
            say(error, "not a RAM image: directory slot " + std::to_string(slot) + " holds " +
                           hex(address) + ", outside the image");
            return false;
        }
    }
    uint32_t last = slot_address(head, slot_last_in_use);
    uint32_t limit = slot_address(head, slot_limit);
    if (last > limit) {
        say(error, "not a RAM image: the last byte in use " + hex(last) + " is above the limit " +
                       hex(limit));
        return false;
    }
    // The zone area, from the first type's start up to the limit, is what a
    // change moves and zeroes: a directory (or the word that places it)
    // there would be overwritten by the first change.
    uint32_t area = limit;
    // The types need not be in address order, so the lowest start counts.
    for (int slot = 1; slot <= 16; ++slot) {
        uint32_t start = slot_address(head, slot);
        if (start < area) area = start;
    }
    // The limit itself belongs to the area. With area 0x1000, 101 bytes at 0xF9B end just below it
    // and pass; at 0xF9C they overlap.
    auto overlaps = [&](uint32_t at, uint32_t bytes) { return at <= limit && at + bytes > area; };
    std::string inside;
    if (overlaps(directory, directory_bytes)) {
        inside = "the zone directory at " + hex(directory);
    } else if (overlaps(ram_directory_word, 2)) {
        inside = "the directory word at " + hex(ram_directory_word);
    }
    if (!inside.empty()) {
        say(error, "not a RAM image: " + inside + " lies inside the zone area " + hex(area) +
                       " - " + hex(limit));
        return false;
    }
    return true;
}

uint32_t directory_of(uint16_t paragraph) {
    return (paragraph + zone_directory_paragraph_offset) * 16u;
}

}  // namespace image_layout

using namespace image_layout;

// `image` must hold ram_image_bytes bytes.
bool ram_image_valid(const unsigned char* image, std::string* error) {
    ImageHead head;
    uint16_t paragraph =
        static_cast<uint16_t>(image[ram_directory_word] | (image[ram_directory_word + 1] << 8));
    head.directory = directory_of(paragraph);
    if (head.directory + directory_bytes <= ram_image_bytes) {
        std::memcpy(head.slots, image + head.directory, directory_bytes);
    }
    return head_valid(head, error);
}
