// The AVX2 conversion: eight pixels gathered a step, narrowed by packing
// for two- and one-byte pixels. Only these functions are built for AVX2 (by
// their target attribute), so nothing else can reach an AVX2 instruction.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "platform/sdl/colour_paths.h"

#define AVX2_CODE __attribute__((target("avx2")))

namespace platform::sdl {

namespace {

AVX2_CODE inline __m256i Gather(const std::uint32_t* pixels, const std::uint8_t* indices) {
    const __m256i at = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices)));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), at, 4);
}

// Rows that start on a 32-byte boundary are written past the cache (see
// FinishConverting): the display server reads them from memory next, and
// the lines are not read in first only to be overwritten.
template <bool Stream>
AVX2_CODE int Convert32As(const std::uint32_t* pixels, const std::uint8_t* indices, int count,
                          std::uint8_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* to = reinterpret_cast<__m256i*>(out + 4 * i);
        if constexpr (Stream) {
            _mm256_stream_si256(to, Gather(pixels, indices + i));
        } else {
            _mm256_storeu_si256(to, Gather(pixels, indices + i));
        }
    }
    return i;
}

AVX2_CODE int Convert32(const std::uint32_t* pixels, const std::uint8_t* indices, int count,
                        std::uint8_t* out) {
    if ((reinterpret_cast<std::uintptr_t>(out) & 31) == 0) {
        return Convert32As<true>(pixels, indices, count, out);
    }
    return Convert32As<false>(pixels, indices, count, out);
}

// Pixels are cut to their low 16 bits first, so that packing with unsigned
// saturation keeps them as they are.
AVX2_CODE int Convert16(const std::uint32_t* pixels, const std::uint8_t* indices, int count,
                        std::uint8_t* out) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a = _mm256_and_si256(Gather(pixels, indices + i), low);
        const __m256i b = _mm256_and_si256(Gather(pixels, indices + i + 8), low);
        // Packing works within 128-bit lanes: a0-3 b0-3 | a4-7 b4-7.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), packed);
    }
    return i;
}

AVX2_CODE int Convert8(const std::uint32_t* pixels, const std::uint8_t* indices, int count,
                       std::uint8_t* out) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    // After two packs each lane holds four pixels of each gather in turn.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_and_si256(Gather(pixels, indices + i), low);
        const __m256i b = _mm256_and_si256(Gather(pixels, indices + i + 8), low);
        const __m256i c = _mm256_and_si256(Gather(pixels, indices + i + 16), low);
        const __m256i d = _mm256_and_si256(Gather(pixels, indices + i + 24), low);
        const __m256i words =
            _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permutevar8x32_epi32(words, order));
    }
    return i;
}

}  // namespace

bool Avx2Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

void ConvertAvx2(const ColourTable& table, const std::uint8_t* indices, int count, void* output,
                 int bytesPerPixel) {
    auto* out = static_cast<std::uint8_t*>(output);
    // Pixels a step: one gather of eight, narrowed from two or four gathers.
    const int lanes = bytesPerPixel == 4 ? 8 : bytesPerPixel == 2 ? 16 : 32;
    const auto steps = bytesPerPixel == 4   ? Convert32
                       : bytesPerPixel == 2 ? Convert16
                                            : Convert8;
    const int done = steps(table.pixels, indices, count, out);
    if (done < count && count >= lanes) {
        // The last, partial step is taken as a whole one ending at the row's
        // end: the pixels it covers again are written the same both times.
        const int last = count - lanes;
        steps(table.pixels, indices + last, lanes,
              out + static_cast<std::ptrdiff_t>(last) * bytesPerPixel);
        return;
    }
    ConvertPortable(table, indices + done, count - done,
                    out + static_cast<std::ptrdiff_t>(done) * bytesPerPixel, bytesPerPixel);
}

}  // namespace platform::sdl
#endif
