// The last step of a row lit by the SSE2 or AVX2 path: the listed pixels
// that light reaches, one lookup of light and one of shade each.
#include <cstring>

#include "effect/renderer_lit.h"

LitRow RowBeingLit;

void FinishLitRow(const std::uint8_t* heights, int count, std::uint8_t* out) {
    LitRow& row = RowBeingLit;
    for (int i = 0; i < count; ++i) {
        const int x = row.litAt[i];
        const std::uint32_t light =
            Derived.lightByClass[row.across[x] * SlopeClasses + row.down[x]];
        row.shaded[x] = ShadeTable[heights[x] * 256 + light];
    }
    std::memcpy(out, row.shaded, FrameWidth);
}
