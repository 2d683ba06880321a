/*
 * Turns a file the user names into a picture block. ReadFileBytes loads the whole file up to the
 * MaxFileBytes cap. LoadPictureOrImage then handles what was read. A file with the picture
 * signature is checked by PictureProblem and kept as it is; any other file goes to ConvertImage
 * with default options. Each failure returns false with a reason.
 */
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
    // The cap is checked before each read, so at most one chunk past MaxFileBytes is read before
    // the size check below refuses the file. A file of exactly MaxFileBytes ends on a read of zero
    // bytes and is kept.
    while (bytes.size() <= MaxFileBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError != 0) {
        error = std::strerror(readError);
        return false;
    }
    if (bytes.size() > MaxFileBytes) {
        bytes.clear();
        error = "larger than " + std::to_string(MaxFileBytes >> 20) + " MB";
        return false;
    }
    return true;
}

bool LoadPictureOrImage(const std::string& path, std::vector<std::uint8_t>& picture,
                        std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    bool usable = ReadFileBytes(path, bytes, reason);
    if (!usable) {
        error = "cannot use '" + path + "': " + reason;
        return false;
    }
    if (StartsWithSignature(bytes)) {
        if (const char* problem = PictureProblem(bytes.data(), bytes.size())) {
            error = "picture '" + path + "' " + problem;
            return false;
        }
        picture = std::move(bytes);
        return true;
    }
    if (!ConvertImage(bytes, ConversionOptions{}, picture, reason)) {
        error = "cannot use '" + path + "': " + reason;
        return false;
    }
    return true;
}
