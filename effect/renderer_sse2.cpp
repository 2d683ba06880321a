// The SSE2 path, the instruction set every x86-64 processor has: 16 pixels a
// step. SSE2 has neither gathers nor byte shuffles, so the texel, its
// luminance and its unlit shade are looked up one pixel at a time while a row
// is warped; the slopes and the test for light are vector arithmetic, and the
// few pixels light reaches are looked up one at a time.
#include <emmintrin.h>

#include <cstring>

#include "effect/renderer_paths.h"

namespace {

constexpr int Lanes = 16;

void WarpRow(const std::uint8_t* texture, const std::uint8_t* texRows,
             const std::uint8_t* texCols, std::uint8_t* heights, std::uint8_t* luminance,
             std::uint8_t* unlit) {
    const std::uint32_t* words = Derived.pixelWords;
#pragma GCC unroll 4
    for (int x = 0; x < FrameWidth; ++x) {
        const std::uint8_t height = texture[(texRows[x] << 8) | texCols[x]];
        const std::uint32_t word = words[height];
        heights[x] = height;
        luminance[x] = static_cast<std::uint8_t>(word);
        unlit[x] = static_cast<std::uint8_t>(word >> 8);
    }
}

// The slope class of the rise from first to second: 32 + the rise clamped to
// -32..32, formed from the two saturated differences, one of which is 0.
__m128i SlopeClass(__m128i second, __m128i first) {
    const __m128i half = _mm_set1_epi8(32);
    const __m128i rise = _mm_min_epu8(_mm_subs_epu8(second, first), half);
    const __m128i fall = _mm_min_epu8(_mm_subs_epu8(first, second), half);
    return _mm_add_epi8(_mm_sub_epi8(rise, fall), half);
}

__m128i Load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void Store(std::uint8_t* bytes, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

__m128i AtLeast(__m128i value, __m128i bound) {
    return _mm_cmpeq_epi8(_mm_max_epu8(value, bound), value);
}

// The row is lit in a buffer of its own and copied out whole, so that the
// target is written once, front to back.
alignas(64) std::uint8_t Shaded[FrameWidth];
alignas(16) std::uint8_t Across[Lanes];
alignas(16) std::uint8_t Down[Lanes];

void ShadeRow(const ShadeRows& rows, std::uint8_t* out) {
    const __m128i litClass = _mm_set1_epi8(static_cast<char>(Derived.litClass));
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m128i across = SlopeClass(Load(rows.luminance + x + 2), Load(rows.luminance + x - 2));
        const __m128i down = SlopeClass(Load(rows.luminanceBelow + x), Load(rows.luminanceAbove + x));
        Store(Shaded + x, Load(rows.unlit + x));
        unsigned lit = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(AtLeast(across, litClass), AtLeast(down, litClass))));
        if (lit == 0) {
            continue;
        }
        Store(Across, across);
        Store(Down, down);
        for (; lit != 0; lit &= lit - 1) {
            const int lane = __builtin_ctz(lit);
            const std::uint32_t light =
                Derived.lightByClass[Across[lane] * SlopeClasses + Down[lane]];
            Shaded[x + lane] = ShadeTable[rows.heights[x + lane] * 256 + light];
        }
    }
    std::memcpy(out, Shaded, FrameWidth);
}

}  // namespace

const PathRows Sse2Rows = {WarpRow, ShadeRow};
