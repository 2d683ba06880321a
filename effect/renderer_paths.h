// What the renderer's paths share: the tables derived once from the colour
// tables and the LightMap, the rows a path reads to light one screen row, and
// each path's two row operations. Internal to the renderer.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "effect/effect.h"

// A slope as the derived tables see it: the luminance rise d from the first
// neighbour to the second, clamped to -32..32 and moved up by 32. Class c
// stands for the GradientTable byte 4c, and class 64 for 255: the table holds
// only multiples of 4 below 256 and 255 above them.
inline constexpr int SlopeClasses = 65;

struct DerivedTables {
    // Whether GradientTable[hi * 256 + lo] is the slope of luminance[lo] -
    // luminance[hi] for every pair. When not, only the Tables path is exact.
    bool luminanceHolds;
    // The lowest class both slopes of a pixel need for any light to reach it;
    // SlopeClasses when no light reaches any pixel.
    std::uint8_t litClass;
    alignas(64) std::uint8_t luminance[256];
    // ShadeTable[h * 256]: the colour of a pixel no light reaches.
    alignas(64) std::uint8_t unlitShade[256];
    // luminance[h] | unlitShade[h] << 8, for paths that gather both at once.
    alignas(64) std::uint32_t pixelWords[256];
    // Every texel with its luminance and unlit shade: TextureTable[i] |
    // luminance << 8 | unlit shade << 16, so that one lookup gives a warped
    // pixel all a path without byte shuffles needs of it. Made from the
    // TextureTable bound at preparation.
    alignas(64) std::uint32_t texelWords[TextureBytes];
    // The light for slope classes across and down, at across * 65 + down.
    // Words, so that a gather reads one entry.
    alignas(64) std::uint32_t lightByClass[SlopeClasses * SlopeClasses];
    // The light window every second cell: entry gh * 256 + gv, for the Tables
    // path, whose slopes are any bytes.
    alignas(64) std::uint8_t lightWindow[256 * 256];
};

extern DerivedTables Derived;

// Fills Derived from PaletteRgb, TextureTable, GradientTable, ShadeTable and
// LightMap.
void DeriveTables();

// Light row 180, column 180, sampled every second cell. The slope of level
// ground (128 both ways) meets row 436, column 436, which lies outside the
// lit disc: flat areas and falling slopes keep their own colour.
inline constexpr int LightWindowOrigin = 180 * LightMapSize + 180;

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

// What lighting screen row y reads.
struct ShadeRows {
    const std::uint8_t* heights;  // HeightBuffer row y
    const std::uint8_t* above;    // HeightBuffer row y - 2, or the frame's edge row
    const std::uint8_t* below;    // row y + 2, or the edge row
    // The luminance of rows y, y - 2 and y + 2 (edge rows as above), 64-byte
    // aligned; the two bytes beyond each end of row y repeat its end bytes.
    const std::uint8_t* luminance;
    const std::uint8_t* luminanceAbove;
    const std::uint8_t* luminanceBelow;
    const std::uint8_t* unlit;  // unlitShade of row y's heights, 64-byte aligned
};

// Warps one row: heights from the texture through a row of each map, and for
// the vector paths the row's luminance and unlit shade. Lights one row.
struct PathRows {
    void (*warp)(const std::uint8_t* texture, const std::uint8_t* texRows,
                 const std::uint8_t* texCols, std::uint8_t* heights, std::uint8_t* luminance,
                 std::uint8_t* unlit);
    void (*shade)(const ShadeRows& rows, std::uint8_t* out);
};

extern const PathRows TablesRows;
extern const PathRows Sse2Rows;
extern const PathRows Avx2Rows;
extern const PathRows Avx512Rows;
