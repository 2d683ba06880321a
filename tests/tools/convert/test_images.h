// Images made by the tests, written as files, and pictures read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace converttest {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// Writes a width x height image whose pixel (x, y) is colour(x, y); the
// format follows the file's name (.png, .jpg, .gif, .bmp, .webp).
void WriteImage(const std::string& path, int width, int height,
                const std::function<Rgb(int, int)>& colour);

// A picture block taken apart: the palette widened to 8 bits, and indices.
struct Picture {
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> texture;  // 256 x 256
};
Picture Unpack(const std::vector<std::uint8_t>& block);

int Luminance(const Rgb& colour);

}  // namespace converttest
