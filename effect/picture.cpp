// The picture block: a 10-byte header (not examined when decoding), 256
// palette entries of three 6-bit components, then 256 rows of 256 indices.
#include <cstring>

#include "effect/effect.h"

// Worked example: stored 32 shifts to 128, and 128 >> 6 adds 2, giving 130.
std::uint8_t ExpandComponent(std::uint8_t stored) {
    // Six bits moved to the top, their two highest repeated below them, so
    // 0 stays 0 and 63 becomes a full 255. Bits 6 and 7 fall off the top.
    const std::uint8_t shifted = static_cast<std::uint8_t>(stored << 2);
    return static_cast<std::uint8_t>(shifted | (shifted >> 6));
}

// Only the size is checked, not the header; bytes past PictureBytes are ignored. On failure
// PaletteRgb and TextureTable are left as they were.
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

// Writes the layout that DecodePicture reads, so block needs room for header, palette and indices.
// The palette is copied unexpanded, so it should hold 6-bit components.
void EncodePicture(const std::uint8_t* palette, const std::uint8_t* indices, std::uint8_t* block) {
    std::memcpy(block, PictureSignature, sizeof PictureSignature);
    // Offset 4 takes the width and offset 6 the height, low byte first, as LittleEndian16 reads
    // them back.
    for (std::size_t dimension : {4, 6}) {
        block[dimension] = static_cast<std::uint8_t>(TextureSize & 0xFF);
        block[dimension + 1] = static_cast<std::uint8_t>(TextureSize >> 8);
    }
    block[8] = PicturePaletteType;
    block[9] = PictureStorageType;
    std::memcpy(block + PictureHeaderBytes, palette, PicturePaletteBytes);
    std::memcpy(block + PictureHeaderBytes + PicturePaletteBytes, indices, TextureBytes);
}

namespace {

// Low byte first: bytes 0x00, 0x01 give 256.
unsigned LittleEndian16(const std::uint8_t* bytes) {
    return bytes[0] | static_cast<unsigned>(bytes[1]) << 8;
}

}  // namespace

// Returns the first failing check, in this order, or null when all pass. The header length is
// checked before bytes 4 to 9 are read.
const char* PictureProblem(const std::uint8_t* block, std::size_t size) {
    if (block == nullptr || size < PictureHeaderBytes || std::memcmp(block, PictureSignature, sizeof PictureSignature) != 0) {
        return "is not a RIX3 picture (it does not start with \"RIX3\")";
    }
    if (LittleEndian16(block + 4) != TextureSize) {
        return "is not 256 pixels wide";
    }
    if (LittleEndian16(block + 6) != TextureSize) {
        return "is not 256 pixels high";
    }
    if (block[8] != PicturePaletteType) {
        return "has no 256-colour palette (palette type is not 0xAF)";
    }
    if (block[9] != PictureStorageType) {
        return "does not store its pixels as plain bytes (storage type is not 0: "
               "compressed or encrypted)";
    }
    // The length checks come after the header checks, so a wrong header is reported first.
    if (size < PictureBytes) {
        return "is cut short (a 256x256 picture has 66314 bytes)";
    }
    if (size > PictureBytes) {
        return "has bytes after its pixels (a 256x256 picture has 66314 bytes)";
    }
    const std::uint8_t* palette = block + PictureHeaderBytes;
    // Only palette components are limited; any index byte 0 to 255 passes.
    for (std::size_t i = 0; i < PicturePaletteBytes; ++i) {
        if (palette[i] > PictureLargestComponent) {
            return "has a palette component above 63 (components are 6-bit)";
        }
    }
    return nullptr;
}
