/*
 * Keeps each palette entry both as a whole pixel and as four byte planes, and converts index rows
 * by narrowing the looked-up pixels. The conversion path is picked once from a table ordered
 * fastest first, whose last entry always runs.
 */
#include "platform/sdl/colour_table.h"

#include <cstring>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/sdl/colour_paths.h"

namespace platform::sdl {

namespace {

template <typename Pixel>
void ConvertAs(const std::uint32_t (&pixels)[256], const std::uint8_t* indices, int count,
               void* output) {
    auto* out = static_cast<std::uint8_t*>(output);
    for (int i = 0; i < count; ++i) {
        const auto pixel = static_cast<Pixel>(pixels[indices[i]]);
        // memcpy puts no alignment demand on the output, so a row may start at any byte.
        std::memcpy(out + static_cast<std::ptrdiff_t>(i) * sizeof(Pixel), &pixel, sizeof pixel);
    }
}

bool Always() {
    return true;
}

constexpr ConvertPath Paths[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx512", Avx512Runs, ConvertAvx512},
    {"avx2", Avx2Runs, ConvertAvx2},
#endif
    {"portable", Always, ConvertPortable},
};

}  // namespace

// Both copies must stay in step, since some paths read the pixels and others the planes. Pixel
// 0x11223344 puts 0x44 in plane 0 and 0x11 in plane 3. The index must lie in 0..255.
void ColourTable::Set(int index, std::uint32_t pixel) {
    pixels[index] = pixel;
    for (int b = 0; b < 4; ++b) {
        planes[b][index] = static_cast<std::uint8_t>(pixel >> (8 * b));
    }
}

void ConvertPortable(const ColourTable& table, const std::uint8_t* indices, int count,
                     void* output, int bytesPerPixel) {
    if (bytesPerPixel == 4) {
        ConvertAs<std::uint32_t>(table.pixels, indices, count, output);
    } else if (bytesPerPixel == 2) {
        ConvertAs<std::uint16_t>(table.pixels, indices, count, output);
    } else {
        ConvertAs<std::uint8_t>(table.pixels, indices, count, output);
    }
}

void FinishConverting() {
#if defined(__x86_64__) || defined(__i386__)
    // Orders the non-temporal stores of the vector paths before any later store.
    _mm_sfence();
#endif
}

std::span<const ConvertPath> ConvertPaths() {
    return Paths;
}

const ConvertPath& ChosenConvertPath() {
    // Set once, on the first call, by the language's rule for local statics; each later call
    // returns the same path.
    static const ConvertPath& chosen = [&]() -> const ConvertPath& {
        for (const ConvertPath& path : Paths) {
            if (path.runs()) {
                return path;
            }
        }
        return Paths[std::size(Paths) - 1];
    }();
    return chosen;
}

}  // namespace platform::sdl
