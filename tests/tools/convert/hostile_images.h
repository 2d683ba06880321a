// Image files of a few bytes that declare, or inflate to, far more than any
// picture needs: what a careless decoder turns into gigabytes and minutes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace converttest {

using Bytes = std::vector<std::uint8_t>;

// A real 16x16 JPEG whose frame header is changed to declare width x height.
Bytes JpegDeclaring(bool progressive, int width, int height);
// A real 16x16 lossless WebP whose header declares width x height.
Bytes LosslessWebpDeclaring(int width, int height);
// A real 16x16 PNG with a zTXt chunk that inflates to that many bytes.
Bytes PngWithTextInflatingTo(std::uint64_t bytes);
// A PNG, a GIF and a TIFF whose headers declare width x height, with a few
// bytes of pixel data.
Bytes PngDeclaring(std::uint32_t width, std::uint32_t height);
Bytes GifDeclaring(std::uint16_t width, std::uint16_t height);
Bytes TiffDeclaring(std::uint32_t width, std::uint32_t height);

void WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace converttest
