// The Tables path: every lookup of the frame through the table it names, for
// any bytes the tables hold. Pass 2's indices are formed for a whole row
// first, in loops the compiler turns into vector code, so the lookups that
// follow do nothing else.
#include "effect/renderer_paths.h"

namespace {

// Row byte high, column byte low: a texel of the 256x256 texture.
void WarpRow(const std::uint8_t* texture, const std::uint8_t* texRows, const std::uint8_t* texCols,
             std::uint8_t* heights, std::uint8_t*, std::uint8_t*) {
    std::uint16_t texels[FrameWidth];
    for (int x = 0; x < FrameWidth; ++x) {
        texels[x] = static_cast<std::uint16_t>((texRows[x] << 8) | texCols[x]);
    }
#pragma GCC unroll 8
    for (int x = 0; x < FrameWidth; ++x) {
        heights[x] = texture[texels[x]];
    }
}

std::uint16_t Pair(unsigned first, unsigned second) {
    return static_cast<std::uint16_t>((first << 8) | second);
}

void ShadeRow(const ShadeRows& rows, std::uint8_t* out) {
    const std::uint8_t* row = rows.heights;
    std::uint16_t across[FrameWidth];
    std::uint16_t down[FrameWidth];
    std::uint16_t shades[FrameWidth];
    for (int x = 0; x < FrameWidth; ++x) {
        down[x] = Pair(rows.above[x], rows.below[x]);
        shades[x] = Pair(row[x], 0);
    }
    for (int x = 2; x < FrameWidth - 2; ++x) {
        across[x] = Pair(row[x - 2], row[x + 2]);
    }
    // Columns 0, 1, 638 and 639 take their missing neighbours from the
    // row's ends.
    constexpr int Last = FrameWidth - 1;
    across[0] = Pair(row[0], row[2]);
    across[1] = Pair(row[0], row[3]);
    across[Last - 1] = Pair(row[Last - 3], row[Last]);
    across[Last] = Pair(row[Last - 2], row[Last]);
    // The horizontal slope picks the light row, the vertical one the column.
    const std::uint8_t* window = Derived.lightWindow;
#pragma GCC unroll 8
    for (int x = 0; x < FrameWidth; ++x) {
        const unsigned lightRow = GradientTable[across[x]];
        const unsigned light = window[(lightRow << 8) | GradientTable[down[x]]];
        out[x] = ShadeTable[shades[x] | light];
    }
}

}  // namespace

const PathRows TablesRows = {WarpRow, ShadeRow};
