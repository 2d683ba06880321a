// The SSE2 path, the instruction set every x86-64 processor has: 16 pixels a
// step. SSE2 has neither gathers nor byte shuffles, so the texel, its
// luminance and its unlit shade are looked up one pixel at a time while a row
// is warped; the slopes and the test for light are vector arithmetic, and the
// few pixels light reaches are looked up one at a time.
#include <emmintrin.h>

#include "effect/renderer_lit.h"

namespace {

constexpr int Lanes = 16;

__m128i Load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void Store(std::uint8_t* bytes, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

// Four vectors of 32-bit lanes, each holding 0..255, packed into 16 bytes in
// order.
__m128i PackBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// Byte 0, 1 or 2 of each of four vectors of words.
__m128i ByteOfWords(const __m128i (&words)[4], int byte) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i shift = _mm_cvtsi32_si128(8 * byte);
    __m128i bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = _mm_and_si128(_mm_srl_epi32(words[i], shift), low);
    }
    return PackBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The texel indices of the row first, as vector code (column byte low, row
// byte high), then one table word per pixel, then the word's three bytes
// spread over their rows, as vector code again.
alignas(16) std::uint16_t Texels[FrameWidth];
alignas(16) std::uint32_t Words[FrameWidth];

void WarpRow(const std::uint8_t*, const std::uint8_t* texRows, const std::uint8_t* texCols,
             std::uint8_t* heights, std::uint8_t* luminance, std::uint8_t* unlit) {
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m128i rows = Load(texRows + x);
        const __m128i columns = Load(texCols + x);
        _mm_store_si128(reinterpret_cast<__m128i*>(Texels + x), _mm_unpacklo_epi8(columns, rows));
        _mm_store_si128(reinterpret_cast<__m128i*>(Texels + x + 8),
                        _mm_unpackhi_epi8(columns, rows));
    }
    const std::uint32_t* texelWords = Derived.texelWords;
#pragma GCC unroll 8
    for (int x = 0; x < FrameWidth; ++x) {
        Words[x] = texelWords[Texels[x]];
    }
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m128i* at = reinterpret_cast<const __m128i*>(Words + x);
        const __m128i words[4] = {_mm_load_si128(at), _mm_load_si128(at + 1),
                                  _mm_load_si128(at + 2), _mm_load_si128(at + 3)};
        Store(heights + x, ByteOfWords(words, 0));
        Store(luminance + x, ByteOfWords(words, 1));
        Store(unlit + x, ByteOfWords(words, 2));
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

__m128i AtLeast(__m128i value, __m128i bound) {
    return _mm_cmpeq_epi8(_mm_max_epu8(value, bound), value);
}

void ShadeRow(const ShadeRows& rows, std::uint8_t* out) {
    const __m128i litClass = _mm_set1_epi8(static_cast<char>(Derived.litClass));
    int count = 0;
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m128i across =
            SlopeClass(Load(rows.luminance + x + 2), Load(rows.luminance + x - 2));
        const __m128i down =
            SlopeClass(Load(rows.luminanceBelow + x), Load(rows.luminanceAbove + x));
        Store(RowBeingLit.shaded + x, Load(rows.unlit + x));
        Store(RowBeingLit.across + x, across);
        Store(RowBeingLit.down + x, down);
        const unsigned lit = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(AtLeast(across, litClass), AtLeast(down, litClass))));
        count = ListLitPixels(lit & 0xFF, x, count);
        count = ListLitPixels(lit >> 8, x + 8, count);
    }
    FinishLitRow(rows.heights, count, out);
}

}  // namespace

const PathRows Sse2Rows = {WarpRow, ShadeRow};

// A WebAssembly module built with SIMD does not load where SIMD is missing,
// so there the path runs wherever the module does.
bool Sse2Runs() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#else
    return true;
#endif
}
