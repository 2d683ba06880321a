// The AVX-512 path (F, BW, VBMI, VBMI2): 64 pixels a step. Texels come by
// gathers; a texel's luminance and unlit shade are 256-entry lookups held in
// registers (vpermi2b, two 128-entry halves); the slopes and the test for
// light are vector arithmetic. The few pixels light reaches are packed
// together for the whole row (vpcompressb), their light and shade gathered
// sixteen at a time, and unpacked into place (vpexpandb).
//
// Only these functions are built for AVX-512 (by their target attribute), so
// no AVX-512 instruction can reach code that runs on other processors. They
// keep their vectors in registers and pass none by value.
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its own warnings then flag inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "effect/renderer_paths.h"

#define AVX512_CODE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))
#define AVX512_INLINE AVX512_CODE __attribute__((always_inline)) inline

namespace {

constexpr int Lanes = 64;

AVX512_INLINE __m512i Load(const void* bytes) {
    return _mm512_loadu_si512(bytes);
}

AVX512_INLINE void Store(void* bytes, __m512i value) {
    _mm512_storeu_si512(bytes, value);
}

AVX512_INLINE __m512i Widen(const std::uint8_t* bytes) {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The bytes at index of a byte table, sixteen of them: the aligned word
// holding each is gathered and shifted down, so no read passes the table's
// end (the table is 4-byte aligned and its size a multiple of 4).
AVX512_INLINE __m128i GatherBytes(const std::uint8_t* table, __m512i index) {
    const __m512i words = _mm512_i32gather_epi32(_mm512_srli_epi32(index, 2), table, 4);
    const __m512i shift = _mm512_slli_epi32(_mm512_and_si512(index, _mm512_set1_epi32(3)), 3);
    return _mm512_cvtepi32_epi8(_mm512_srlv_epi32(words, shift));
}

// table[index] for 64 byte indices, the table's four quarters in registers:
// vpermi2b picks from a pair of quarters by the low seven bits, and the top
// bit chooses the pair.
AVX512_INLINE __m512i LookUp(__m512i q0, __m512i q1, __m512i q2, __m512i q3, __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(q0, index, q1);
    const __m512i high = _mm512_permutex2var_epi8(q2, index, q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

AVX512_CODE void WarpRow(const std::uint8_t* texture, const std::uint8_t* texRows,
                         const std::uint8_t* texCols, std::uint8_t* heights,
                         std::uint8_t* luminance, std::uint8_t* unlit) {
    const __m512i luminance0 = Load(Derived.luminance);
    const __m512i luminance1 = Load(Derived.luminance + 64);
    const __m512i luminance2 = Load(Derived.luminance + 128);
    const __m512i luminance3 = Load(Derived.luminance + 192);
    const __m512i unlit0 = Load(Derived.unlitShade);
    const __m512i unlit1 = Load(Derived.unlitShade + 64);
    const __m512i unlit2 = Load(Derived.unlitShade + 128);
    const __m512i unlit3 = Load(Derived.unlitShade + 192);
    for (int x = 0; x < FrameWidth; x += Lanes) {
        __m512i height = _mm512_setzero_si512();
        for (int q = 0; q < 4; ++q) {
            const int at = x + 16 * q;
            const __m512i texel =
                _mm512_or_si512(_mm512_slli_epi32(Widen(texRows + at), 8), Widen(texCols + at));
            // Sixteen bytes into their quarter, through the 32-bit lanes.
            const __m512i bytes = _mm512_castsi128_si512(GatherBytes(texture, texel));
            height = _mm512_mask_broadcast_i32x4(height, static_cast<__mmask16>(0xF << (4 * q)),
                                                 _mm512_castsi512_si128(bytes));
        }
        Store(heights + x, height);
        Store(luminance + x, LookUp(luminance0, luminance1, luminance2, luminance3, height));
        Store(unlit + x, LookUp(unlit0, unlit1, unlit2, unlit3, height));
    }
}

// The slope class of the rise from first to second: 32 + the rise clamped to
// -32..32, formed from the two saturated differences, one of which is 0.
AVX512_INLINE __m512i SlopeClass(__m512i second, __m512i first) {
    const __m512i half = _mm512_set1_epi8(32);
    const __m512i rise = _mm512_min_epu8(_mm512_subs_epu8(second, first), half);
    const __m512i fall = _mm512_min_epu8(_mm512_subs_epu8(first, second), half);
    return _mm512_add_epi8(_mm512_sub_epi8(rise, fall), half);
}

// The lit pixels of a row, packed: their heights and slope classes, and the
// shades found for them. A full vector's room beyond the row's pixels lets
// every store and load be whole; bytes beyond the lit ones hold heights and
// classes of earlier rows, so the gathers they feed stay inside the tables.
constexpr int Packed = FrameWidth + Lanes;
alignas(64) std::uint8_t LitHeights[Packed];
alignas(64) std::uint8_t LitAcross[Packed];
alignas(64) std::uint8_t LitDown[Packed];
alignas(64) std::uint8_t LitShades[Packed];
std::uint64_t LitMasks[FrameWidth / Lanes];

// Packs the row's lit pixels; returns how many there are.
AVX512_INLINE int PackLitPixels(const ShadeRows& rows) {
    const __m512i litClass = _mm512_set1_epi8(static_cast<char>(Derived.litClass));
    int count = 0;
    for (int x = 0; x < FrameWidth; x += Lanes) {
        const __m512i across =
            SlopeClass(Load(rows.luminance + x + 2), Load(rows.luminance + x - 2));
        const __m512i down =
            SlopeClass(Load(rows.luminanceBelow + x), Load(rows.luminanceAbove + x));
        const __mmask64 lit =
            _mm512_mask_cmpge_epu8_mask(_mm512_cmpge_epu8_mask(across, litClass), down, litClass);
        LitMasks[x / Lanes] = lit;
        if (lit == 0) {
            continue;
        }
        Store(LitHeights + count, _mm512_maskz_compress_epi8(lit, Load(rows.heights + x)));
        Store(LitAcross + count, _mm512_maskz_compress_epi8(lit, across));
        Store(LitDown + count, _mm512_maskz_compress_epi8(lit, down));
        count += static_cast<int>(_mm_popcnt_u64(lit));
    }
    return count;
}

// ShadeTable[height * 256 + light] for the packed pixels, sixteen at a time.
AVX512_INLINE void ShadeLitPixels(int count) {
    const int* lightByClass = reinterpret_cast<const int*>(Derived.lightByClass);
    for (int i = 0; i < count; i += 16) {
        const __m512i across = Widen(LitAcross + i);
        const __m512i down = Widen(LitDown + i);
        const __m512i classes =
            _mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(across, 6), across), down);
        const __m512i light = _mm512_i32gather_epi32(classes, lightByClass, 4);
        const __m512i shade = _mm512_or_si512(_mm512_slli_epi32(Widen(LitHeights + i), 8), light);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(LitShades + i), GatherBytes(ShadeTable, shade));
    }
}

AVX512_CODE void ShadeRow(const ShadeRows& rows, std::uint8_t* out) {
    const int count = PackLitPixels(rows);
    ShadeLitPixels(count);
    int unpacked = 0;
    for (int x = 0; x < FrameWidth; x += Lanes) {
        __m512i shaded = Load(rows.unlit + x);
        const __mmask64 lit = LitMasks[x / Lanes];
        if (lit != 0) {
            shaded = _mm512_mask_expand_epi8(shaded, lit, Load(LitShades + unpacked));
            unpacked += static_cast<int>(_mm_popcnt_u64(lit));
        }
        Store(out + x, shaded);
    }
}

}  // namespace

const PathRows Avx512Rows = {WarpRow, ShadeRow};

// Every extension that AVX512_CODE is built for.
bool Avx512Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("popcnt");
}
