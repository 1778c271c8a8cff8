// The heap that bitmaps and arrays are taken from: a fixed arena sized like
// the handheld's free memory, so that running out of it happens where it
// would there.
//
// The arena is heap_arena_bytes (32 KiB), a static table. Blocks lie back to
// back from its start, first fit, each an 8-byte header and its payload:
//
//   +0 u32  bytes of the whole block (header included), a multiple of 8
//   +4 u32  state: heap_block_used or heap_block_free
//   +8      payload (8-byte aligned), not cleared by heap_alloc
//
// Freeing merges neighbouring free blocks. 32 KiB keeps every free-room
// figure a program can see (FMEM) below 32768, a positive 16-bit value.
#pragma once

#include <cstdint>

constexpr uint32_t heap_arena_bytes = 32 * 1024;
constexpr uint32_t heap_header_bytes = 8;
constexpr uint32_t heap_block_used = 0x55534544;  // "DESU"
constexpr uint32_t heap_block_free = 0x45455246;  // "FREE"

uint8_t* heap_alloc(uint32_t bytes);  // null when there is no room, and for 0 bytes
// Gives a block back; null, and anything that is not a block in use, is
// ignored.
void heap_free(uint8_t* block);
// The largest request heap_alloc would grant now, rounded down to a multiple
// of 16 (0 when nothing is free).
uint32_t heap_free_bytes();
void heap_reset();  // everything released and zeroed, as in a fresh process
