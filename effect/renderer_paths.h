// What the renderer's paths share: the tables derived once from the colour
// tables and the LightMap, the rows a path reads to light one screen row, and
// each path's two row operations. Internal to the renderer.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/render_path_targets.h"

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

// Each path's rows, and whether this processor runs them, defined in the
// path's own file; the table of paths (render_paths.cpp) lists them.
extern const PathRows TablesRows;
#if GLORP_SSE2_PATH
extern const PathRows Sse2Rows;
bool Sse2Runs();
#endif
#if GLORP_AVX_PATHS
extern const PathRows Avx2Rows;
bool Avx2Runs();
extern const PathRows Avx512Rows;
bool Avx512Runs();
#endif
