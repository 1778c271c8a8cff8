/*
 * Serves allocations from one static arena in which the block sizes are the only links: every
 * search starts at offset 0 and steps from header to header. heap_alloc takes a free block and
 * splits it when the rest is large enough; heap_free finds the block again by the same walk before
 * it marks and merges. A header that fails block_valid ends the walk, so blocks behind it are out
 * of reach.
 */
#include "lang/heap.h"

#include <cstring>

namespace {
constexpr uint32_t heap_grain = 8;
constexpr uint32_t heap_block_min = heap_header_bytes + heap_grain;

alignas(16) uint8_t arena[heap_arena_bytes];
bool arena_ready = false;

struct BlockHeader {
    uint32_t bytes;
    uint32_t state;
};

BlockHeader header_at(uint32_t at) {
    BlockHeader header;
    std::memcpy(&header, arena + at, sizeof header);
    return header;
}

void header_set(uint32_t at, uint32_t bytes, uint32_t state) {
    BlockHeader header = {bytes, state};
    std::memcpy(arena + at, &header, sizeof header);
}

// Whether the header at `at` describes a block that lies inside the arena.
bool block_valid(uint32_t at) {
    uint32_t bytes = header_at(at).bytes;
    // The size is compared with the room left, because a huge damaged value could wrap round in at
    // + bytes and pass.
    return bytes >= heap_block_min && bytes % heap_grain == 0 && bytes <= heap_arena_bytes - at;
}

// Position of the next block; the end of the arena after a damaged header.
uint32_t block_after(uint32_t at) {
    return block_valid(at) ? at + header_at(at).bytes : heap_arena_bytes;
}

void arena_prepare() {
    if (arena_ready) return;
    header_set(0, heap_arena_bytes, heap_block_free);
    arena_ready = true;
}

// Joins every run of free blocks into one.
void merge_free_blocks() {
    uint32_t at = 0;
    while (at < heap_arena_bytes) {
        BlockHeader block = header_at(at);
        uint32_t next = block_after(at);
        if (block.state == heap_block_free && next < heap_arena_bytes && block_valid(next) &&
            header_at(next).state == heap_block_free) {
            header_set(at, block.bytes + header_at(next).bytes, heap_block_free);
            // Stays at the same block, so that free neighbours of 16, 24 and 32 bytes become 40
            // and then 72.
            continue;
        }
        at = next;
    }
}
}  // namespace

uint8_t* heap_alloc(uint32_t bytes) {
    arena_prepare();
    if (bytes == 0 || bytes > heap_arena_bytes - heap_header_bytes) return nullptr;
    // For 10 bytes this is (10 + 8 + 7) / 8 * 8 = 24; the check above keeps the sum from
    // overflowing.
    uint32_t need = (bytes + heap_header_bytes + heap_grain - 1) / heap_grain * heap_grain;
    for (uint32_t at = 0; at < heap_arena_bytes && block_valid(at); at = block_after(at)) {
        BlockHeader block = header_at(at);
        if (block.state != heap_block_free || block.bytes < need) continue;
        // A rest below 16 bytes cannot be a block of its own, so a request that needs 24 takes a
        // 32-byte block whole.
        if (block.bytes - need >= heap_block_min) {
            header_set(at + need, block.bytes - need, heap_block_free);
            block.bytes = need;
        }
        header_set(at, block.bytes, heap_block_used);
        return arena + at + heap_header_bytes;
    }
    return nullptr;
}

void heap_free(uint8_t* block) {
    if (block == nullptr || !arena_ready) return;
    for (uint32_t at = 0; at < heap_arena_bytes && block_valid(at); at = block_after(at)) {
        if (arena + at + heap_header_bytes != block) continue;
        BlockHeader header = header_at(at);
        if (header.state != heap_block_used) return;
        header_set(at, header.bytes, heap_block_free);
        merge_free_blocks();
        return;
    }
}

uint32_t heap_free_bytes() {
    arena_prepare();
    uint32_t largest = 0;
    for (uint32_t at = 0; at < heap_arena_bytes && block_valid(at); at = block_after(at)) {
        BlockHeader block = header_at(at);
        uint32_t payload = block.bytes - heap_header_bytes;
        if (block.state == heap_block_free && payload > largest) largest = payload;
    }
    // An empty arena has 32760 payload bytes and reports 32752.
    return largest / 16 * 16;
}

void heap_reset() {
    std::memset(arena, 0, sizeof arena);
    // Without this, arena_prepare would return at once and leave a zeroed first header, and every
    // heap_alloc would fail.
    arena_ready = false;
    arena_prepare();
}
