// Rectangles and sprite drawing (declared in platform/draw.h).
#include "platform/draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/display.h"
#include "platform/private/plane_access.h"
#include "platform/private/sprite_vectors.h"

#if VUK_SPRITE_VECTORS
#include <immintrin.h>
#endif

using namespace plane_access;

// The word writes of sprite rows take the plane bytes as little-endian words.
static_assert(std::endian::native == std::endian::little);

#if VUK_SPRITE_VECTORS
// Set while static objects are made: the processor's features are read
// here first rather than trusting the runtime's own constructor to have
// run already.
bool sprite_vectors = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
bool sprite_vectors = false;
#endif

void box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink) {
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return;
    // Sides first, then the rows, so the rows have the last word at the
    // corners (an inverting outline leaves its corners as they were).
    vline(x1, y1, y2, ink);
    vline(x2, y1, y2, ink);
    hline(x1, y1, x2, ink);
    hline(x1, y2, x2, ink);
}

void box_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ink) {
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return;
    for (int16_t y = y1; y <= y2; ++y) hline(x1, y, x2, ink);
}

namespace {

constexpr int wide_row_bytes = 6;    // M, A, B words
constexpr int narrow_row_bytes = 3;  // A, B, M bytes

// One strip row placed on its three screen bytes: bit 23 is the leftmost
// column of the byte that holds the strip's left column, bits 7..0 the
// third byte to its right.
struct RowBits {
    uint32_t m = 0, a = 0, b = 0;
};

// Writes the opaque pixels of one row into bytes index, index - 1 and
// index - 2. Caller keeps every byte that has an opaque bit inside the plane.
inline void row_put(int index, const RowBits& row, bool cover) {
    const uint32_t opaque = row.m | row.a | row.b;
    const uint32_t bits[plane_count] = {(row.a | row.b) & ~row.m, row.a, row.b};
    for (int j = 0; j < 3; ++j) {
        const int shift = 16 - 8 * j;
        const auto mask = static_cast<uint8_t>(opaque >> shift);
        if (mask == 0) continue;
        for (int p = 0; p < plane_count; ++p) {
            uint8_t& byte = display_planes[p][index - j];
            const auto value = static_cast<uint8_t>(bits[p] >> shift);
            byte = static_cast<uint8_t>(cover ? (byte & ~mask) | value : byte | value);
        }
    }
}

// For the unclipped modes: drops the bytes of a row that lie outside the
// plane, then writes the rest.
void row_put_inside(int index, RowBits row, bool cover) {
    for (int j = 0; j < 3; ++j) {
        if (index - j >= 0 && index - j < plane_bytes) continue;
        const uint32_t keep = ~(uint32_t{0xFF} << (16 - 8 * j));
        row.m &= keep;
        row.a &= keep;
        row.b &= keep;
    }
    row_put(index, row, cover);
}

struct StripPlan {
    int left = 0;       // screen column of the strip's leftmost pixel
    int top = 0;        // screen row of the strip's first row
    int first_row = 0;  // rows first_row .. row_end - 1 are drawn
    int row_end = 0;
    uint16_t columns = 0;  // columns kept, bit 15 the leftmost
    bool cover = false;
    bool inside_only = false;  // unclipped: skip bytes outside the plane
};

// A row whose three bytes and the byte below them lie inside the plane is
// written as one 32-bit word a plane (bytes index - 3 .. index,
// little-endian, so bit 31 is the leftmost column of byte index; byte
// index - 3 gets an empty mask and keeps its value). `at` is index - 3.
template <bool cover>
inline void plane_word_put(uint8_t* at, uint32_t keep, uint32_t bits) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    word = cover ? (word & keep) | bits : word | bits;
    std::memcpy(at, &word, sizeof word);
}

template <bool cover>
inline void row_put_word(int at, uint32_t m, uint32_t a, uint32_t b) {
    const uint32_t keep = ~(m | a | b);
    plane_word_put<cover>(&display_planes[0][at], keep, (a | b) & ~m);
    plane_word_put<cover>(&display_planes[1][at], keep, a);
    plane_word_put<cover>(&display_planes[2][at], keep, b);
}

// One row's M, A and B, its columns kept and placed for the word at
// index - 3: bit 15 (the leftmost column) goes to bit 31 - (left & 7).
template <bool wide, bool all_columns>
inline void row_bits(const uint8_t* data, uint32_t columns, int word_shift, uint32_t* m,
                     uint32_t* a, uint32_t* b) {
    if constexpr (wide) {
        *m = static_cast<uint32_t>(data[0] | data[1] << 8);
        *a = static_cast<uint32_t>(data[2] | data[3] << 8);
        *b = static_cast<uint32_t>(data[4] | data[5] << 8);
    } else {
        // A narrow row takes the upper byte, so both widths share one path.
        *a = uint32_t{data[0]} << 8;
        *b = uint32_t{data[1]} << 8;
        *m = uint32_t{data[2]} << 8;
    }
    if constexpr (!all_columns) {
        *m &= columns;
        *a &= columns;
        *b &= columns;
    }
    *m <<= word_shift;
    *a <<= word_shift;
    *b <<= word_shift;
}

// Draws the planned rows of one strip. Unless `inside_only` is set, the
// caller keeps every kept column and row on the screen. Rows whose word
// lies inside the plane (bytes index - 3 .. index) take the word path
// without further checks; the few at the plane's first and last bytes the
// byte path. Plan values are copied to locals first: the plane writes may
// alias anything a byte pointer reaches, so the compiler would read them
// again on every row. `all_columns`: no column of the strip is cut off.
template <bool wide, bool cover, bool all_columns>
void strip_draw(const uint8_t* rows, const StripPlan& plan) {
    constexpr int row_bytes = wide ? wide_row_bytes : narrow_row_bytes;
    constexpr int row_step = screen_width / 8;    // plane bytes from one row to the next
    const int word_shift = 16 - (plan.left & 7);  // 9..16 also for negative left
    const int column_byte = plan.left >> 3;       // rounds toward minus infinity
    const uint32_t columns = plan.columns;
    const bool inside_only = plan.inside_only;
    const int first = plan.first_row, end = plan.row_end;
    const int index0 = byte_index(column_byte, plan.top + first);  // row `first`
    // Rows first + k with index0 - row_step * k in 3 .. plane_bytes - 1.
    int fast_from = index0 >= plane_bytes ? first + (index0 - plane_bytes) / row_step + 1 : first;
    int fast_to = index0 >= 3 ? first + (index0 - 3) / row_step + 1 : first;
    fast_from = std::min(std::max(fast_from, first), end);
    fast_to = std::min(std::max(fast_to, fast_from), end);

    uint32_t m, a, b;
    auto edge_row = [&](int r) {
        const int index = index0 - row_step * (r - first);
        row_bits<wide, all_columns>(rows + r * row_bytes, columns, word_shift, &m, &a, &b);
        if (!inside_only || (index - 2 >= 0 && index < plane_bytes)) {
            row_put(index, {m >> 8, a >> 8, b >> 8}, cover);
        } else {
            row_put_inside(index, {m >> 8, a >> 8, b >> 8}, cover);
        }
    };
    for (int r = first; r < fast_from; ++r) edge_row(r);
    int at = index0 - row_step * (fast_from - first) - 3;
    const uint8_t* data = rows + fast_from * row_bytes;
    for (int r = fast_from; r < fast_to; ++r, data += row_bytes, at -= row_step) {
        row_bits<wide, all_columns>(data, columns, word_shift, &m, &a, &b);
        row_put_word<cover>(at, m, a, b);
    }
    for (int r = fast_to; r < end; ++r) edge_row(r);
}

#if VUK_SPRITE_VECTORS

// Byte shuffles that place one row's three shifted bytes of M, A or B (the
// upper three bytes of dword q of a lane, see strip_draw_vectors) at their
// bytes of a 16-byte plane row: `o` is the row offset of the byte that holds
// the strip's left column, 15 - (left >> 3), so 0..17; bytes that would fall
// outside the row are columns off the screen, cut off before, and stay 0.
struct PlaceTable {
    uint8_t shuffle[18][plane_count][16];
};

constexpr PlaceTable make_place_table() {
    PlaceTable table{};
    for (int o = 0; o < 18; ++o) {
        for (int q = 0; q < plane_count; ++q) {
            for (int i = 0; i < 16; ++i) table.shuffle[o][q][i] = 0x80;
            for (int k = 1; k <= 3; ++k) {
                const int at = o - 3 + k;
                if (at >= 0 && at < 16) table.shuffle[o][q][at] = static_cast<uint8_t>(4 * q + k);
            }
        }
    }
    return table;
}

constexpr PlaceTable place_table = make_place_table();

// Shuffles that spread the rows loaded (the first at byte 0, the next at
// byte row_bytes) into dwords M, A, B, 0 of each lane, each value where
// row_bits puts it before its shift: [0] a pair, the low lane (lower
// addresses, the lower screen row) taking the second row; [1] one row in
// the low lane; [2] one row in the high lane. A lane left empty writes its
// plane row back unchanged.
struct SpreadTable {
    uint8_t shuffle[2][3][32];  // [wide][kind]
};

constexpr SpreadTable make_spread_table() {
    SpreadTable table{};
    for (int wide = 0; wide < 2; ++wide) {
        const int row_bytes = wide ? wide_row_bytes : narrow_row_bytes;
        for (int kind = 0; kind < 3; ++kind) {
            uint8_t* out = table.shuffle[wide][kind];
            for (int i = 0; i < 32; ++i) out[i] = 0x80;
            for (int lane = 0; lane < 2; ++lane) {
                int from = 0;  // byte of the first row loaded
                if (kind == 0) from = lane == 0 ? row_bytes : 0;
                if ((kind == 1 && lane == 1) || (kind == 2 && lane == 0)) continue;
                for (int q = 0; q < plane_count; ++q) {
                    uint8_t* dword = out + 16 * lane + 4 * q;
                    if (wide) {
                        dword[0] = static_cast<uint8_t>(from + 2 * q);
                        dword[1] = static_cast<uint8_t>(from + 2 * q + 1);
                    } else {
                        // A, B, M bytes, each the upper byte of its value.
                        dword[1] = static_cast<uint8_t>(from + (q + 2) % 3);
                    }
                }
            }
        }
    }
    return table;
}

constexpr SpreadTable spread_table = make_spread_table();

// What every pair of a strip shares: the shift, the columns kept and the
// shuffles that place M, A and B in the plane rows.
struct PairPlacing {
    __m128i shift;
    __m256i columns, m, a, b;
};

template <bool wide>
constexpr int row_bytes() {
    return wide ? wide_row_bytes : narrow_row_bytes;
}

// Loads `count` rows (1 or 2) exactly, or 16 bytes when those lie inside
// the rows drawn.
template <bool wide>
__attribute__((target("avx2"))) inline __m128i rows_load(const uint8_t* data, int count,
                                                         const uint8_t* data_end) {
    if (data + 16 <= data_end) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    // 12, 6 or 3 bytes, as an 8-, 4- or 2-byte load and the rest inserted.
    const int bytes = count * row_bytes<wide>();
    if (bytes == 12) {
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, data, sizeof low);
        std::memcpy(&high, data + 8, sizeof high);
        return _mm_insert_epi32(_mm_cvtsi64_si128(static_cast<long long>(low)),
                                static_cast<int>(high), 2);
    }
    if (bytes == 6) {
        uint32_t low;
        uint16_t high;
        std::memcpy(&low, data, sizeof low);
        std::memcpy(&high, data + 4, sizeof high);
        return _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int>(low)), high, 2);
    }
    uint16_t low;
    std::memcpy(&low, data, sizeof low);
    return _mm_insert_epi8(_mm_cvtsi32_si128(low), data[2], 2);
}

// Draws the rows spread into the lanes on plane rows y and y + 1, whose
// 32 bytes start at `at` (row y + 1 first).
template <bool cover, bool all_columns>
__attribute__((target("avx2"))) inline void pair_put(uint8_t* at, __m128i loaded, __m256i spread,
                                                     const PairPlacing& k) {
    __m256i x = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(loaded), spread);
    if constexpr (!all_columns) x = _mm256_and_si256(x, k.columns);
    x = _mm256_sll_epi32(x, k.shift);
    const __m256i m = _mm256_shuffle_epi8(x, k.m);
    const __m256i a = _mm256_shuffle_epi8(x, k.a);
    const __m256i b = _mm256_shuffle_epi8(x, k.b);
    const __m256i ab = _mm256_or_si256(a, b);
    const __m256i opaque = _mm256_or_si256(ab, m);
    auto* const p0 = reinterpret_cast<__m256i*>(at);
    auto* const p1 = reinterpret_cast<__m256i*>(at + plane_bytes);
    auto* const p2 = reinterpret_cast<__m256i*>(at + 2 * plane_bytes);
    __m256i v0 = _mm256_load_si256(p0), v1 = _mm256_load_si256(p1), v2 = _mm256_load_si256(p2);
    if constexpr (cover) {
        v0 = _mm256_andnot_si256(opaque, v0);
        v1 = _mm256_andnot_si256(opaque, v1);
        v2 = _mm256_andnot_si256(opaque, v2);
    }
    _mm256_store_si256(p0, _mm256_or_si256(v0, _mm256_andnot_si256(m, ab)));
    _mm256_store_si256(p1, _mm256_or_si256(v1, a));
    _mm256_store_si256(p2, _mm256_or_si256(v2, b));
}

// The clipped modes two rows at a time: every kept row lies on the screen,
// so screen rows 2n and 2n + 1 of a plane are 32 aligned bytes (row 2n + 1
// first) that one vector reads and writes whole, the strip's bytes placed
// inside each 16-byte row by a shuffle. A strip starting on an odd row or
// ending on an even one fills one lane of its first or last pair. Pairs
// always on the same even rows keep overlapping sprites' writes and reads
// the same size at the same place. Reads no image byte the row loop would
// not.
template <bool wide, bool cover, bool all_columns>
__attribute__((target("avx2"))) void strip_draw_vectors(const uint8_t* rows,
                                                        const StripPlan& plan) {
    constexpr int row_bytes = wide ? wide_row_bytes : narrow_row_bytes;
    const int left = plan.left;
    const int first = plan.first_row, end = plan.row_end;
    const auto* spread = reinterpret_cast<const __m256i*>(spread_table.shuffle[wide ? 1 : 0]);
    const auto* place =
        reinterpret_cast<const __m128i*>(place_table.shuffle[15 - (left >> 3)]);  // 0..17
    PairPlacing k;
    k.shift = _mm_cvtsi32_si128(16 - (left & 7));
    k.columns = _mm256_set1_epi32(plan.columns);
    k.m = _mm256_broadcastsi128_si256(_mm_loadu_si128(place));
    k.a = _mm256_broadcastsi128_si256(_mm_loadu_si128(place + 1));
    k.b = _mm256_broadcastsi128_si256(_mm_loadu_si128(place + 2));
    const uint8_t* data = rows + first * row_bytes;
    const uint8_t* const data_end = rows + end * row_bytes;
    int y = plan.top + first;
    const int y_end = plan.top + end;
    if (y & 1) {
        // Row y in the low lane of rows y - 1 and y.
        pair_put<cover, all_columns>(&display_planes[0][byte_index(15, y)],
                                     rows_load<wide>(data, 1, data_end),
                                     _mm256_loadu_si256(spread + 1), k);
        ++y;
        data += row_bytes;
    }
    const __m256i both = _mm256_loadu_si256(spread);
    for (; y + 1 < y_end; y += 2, data += 2 * row_bytes) {
        pair_put<cover, all_columns>(&display_planes[0][byte_index(15, y + 1)],
                                     rows_load<wide>(data, 2, data_end), both, k);
    }
    if (y < y_end) {
        // Row y in the high lane of rows y and y + 1.
        pair_put<cover, all_columns>(&display_planes[0][byte_index(15, y + 1)],
                                     rows_load<wide>(data, 1, data_end),
                                     _mm256_loadu_si256(spread + 2), k);
    }
}

#endif

using StripDrawer = void (*)(const uint8_t*, const StripPlan&);

// Indexed by wide * 4 + cover * 2 + all_columns.
constexpr StripDrawer row_drawers[8] = {
    strip_draw<false, false, false>, strip_draw<false, false, true>, strip_draw<false, true, false>,
    strip_draw<false, true, true>,   strip_draw<true, false, false>, strip_draw<true, false, true>,
    strip_draw<true, true, false>,   strip_draw<true, true, true>,
};

#if VUK_SPRITE_VECTORS
constexpr StripDrawer vector_drawers[8] = {
    strip_draw_vectors<false, false, false>, strip_draw_vectors<false, false, true>,
    strip_draw_vectors<false, true, false>,  strip_draw_vectors<false, true, true>,
    strip_draw_vectors<true, false, false>,  strip_draw_vectors<true, false, true>,
    strip_draw_vectors<true, true, false>,   strip_draw_vectors<true, true, true>,
};
#endif

inline void strip_draw(const uint8_t* rows, bool wide, const StripPlan& plan) {
    const uint16_t all = wide ? 0xFFFF : 0xFF00;
    const int which = (wide ? 4 : 0) + (plan.cover ? 2 : 0) + (plan.columns == all ? 1 : 0);
#if VUK_SPRITE_VECTORS
    if (sprite_vectors && !plan.inside_only) {
        vector_drawers[which](rows, plan);
        return;
    }
#endif
    row_drawers[which](rows, plan);
}

// The columns of a strip of `width` columns at `left` that lie on the screen.
uint16_t visible_columns(int left, int width) {
    uint32_t columns = width == 16 ? 0xFFFF : 0xFF00;
    if (left < 0) columns &= 0xFFFFu >> -left;
    if (left > screen_width - width) columns &= 0xFFFFu << (left - (screen_width - 16));
    return static_cast<uint16_t>(columns);
}

}  // namespace

void sprite_draw(int16_t x, uint8_t y, const uint8_t* image, uint8_t mode) {
    if (mode > SPRITE_MERGE_UNCLIPPED) return;
    const bool clipped = mode == SPRITE_COVER || mode == SPRITE_MERGE;
    const auto top8 = static_cast<uint8_t>(y - image[1]);
    const int height = image[2];
    StripPlan plan;
    plan.top = clipped ? int{static_cast<int8_t>(top8)} : int{top8};
    plan.cover = mode == SPRITE_COVER || mode == SPRITE_COVER_UNCLIPPED;
    plan.inside_only = !clipped;
    plan.first_row = 0;
    plan.row_end = height;
    if (clipped) {
        plan.first_row = std::max(0, -plan.top);
        plan.row_end = std::min(height, screen_height - plan.top);
        if (plan.first_row >= plan.row_end) return;
    }
    auto left = static_cast<int16_t>(x - static_cast<int8_t>(image[0]));
    const uint8_t* strip = image + 3;
    for (;;) {
        const uint8_t width_byte = *strip++;
        if (width_byte == 0) return;
        const bool wide = static_cast<int8_t>(width_byte) > 8;
        const int width = wide ? 16 : 8;
        plan.left = left;
        if (!clipped) {
            plan.columns = wide ? 0xFFFF : 0xFF00;
            strip_draw(strip, wide, plan);
        } else if (left >= screen_width || (!wide && left < -7)) {
            return;
        } else if (left >= -15) {
            plan.columns = visible_columns(left, width);
            strip_draw(strip, wide, plan);
        }
        if (!wide) return;
        strip += wide_row_bytes * height;
        left = static_cast<int16_t>(left + 16);
    }
}
