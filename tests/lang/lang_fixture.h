// A run of the language front end inside the test process: a zone store in
// machine_ram holding the source zone "PROG" and "~VUKTMP~", the runner's
// working values pointing into it, and the machine stub answering keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/machine_stub.h"

constexpr const char* test_source_zone = "PROG";

// Formats an empty store in machine_ram with `area_bytes` of free room.
void test_store_format(uint32_t area_bytes);
// Creates a type-1 zone with this data; false when the store refused.
bool test_zone_create(const char* name, const std::string& data);
bool test_zone_exists(const char* name);
// Data of a type-1 zone; empty when it does not exist.
std::string test_zone_data(const char* name);

struct FrontEndRun {
    bool ended = false;          // the error report ended the program
    int status = -1;             // its exit status
    std::vector<uint8_t> image;  // token image (when not ended)
    std::string console;         // everything the report printed
    std::string error;           // the "ERROR ..." line of the console, without "\n"
    std::string diagnostic;      // the line for editors
};

// Puts `source` into a fresh store as the runner would (source zone, a
// temporary zone of the same size, working values), with `spare` bytes of
// free room left in the store.
void front_end_load(const std::string& source, uint32_t spare = 4096);
// Tokenizes (and indexes functions) what front_end_load set up; on an error
// the stub's keys answer the prompt.
FrontEndRun front_end_tokenize(MachineStub& stub);
// front_end_load + front_end_tokenize, declining the tag (F6).
FrontEndRun tokenize_source(const std::string& source);

std::string bytes_text(const std::vector<uint8_t>& bytes);
