// What the SSE2 and AVX2 paths share to light a row: the row in the making
// and the listing of its lit pixels. Internal to those paths.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "effect/renderer_paths.h"

// For a byte of a lit-pixel mask, the positions of its set bits in ascending
// order and how many there are: lets a path list the lit pixels of a row
// without a branch per pixel or per step.
struct SetBits {
    std::uint8_t positions[8];
    std::uint8_t count;
};

inline constexpr auto SetBitsOfByte = [] {
    struct Table {
        SetBits of[256];
    } table{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if (byte >> bit & 1) {
                table.of[byte].positions[table.of[byte].count++] = static_cast<std::uint8_t>(bit);
            }
        }
    }
    return table;
}();

// A row being lit by the SSE2 or AVX2 path: its shades (first those of unlit
// pixels), its slope classes, and the positions of its lit pixels, whose
// light is looked up after the vector pass.
struct LitRow {
    alignas(64) std::uint8_t shaded[FrameWidth];
    alignas(64) std::uint8_t across[FrameWidth];
    alignas(64) std::uint8_t down[FrameWidth];
    // Room for a whole vector of positions beyond the last pixel.
    alignas(16) std::uint16_t litAt[FrameWidth + 8];
};

extern LitRow RowBeingLit;

// Appends the positions of mask's set bits (mask is a byte), counted from
// first, to RowBeingLit.litAt; returns the new count. Plain SSE2, inlined
// into every path that calls it.
inline int ListLitPixels(unsigned mask, int first, int count) {
    const SetBits& bits = SetBitsOfByte.of[mask];
    const __m128i positions = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits.positions));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(RowBeingLit.litAt + count),
                     _mm_add_epi16(_mm_unpacklo_epi8(positions, _mm_setzero_si128()),
                                   _mm_set1_epi16(static_cast<short>(first))));
    return count + bits.count;
}

// Shades the count listed pixels of RowBeingLit, whose heights are given, and
// copies the row out whole, so that the target is written once, front to
// back.
void FinishLitRow(const std::uint8_t* heights, int count, std::uint8_t* out);
