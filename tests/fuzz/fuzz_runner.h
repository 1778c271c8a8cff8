// The runner's working values for the fuzz targets that run programs: the
// source text, the token image and the save area as heap buffers of exactly
// their size, so that the sanitizers see any read or write past them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "lang/run_state.h"

namespace fuzz_runner {

constexpr int save_bytes = 99;

struct Buffers {
    std::vector<uint8_t> text;
    std::vector<uint8_t> image;
    std::vector<uint8_t> save;
    std::vector<uint8_t> exact_image;
};

// Points the runner's values at fresh buffers for `source` (`size` bytes,
// the source zone's length).
inline void use(Buffers* b, const uint8_t* source, size_t size) {
    b->text.assign(source, source + size);
    b->image.assign(size, 0);
    b->save.assign(save_bytes, 0);
    b->exact_image.clear();
    std::strcpy(source_name, "PROG");
    source_text = b->text.data();
    source_length = static_cast<uint16_t>(size);
    token_image = b->image.data();
    token_length = 0;
    save_area = b->save.data();
}

// After tokenizing: the token image moves to a buffer of exactly its length.
inline void cut_image(Buffers* b) {
    b->exact_image.assign(b->image.begin(), b->image.begin() + token_length);
    token_image = b->exact_image.data();
}

}  // namespace fuzz_runner
