// The heap that bitmaps and arrays are taken from: a fixed arena sized like
// the handheld's free memory, so that running out of it happens where it
// would there.
#pragma once

#include <cstdint>

uint8_t* heap_alloc(uint32_t bytes);  // null when there is no room
void heap_free(uint8_t* block);
uint32_t heap_free_bytes();
void heap_reset();  // everything released (tests, and the end of a run)
