// A RAM image in a temporary folder, filled and read through the real `vuk`
// tool, for end-to-end tests of the programs.
#pragma once

#include <map>
#include <string>

#include "tests/support/run.h"

struct VukImage {
    TempDir dir;
    std::string ram = dir.file("ram.img");

    // Environment for a program run on this image (VUK_RAM), plus extra.
    std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const;
    // Stores text in zone NAME (vuk put --raw); false when vuk refused.
    bool put(const std::string& name, const std::string& text) const;
    // Stores text in zone NAME of an existing image straight through the
    // zone store, for names vuk refuses (a stale "~VUKTMP~"); false when the
    // store refused.
    bool plant(const std::string& name, const std::string& text) const;
    // The zone's data (vuk get --raw); "<missing>" when there is no such zone.
    std::string get(const std::string& name) const;
    bool has(const std::string& name) const;
    // Output of vuk ls.
    std::string ls() const;
    // Makes the image a copy of tests/fixtures/NAME.img.gz (false when it
    // cannot be unpacked).
    bool use_fixture(const std::string& name) const;
    // Writes a key script into the folder and returns its path.
    std::string keys(const std::string& script) const;
};
