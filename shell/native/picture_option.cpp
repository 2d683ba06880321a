/*
 * Turns the file given with --picture into the picture block and installs it as the linked picture
 * resource. LoadPicture stats the file, tries the cache, and only then reads the bytes. A block
 * already in picture form goes to TakePicture. Anything else is converted in a process of its own,
 * and the result is cached. UsePictureFile overrides the resource only after a successful load, so
 * on failure the program's own picture stays in place.
 */
#include "shell/native/picture_option.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/image_input.h"
#include "convert/picture_file.h"
#include "effect/effect.h"
#include "platform/api/linked_resources.h"
#include "shell/native/converter_process.h"
#include "shell/native/picture_cache.h"

namespace {

bool LoadPicture(const std::string& path, std::vector<std::uint8_t>& picture, std::string& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = "cannot use '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A converted image is remembered by the file it came from, so the
    // second start reads no image at all.
    const PictureCache cache;
    // Only a regular file is looked up in the cache; any other kind of file is read on every
    // start.
    if (S_ISREG(status.st_mode) && cache.Find(status, picture)) {
        return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes, error)) {
        error = "cannot use '" + path + "': " + error;
        return false;
    }
    // A file already in picture form returns here, so it is never written to the cache.
    if (StartsAsPicture(bytes)) {
        return TakePicture(path, std::move(bytes), picture, error);
    }
    if (!ConvertInOwnProcess(path, picture, error)) {
        return false;
    }
    cache.Remember(status, picture);
    return true;
}

}  // namespace

bool UsePictureFile(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> picture;
    if (!LoadPicture(path, picture, error)) {
        return false;
    }
    OverrideLinkedResource(PictureResourceType, PictureResourceId, picture.data(), picture.size());
    return true;
}
