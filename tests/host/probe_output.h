// What the host tests compare the probe's and the key map's output with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/input/key_map.h"

// The probe's test pattern N as capture text: pixel (x, y) has grey level
// (x / 8 + y + N) % 5.
inline std::string pattern_text(int n) {
    std::string text;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) text += static_cast<char>('0' + (x / 8 + y + n) % 5);
        text += '\n';
    }
    return text;
}

// The key map as key_map_print (and so `vuk keys`) prints it.
inline std::string key_map_printed() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    key_map_print(out);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return printed;
}
