// glorp --picture FILE: the native entry hands the file here before WinMain
// runs; the picture made from it is served as the picture resource, so the
// program's start-up finds it where it always looks.
#include <cstdint>
#include <vector>

#include "effect/effect.h"
#include "platform/api/linked_resources.h"
#include "platform/api/native_entry.h"
#include "tools/convert/picture_file.h"

bool UsePictureFile(const char* path, std::string& error) {
    std::vector<std::uint8_t> picture;
    if (!LoadPictureOrImage(path, picture, error)) {
        return false;
    }
    OverrideLinkedResource(PictureResourceType, PictureResourceId, picture.data(), picture.size());
    return true;
}
