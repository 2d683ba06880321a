#include "tools/convert/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "effect/effect.h"
#include "tools/convert/convert_image.h"

namespace {

bool StartsWithSignature(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "RIX3", 4) == 0;
}

// A picture block as the program embeds it: the signature, 256 by 256, and
// every byte of palette and pixels present.
bool IsWholePicture(const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (bytes.size() != PictureBytes) {
        error = "a RIX3 picture has " + std::to_string(PictureBytes) + " bytes, this one " +
                std::to_string(bytes.size());
        return false;
    }
    if (bytes[4] != 0 || bytes[5] != 1 || bytes[6] != 0 || bytes[7] != 1) {
        error = "the RIX3 picture is not 256x256";
        return false;
    }
    return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError != 0) {
        error = std::strerror(readError);
        return false;
    }
    return true;
}

bool LoadPictureOrImage(const std::string& path, std::vector<std::uint8_t>& picture,
                        std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    bool usable = ReadFileBytes(path, bytes, reason);
    if (usable && StartsWithSignature(bytes)) {
        usable = IsWholePicture(bytes, reason);
        picture = std::move(bytes);
    } else if (usable) {
        usable = ConvertImage(bytes, ConversionOptions{}, picture, reason);
    }
    if (!usable) {
        error = "cannot use '" + path + "': " + reason;
    }
    return usable;
}
