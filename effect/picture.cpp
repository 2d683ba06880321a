// Decoding of the picture block: a 10-byte header that is not examined, 256
// palette entries of three 6-bit components, then 256 rows of 256 indices.
#include <cstring>

#include "effect/effect.h"

std::uint8_t ExpandComponent(std::uint8_t stored) {
    // Six bits moved to the top, their two highest repeated below them, so
    // 0 stays 0 and 63 becomes a full 255. Bits 6 and 7 fall off the top.
    const std::uint8_t shifted = static_cast<std::uint8_t>(stored << 2);
    return static_cast<std::uint8_t>(shifted | (shifted >> 6));
}

bool DecodePicture(const std::uint8_t* block, std::size_t size) {
    if (block == nullptr || size < PictureBytes) {
        return false;
    }
    const std::uint8_t* palette = block + PictureHeaderBytes;
    for (std::size_t i = 0; i < PicturePaletteBytes; ++i) {
        PaletteRgb[i] = ExpandComponent(palette[i]);
    }
    std::memcpy(TextureTable, palette + PicturePaletteBytes, TextureBytes);
    return true;
}

namespace {

constexpr std::uint8_t PaletteType256Colours = 0xAF;
constexpr std::uint8_t StoredAsPlainBytes = 0x00;
constexpr std::uint8_t LargestComponent = 63;

unsigned LittleEndian16(const std::uint8_t* bytes) {
    return bytes[0] | static_cast<unsigned>(bytes[1]) << 8;
}

}  // namespace

const char* PictureProblem(const std::uint8_t* block, std::size_t size) {
    if (block == nullptr || size < PictureHeaderBytes || std::memcmp(block, "RIX3", 4) != 0) {
        return "is not a RIX3 picture (it does not start with \"RIX3\")";
    }
    if (LittleEndian16(block + 4) != TextureSize) {
        return "is not 256 pixels wide";
    }
    if (LittleEndian16(block + 6) != TextureSize) {
        return "is not 256 pixels high";
    }
    if (block[8] != PaletteType256Colours) {
        return "has no 256-colour palette (palette type is not 0xAF)";
    }
    if (block[9] != StoredAsPlainBytes) {
        return "does not store its pixels as plain bytes (storage type is not 0: "
               "compressed or encrypted)";
    }
    if (size < PictureBytes) {
        return "is cut short (a 256x256 picture has 66314 bytes)";
    }
    if (size > PictureBytes) {
        return "has bytes after its pixels (a 256x256 picture has 66314 bytes)";
    }
    const std::uint8_t* palette = block + PictureHeaderBytes;
    for (std::size_t i = 0; i < PicturePaletteBytes; ++i) {
        if (palette[i] > LargestComponent) {
            return "has a palette component above 63 (components are 6-bit)";
        }
    }
    return nullptr;
}
