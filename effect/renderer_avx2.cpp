// The AVX2 path: 32 pixels a step. Texels come by gathers of eight, and each
// texel's luminance and unlit shade by one more gather from a word table;
// the slopes and the test for light are vector arithmetic, and the few
// pixels light reaches are looked up one at a time.
//
// Only these functions are built for AVX2 (by their target attribute), so no
// AVX2 instruction can reach code that runs on other processors. They keep
// their vectors in registers and pass none by value.
#include <immintrin.h>

#include <cstring>

#include "effect/renderer_paths.h"

#define AVX2_CODE __attribute__((target("avx2,bmi")))
#define AVX2_INLINE AVX2_CODE __attribute__((always_inline)) inline

namespace {

constexpr int Lanes = 32;

// The bytes at index of a byte table, one per 32-bit lane: the aligned word
// holding each is gathered and shifted down, so no read passes the table's
// end (the table is 4-byte aligned and its size a multiple of 4).
AVX2_INLINE __m256i GatherBytes(const std::uint8_t* table, __m256i index) {
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table),
                                                 _mm256_srli_epi32(index, 2), 4);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFF));
}

// Four vectors of 32-bit lanes, each holding 0..255, packed into 32 bytes in
// order.
AVX2_INLINE __m256i PackBytes(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i words = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
    return _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

AVX2_INLINE __m256i Load(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

AVX2_INLINE void Store(std::uint8_t* bytes, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
}

AVX2_INLINE __m256i Widen(const std::uint8_t* bytes) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

AVX2_CODE void WarpRow(const std::uint8_t* texture, const std::uint8_t* texRows,
                       const std::uint8_t* texCols, std::uint8_t* heights,
                       std::uint8_t* luminance, std::uint8_t* unlit) {
    const int* words = reinterpret_cast<const int*>(Derived.pixelWords);
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    for (int x = 0; x < FrameWidth; x += Lanes) {
        __m256i height[4];
        __m256i word[4];
        for (int q = 0; q < 4; ++q) {
            const int at = x + 8 * q;
            const __m256i texel =
                _mm256_or_si256(_mm256_slli_epi32(Widen(texRows + at), 8), Widen(texCols + at));
            height[q] = GatherBytes(texture, texel);
            word[q] = _mm256_i32gather_epi32(words, height[q], 4);
        }
        Store(heights + x, PackBytes(height[0], height[1], height[2], height[3]));
        Store(luminance + x, PackBytes(_mm256_and_si256(word[0], lowByte),
                                   _mm256_and_si256(word[1], lowByte),
                                   _mm256_and_si256(word[2], lowByte),
                                   _mm256_and_si256(word[3], lowByte)));
        Store(unlit + x, PackBytes(_mm256_srli_epi32(word[0], 8), _mm256_srli_epi32(word[1], 8),
                               _mm256_srli_epi32(word[2], 8), _mm256_srli_epi32(word[3], 8)));
    }
}

// The slope class of the rise from first to second: 32 + the rise clamped to
// -32..32, formed from the two saturated differences, one of which is 0.
AVX2_INLINE __m256i SlopeClass(__m256i second, __m256i first) {
    const __m256i half = _mm256_set1_epi8(32);
    const __m256i rise = _mm256_min_epu8(_mm256_subs_epu8(second, first), half);
    const __m256i fall = _mm256_min_epu8(_mm256_subs_epu8(first, second), half);
    return _mm256_add_epi8(_mm256_sub_epi8(rise, fall), half);
}

AVX2_INLINE __m256i AtLeast(__m256i value, __m256i bound) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(value, bound), value);
}

// The row is lit in a buffer of its own and copied out whole, so that the
// target is written once, front to back.
alignas(64) std::uint8_t Shaded[FrameWidth];
alignas(64) std::uint8_t Across[Lanes];
alignas(64) std::uint8_t Down[Lanes];

AVX2_CODE void ShadeRow(const ShadeRows& rows, std::uint8_t* out) {
    const __m256i litClass = _mm256_set1_epi8(static_cast<char>(Derived.litClass));
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m256i across = SlopeClass(Load(rows.luminance + x + 2), Load(rows.luminance + x - 2));
        const __m256i down = SlopeClass(Load(rows.luminanceBelow + x), Load(rows.luminanceAbove + x));
        Store(Shaded + x, Load(rows.unlit + x));
        unsigned lit = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(AtLeast(across, litClass), AtLeast(down, litClass))));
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

const PathRows Avx2Rows = {WarpRow, ShadeRow};
