#include "platform/sdl/colour_table.h"

#include <cstring>

#include "platform/sdl/colour_paths.h"

namespace platform::sdl {

namespace {

template <typename Pixel>
void ConvertAs(const std::uint32_t (&pixels)[256], const std::uint8_t* indices, int count,
               void* output) {
    auto* out = static_cast<std::uint8_t*>(output);
    for (int i = 0; i < count; ++i) {
        const auto pixel = static_cast<Pixel>(pixels[indices[i]]);
        std::memcpy(out + static_cast<std::ptrdiff_t>(i) * sizeof(Pixel), &pixel, sizeof pixel);
    }
}

bool Always() {
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
#endif

}  // namespace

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

const ConvertPath ConvertPaths[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx512", HasAvx512, ConvertAvx512},
    {"avx2", HasAvx2, ConvertAvx2},
#endif
    {"portable", Always, ConvertPortable},
};
const int ConvertPathCount = static_cast<int>(sizeof ConvertPaths / sizeof ConvertPaths[0]);

const ConvertPath& ChosenConvertPath() {
    static const ConvertPath& chosen = [&]() -> const ConvertPath& {
        for (const ConvertPath& path : ConvertPaths) {
            if (path.supported()) {
                return path;
            }
        }
        return ConvertPaths[ConvertPathCount - 1];
    }();
    return chosen;
}

}  // namespace platform::sdl
