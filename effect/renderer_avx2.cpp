// The AVX2 path: 32 pixels a step. Each texel comes with its luminance and
// unlit shade in one word, by gathers of eight; the slopes and the test for
// light are vector arithmetic, and the few pixels light reaches are listed
// and looked up one at a time.
//
// Only these functions are built for AVX2 (by their target attribute), so no
// AVX2 instruction can reach code that runs on other processors. They keep
// their vectors in registers and pass none by value.
#include <immintrin.h>

#include "effect/renderer_lit.h"

#define AVX2_CODE __attribute__((target("avx2,bmi")))
#define AVX2_INLINE AVX2_CODE __attribute__((always_inline)) inline

namespace {

constexpr int Lanes = 32;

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

// Byte 0, 1 or 2 of each of four vectors of words, packed in order.
AVX2_INLINE __m256i ByteOfWords(__m256i a, __m256i b, __m256i c, __m256i d, int byte) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m128i shift = _mm_cvtsi32_si128(8 * byte);
    return PackBytes(_mm256_and_si256(_mm256_srl_epi32(a, shift), low),
                     _mm256_and_si256(_mm256_srl_epi32(b, shift), low),
                     _mm256_and_si256(_mm256_srl_epi32(c, shift), low),
                     _mm256_and_si256(_mm256_srl_epi32(d, shift), low));
}

// One gather of eight texel words (the texel, its luminance and its unlit
// shade) for the pixels from at.
AVX2_INLINE __m256i TexelWords(const std::uint8_t* texRows, const std::uint8_t* texCols, int at) {
    const __m256i texel =
        _mm256_or_si256(_mm256_slli_epi32(Widen(texRows + at), 8), Widen(texCols + at));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(Derived.texelWords), texel, 4);
}

AVX2_CODE void WarpRow(const std::uint8_t*, const std::uint8_t* texRows,
                       const std::uint8_t* texCols, std::uint8_t* heights, std::uint8_t* luminance,
                       std::uint8_t* unlit) {
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m256i a = TexelWords(texRows, texCols, x);
        const __m256i b = TexelWords(texRows, texCols, x + 8);
        const __m256i c = TexelWords(texRows, texCols, x + 16);
        const __m256i d = TexelWords(texRows, texCols, x + 24);
        Store(heights + x, ByteOfWords(a, b, c, d, 0));
        Store(luminance + x, ByteOfWords(a, b, c, d, 1));
        Store(unlit + x, ByteOfWords(a, b, c, d, 2));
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

AVX2_CODE void ShadeRow(const ShadeRows& rows, std::uint8_t* out) {
    const __m256i litClass = _mm256_set1_epi8(static_cast<char>(Derived.litClass));
    int count = 0;
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m256i across =
            SlopeClass(Load(rows.luminance + x + 2), Load(rows.luminance + x - 2));
        const __m256i down =
            SlopeClass(Load(rows.luminanceBelow + x), Load(rows.luminanceAbove + x));
        Store(RowBeingLit.shaded + x, Load(rows.unlit + x));
        Store(RowBeingLit.across + x, across);
        Store(RowBeingLit.down + x, down);
        const unsigned lit = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(AtLeast(across, litClass), AtLeast(down, litClass))));
        for (int part = 0; part < 4; ++part) {
            count = ListLitPixels(lit >> (8 * part) & 0xFF, x + 8 * part, count);
        }
    }
    FinishLitRow(rows.heights, count, out);
}

}  // namespace

const PathRows Avx2Rows = {WarpRow, ShadeRow};

// Both extensions that AVX2_CODE is built for: a virtual machine may offer
// AVX2 without BMI.
bool Avx2Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}
