#include "shell/native/picture_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "convert/image_input.h"
#include "effect/effect.h"

namespace {

namespace fs = std::filesystem;

// An entry is the picture followed by a checksum of it, so a file cut short
// or changed on disk is told from a good one.
constexpr std::size_t ChecksumBytes = 8;

std::uint64_t Fnv1a(const std::uint8_t* bytes, std::size_t size,
                    std::uint64_t hash = 0xcbf29ce484222325) {
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3;
    }
    return hash;
}

std::uint64_t Fnv1a(const std::string& text) {
    return Fnv1a(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

void AppendChecksum(std::vector<std::uint8_t>& entry) {
    const std::uint64_t sum = Fnv1a(entry.data(), entry.size());
    for (std::size_t i = 0; i < ChecksumBytes; ++i) {
        entry.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    }
}

bool ChecksumHolds(const std::vector<std::uint8_t>& entry) {
    if (entry.size() != PictureBytes + ChecksumBytes) {
        return false;
    }
    std::vector<std::uint8_t> picture(entry.begin(), entry.begin() + PictureBytes);
    AppendChecksum(picture);
    return picture == entry;
}

std::string CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return std::string(cache) + "/glorp";
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.cache/glorp" : "";
}

}  // namespace

PictureCache::PictureCache() : folder_(CacheFolder()) {}

// The file's device and inode say which file it is; its size and its
// modification and change times (to the nanosecond) change with any write,
// and the change time cannot be set back. The version keeps a picture made
// by another converter apart.
std::string PictureCache::EntryPath(const struct stat& image) const {
    const std::string identity =
        std::string(GLORP_VERSION) + " " + std::to_string(image.st_dev) + " " +
        std::to_string(image.st_ino) + " " + std::to_string(image.st_size) + " " +
        std::to_string(image.st_mtim.tv_sec) + "." + std::to_string(image.st_mtim.tv_nsec) + " " +
        std::to_string(image.st_ctim.tv_sec) + "." + std::to_string(image.st_ctim.tv_nsec);
    return folder_ + "/" + Hex(Fnv1a(identity)) + ".rix";
}

bool PictureCache::Find(const struct stat& image, std::vector<std::uint8_t>& picture) const {
    if (folder_.empty()) {
        return false;
    }
    const std::string path = EntryPath(image);
    std::vector<std::uint8_t> entry;
    std::string error;
    if (!ReadImageFile(path, entry, error)) {
        return false;
    }
    if (!ChecksumHolds(entry) || PictureProblem(entry.data(), PictureBytes) != nullptr) {
        unlink(path.c_str());
        return false;
    }
    entry.resize(PictureBytes);
    picture = std::move(entry);
    // Recently used entries are the ones kept.
    utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    return true;
}

void PictureCache::Remember(const struct stat& image,
                            const std::vector<std::uint8_t>& picture) const {
    std::error_code failed;
    if (folder_.empty() || (!fs::create_directories(folder_, failed) && failed)) {
        return;
    }
    // Which pictures a user looked at is the user's own business.
    fs::permissions(folder_, fs::perms::owner_all, failed);
    std::vector<std::uint8_t> entry = picture;
    AppendChecksum(entry);
    // Written beside the entry and renamed onto it, so that a reader never
    // sees half of it.
    std::string staged = folder_ + "/.entry-XXXXXX";
    const int fd = mkostemp(staged.data(), O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const bool written =
        write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    if (close(fd) != 0 || !written || rename(staged.c_str(), EntryPath(image).c_str()) != 0) {
        unlink(staged.c_str());
        return;
    }
    Trim();
}

// Removes the least recently used entries beyond the most kept.
void PictureCache::Trim() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, failed)) {
        if (entry.path().extension() == ".rix") {
            entries.emplace_back(entry.last_write_time(failed), entry.path());
        }
    }
    if (entries.size() <= MostCachedPictures) {
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = MostCachedPictures; i < entries.size(); ++i) {
        fs::remove(entries[i].second, failed);
    }
}
