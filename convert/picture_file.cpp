/*
 * Loads picture blocks from disk. ReadImageFile applies its file-kind and size checks, then
 * PictureProblem checks the bytes, and only a block it accepts is moved into the caller's picture.
 */
#include "convert/picture_file.h"

#include <cstring>
#include <utility>

#include "convert/image_input.h"
#include "effect/effect.h"

bool StartsAsPicture(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= sizeof PictureSignature &&
           std::memcmp(bytes.data(), PictureSignature, sizeof PictureSignature) == 0;
}

bool TakePicture(const std::string& path, std::vector<std::uint8_t>&& bytes,
                 std::vector<std::uint8_t>& picture, std::string& error) {
    // A null result means a valid block; otherwise the path goes before the problem text, and
    // picture is left unchanged.
    if (const char* problem = PictureProblem(bytes.data(), bytes.size())) {
        error = "picture '" + path + "' " + problem;
        return false;
    }
    picture = std::move(bytes);
    return true;
}

bool ReadPictureFile(const std::string& path, std::vector<std::uint8_t>& picture,
                     std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes, error)) {
        error = "cannot read picture '" + path + "': " + error;
        return false;
    }
    return TakePicture(path, std::move(bytes), picture, error);
}
