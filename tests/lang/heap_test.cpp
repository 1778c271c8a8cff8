#include "lang/heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TEST(Heap, FirstFitReuseAndMerge) {
    heap_reset();
    uint32_t empty = heap_free_bytes();
    EXPECT_EQ(empty, heap_arena_bytes - 16);  // one free block, its header, rounded to 16
    EXPECT_LT(empty, 32768u);                 // FMEM stays a positive 16-bit value
    uint8_t* a = heap_alloc(29);
    uint8_t* b = heap_alloc(101);
    uint8_t* c = heap_alloc(29);
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    heap_free(b);
    EXPECT_EQ(heap_alloc(64), b);  // first fit takes the hole
    heap_free(a);
    heap_free(b);
    heap_free(c);
    EXPECT_EQ(heap_free_bytes(), empty);  // everything merged again
}

TEST(Heap, RunsOutAndRefusesWhatItCannotGive) {
    heap_reset();
    EXPECT_EQ(heap_alloc(0), nullptr);
    EXPECT_EQ(heap_alloc(heap_arena_bytes), nullptr);
    EXPECT_EQ(heap_alloc(0xFFFFFFFFu), nullptr);
    uint32_t largest = heap_free_bytes();
    uint8_t* all = heap_alloc(largest);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(heap_free_bytes(), 0u);
    EXPECT_EQ(heap_alloc(1), nullptr);
    heap_free(all + 8);  // not a block: ignored
    uint8_t stray = 0;
    heap_free(&stray);
    EXPECT_EQ(heap_free_bytes(), 0u);
    heap_free(all);
    heap_free(all);  // a second free of the same block changes nothing
    EXPECT_EQ(heap_free_bytes(), largest);
}

TEST(Heap, FreeRoomIsWhatOneRequestCanGet) {
    heap_reset();
    std::vector<uint8_t*> blocks;
    for (uint8_t* p = heap_alloc(1000); p != nullptr; p = heap_alloc(1000)) blocks.push_back(p);
    for (size_t i = 0; i < blocks.size(); i += 2) heap_free(blocks[i]);
    uint32_t free_bytes = heap_free_bytes();
    EXPECT_EQ(free_bytes % 16, 0u);
    EXPECT_GE(free_bytes, 992u);
    EXPECT_LT(free_bytes, 2000u);  // the holes are not one block
    EXPECT_NE(heap_alloc(free_bytes), nullptr);
    heap_reset();
}
}  // namespace
