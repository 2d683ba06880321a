/*
 * Copies a PNG byte for byte except its text chunks: after the 8-byte signature it walks the
 * chunks by their big-endian lengths and keeps each non-text chunk whole, with its frame. It stops
 * at the first chunk whose length overruns the bytes left, and appends whatever follows unchanged,
 * a cut-off chunk included.
 */
#include "convert/png_text.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t SignatureBytes = 8;
// Length and type before a chunk's data, its CRC after.
constexpr std::size_t FrameBytes = 12;

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

bool IsText(const std::uint8_t* type) {
    const std::string_view name(reinterpret_cast<const char*>(type), 4);
    return name == "tEXt" || name == "zTXt" || name == "iTXt";
}

}  // namespace

std::vector<std::uint8_t> WithoutPngText(const std::vector<std::uint8_t>& png) {
    if (png.size() < SignatureBytes) {
        return png;
    }
    std::vector<std::uint8_t> kept(png.begin(), png.begin() + SignatureBytes);
    std::size_t at = SignatureBytes;
    while (png.size() - at >= FrameBytes) {
        const std::size_t length = BigEndian(png.data() + at);
        // The test subtracts from the bytes left so a huge length cannot wrap the end position:
        // with 100 bytes left, a length of 88 passes and 89 breaks.
        if (length > png.size() - at - FrameBytes) {
            break;
        }
        const std::size_t end = at + FrameBytes + length;
        if (!IsText(png.data() + at + 4)) {
            kept.insert(kept.end(), png.begin() + at, png.begin() + end);
        }
        at = end;
    }
    kept.insert(kept.end(), png.begin() + at, png.end());
    return kept;
}
