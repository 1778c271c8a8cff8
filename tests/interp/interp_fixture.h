// Running a VUK program inside the test process, as vukrun would: a zone
// store in machine_ram with the source zone "PROG", its save zone "~PROG"
// and "~VUKTMP~", the runner's working values, grey mode and the tick hook,
// then tokenize, index_functions and run_program under the machine stub.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/machine_stub.h"

struct InterpOptions {
    uint16_t seed = 0;                    // time of day in seconds
    bool ticks = false;                   // run machine_tick at every safe point
    uint32_t safe_point_limit = 2000000;  // the run is cut off past this
    std::string save_data;                // initial save zone data (99 bytes by default)
    // A statement budget of at most this many statements (without ticks), so
    // that the decoded form runs; 0: no budget, the byte loop alone.
    uint32_t budget = 0;
};

struct InterpResult {
    bool reported = false;  // ended through the error report
    bool cut_off = false;   // ran into safe_point_limit
    std::string console;
    std::string source_line;  // line shown by the report
    std::string error;        // "ERROR n: first second"
    bool temporary_zone_left = false;
    std::string save_data;            // the save zone's data after the run
    uint32_t statements_in_bulk = 0;  // statement safe points passed on a budget
};

// Runs "VUK:\n" + body (lines ended by '\n'). The stub answers the report's
// prompt with F6.
InterpResult run_vuk(MachineStub& stub, const std::string& body, const InterpOptions& options = {});
InterpResult run_vuk(const std::string& body, const InterpOptions& options = {});

// Grey level 0..4 of a display plane pixel.
int display_level(int x, int y);
// The display planes as 64 lines of 128 digits (like VUK_SCREEN_TEXT).
std::string display_text();
// Value stored in save slot k of save zone data.
int16_t slot_value(const std::string& save_data, int k);
