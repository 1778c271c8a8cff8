// Running `vuk` on a RAM image of its own, and looking into that image.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"

struct ToolImage {
    TempDir dir;
    std::string path = dir.file("ram.img");

    RunResult vuk(const std::vector<std::string>& args, const std::string& input = "") const {
        std::vector<std::string> argv = {"vuk"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, {{"VUK_RAM", path}}, input);
    }
};

// The type-1 zones of an image file (name -> data), read through the zone
// store; fails the test when the file is not a valid image.
std::map<std::string, std::string> image_zones(const std::string& path);

// Writes machine_ram to an image file.
void image_write_machine_ram(const std::string& path);
