// The AVX-512 conversion (BW and VBMI): the table is held in registers as
// four planes of 256 bytes, byte b of every pixel in plane b. A plane is
// looked up 64 indices at a time by two 128-entry permutes (vpermi2b) and a
// blend on the index's top bit, and the planes are interleaved into pixels.
// Only these functions are built for AVX-512 (by their target attribute).
#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its own warnings then flag inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "platform/sdl/colour_paths.h"

#define AVX512_CODE __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define AVX512_INLINE AVX512_CODE __attribute__((always_inline)) inline

namespace platform::sdl {

namespace {

constexpr int Lanes = 64;

// One plane: its four 64-byte quarters.
struct Plane {
    __m512i q0, q1, q2, q3;
};

AVX512_INLINE Plane LoadPlane(const std::uint8_t* plane) {
    return Plane{_mm512_load_si512(plane), _mm512_load_si512(plane + 64),
                 _mm512_load_si512(plane + 128), _mm512_load_si512(plane + 192)};
}

// Bit 6 of an index picks the quarter within a half, bit 7 the half.
AVX512_INLINE __m512i Look(const Plane& plane, __m512i at, __mmask64 upper) {
    const __m512i low = _mm512_permutex2var_epi8(plane.q0, at, plane.q1);
    const __m512i high = _mm512_permutex2var_epi8(plane.q2, at, plane.q3);
    return _mm512_mask_blend_epi8(upper, low, high);
}

// Rows that start on a cache line are written past the cache (see
// FinishConverting): the display server reads them from memory next, and
// the lines are not read in first only to be overwritten.
template <bool Stream>
AVX512_INLINE void Store(std::uint8_t* out, __m512i value) {
    if constexpr (Stream) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out), value);
    } else {
        _mm512_storeu_si512(out, value);
    }
}

// The eight 128-bit lanes of four vectors, o_k lane j to output j lane k.
template <bool Stream>
AVX512_INLINE void StoreLanes(__m512i o0, __m512i o1, __m512i o2, __m512i o3,
                              std::uint8_t* out) {
    const __m512i a = _mm512_shuffle_i32x4(o0, o1, 0x44);
    const __m512i b = _mm512_shuffle_i32x4(o2, o3, 0x44);
    const __m512i c = _mm512_shuffle_i32x4(o0, o1, 0xEE);
    const __m512i d = _mm512_shuffle_i32x4(o2, o3, 0xEE);
    Store<Stream>(out, _mm512_shuffle_i32x4(a, b, 0x88));
    Store<Stream>(out + 64, _mm512_shuffle_i32x4(a, b, 0xDD));
    Store<Stream>(out + 128, _mm512_shuffle_i32x4(c, d, 0x88));
    Store<Stream>(out + 192, _mm512_shuffle_i32x4(c, d, 0xDD));
}

template <bool Stream>
AVX512_CODE int Convert32As(const ColourTable& table, const std::uint8_t* indices, int count,
                            std::uint8_t* out) {
    const Plane p0 = LoadPlane(table.planes[0]);
    const Plane p1 = LoadPlane(table.planes[1]);
    const Plane p2 = LoadPlane(table.planes[2]);
    const Plane p3 = LoadPlane(table.planes[3]);
    int i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        const __m512i at = _mm512_loadu_si512(indices + i);
        const __mmask64 upper = _mm512_movepi8_mask(at);
        const __m512i b0 = Look(p0, at, upper);
        const __m512i b1 = Look(p1, at, upper);
        const __m512i b2 = Look(p2, at, upper);
        const __m512i b3 = Look(p3, at, upper);
        // Within each 128-bit lane k: pixels 16k..16k+3 in o0, +4..7 in o1,
        // +8..11 in o2, +12..15 in o3.
        const __m512i t0 = _mm512_unpacklo_epi8(b0, b1);
        const __m512i t1 = _mm512_unpackhi_epi8(b0, b1);
        const __m512i t2 = _mm512_unpacklo_epi8(b2, b3);
        const __m512i t3 = _mm512_unpackhi_epi8(b2, b3);
        StoreLanes<Stream>(_mm512_unpacklo_epi16(t0, t2), _mm512_unpackhi_epi16(t0, t2),
                           _mm512_unpacklo_epi16(t1, t3), _mm512_unpackhi_epi16(t1, t3),
                           out + 4 * i);
    }
    return i;
}

AVX512_CODE int Convert32(const ColourTable& table, const std::uint8_t* indices, int count,
                          std::uint8_t* out) {
    if ((reinterpret_cast<std::uintptr_t>(out) & 63) == 0) {
        return Convert32As<true>(table, indices, count, out);
    }
    return Convert32As<false>(table, indices, count, out);
}

AVX512_CODE int Convert16(const ColourTable& table, const std::uint8_t* indices, int count,
                          std::uint8_t* out) {
    const Plane p0 = LoadPlane(table.planes[0]);
    const Plane p1 = LoadPlane(table.planes[1]);
    // Lane k of the low unpack holds pixels 16k..16k+7, of the high one
    // 16k+8..16k+15.
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    int i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        const __m512i at = _mm512_loadu_si512(indices + i);
        const __mmask64 upper = _mm512_movepi8_mask(at);
        const __m512i b0 = Look(p0, at, upper);
        const __m512i b1 = Look(p1, at, upper);
        const __m512i lo = _mm512_unpacklo_epi8(b0, b1);
        const __m512i hi = _mm512_unpackhi_epi8(b0, b1);
        _mm512_storeu_si512(out + 2 * i, _mm512_permutex2var_epi64(lo, first, hi));
        _mm512_storeu_si512(out + 2 * i + 64, _mm512_permutex2var_epi64(lo, second, hi));
    }
    return i;
}

AVX512_CODE int Convert8(const ColourTable& table, const std::uint8_t* indices, int count,
                         std::uint8_t* out) {
    const Plane p0 = LoadPlane(table.planes[0]);
    int i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        const __m512i at = _mm512_loadu_si512(indices + i);
        _mm512_storeu_si512(out + i, Look(p0, at, _mm512_movepi8_mask(at)));
    }
    return i;
}

}  // namespace

bool Avx512Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

void ConvertAvx512(const ColourTable& table, const std::uint8_t* indices, int count,
                   void* output, int bytesPerPixel) {
    auto* out = static_cast<std::uint8_t*>(output);
    const auto steps = bytesPerPixel == 4   ? Convert32
                       : bytesPerPixel == 2 ? Convert16
                                            : Convert8;
    const int done = steps(table, indices, count, out);
    if (done < count && count >= Lanes) {
        // The last, partial step is taken as a whole one ending at the row's
        // end: the pixels it covers again are written the same both times.
        const int last = count - Lanes;
        steps(table, indices + last, Lanes,
              out + static_cast<std::ptrdiff_t>(last) * bytesPerPixel);
        return;
    }
    ConvertPortable(table, indices + done, count - done,
                    out + static_cast<std::ptrdiff_t>(done) * bytesPerPixel, bytesPerPixel);
}

}  // namespace platform::sdl
#endif
