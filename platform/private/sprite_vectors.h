// Whether sprite rows may be drawn two at a time with 256-bit vectors, on
// x86-64 processors that have them (checked once at run time). The drawing
// tests clear it to check the plain row loop against the same model.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VUK_SPRITE_VECTORS 1
#else
#define VUK_SPRITE_VECTORS 0
#endif

extern bool sprite_vectors;
