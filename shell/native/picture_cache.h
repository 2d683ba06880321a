// Pictures converted from images, remembered under $XDG_CACHE_HOME/glorp
// (or ~/.cache/glorp), so that a screen saver started again with the same
// image shows it at once. An entry is keyed by the image file's identity
// and change times, so a file that changed in any way is converted again.
// A damaged entry is ignored, and the cache keeps only the most recently
// used MostCachedPictures entries.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t MostCachedPictures = 32;

class PictureCache {
public:
    // The folder follows the environment; empty when there is no home.
    PictureCache();

    // The picture remembered for the file with this status, if any.
    bool Find(const struct stat& image, std::vector<std::uint8_t>& picture) const;
    // Remembers the picture made from the file with this status; a failure
    // only means it is converted again next time.
    void Remember(const struct stat& image, const std::vector<std::uint8_t>& picture) const;

private:
    std::string folder_;

    std::string EntryPath(const struct stat& image) const;
    void Trim() const;
};
