/*
 * Reads and checks files that users name, looking at what the path really is before trusting it.
 * The file is opened without blocking, its open descriptor is checked for kind and size, and then
 * it is read in chunks with the total capped. SameFile and WritableAsFile compare and check paths
 * by what stat reports, not by how they are spelled.
 */
#include "convert/image_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

std::string NotAFile(mode_t mode) {
    const std::string kind = KindOf(mode);
    // KindOf's fallback already reads "not a regular file" and is used as it stands; other kinds
    // become, for example, "it is a folder, not a regular file".
    return kind.starts_with("not") ? kind : "it is " + kind + ", not a regular file";
}

}  // namespace

bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    // fstat on the open descriptor, not stat on the path, so the kind and size checked belong to
    // the file that is actually read.
    if (fstat(fd, &status) != 0) {
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = NotAFile(status.st_mode);
        close(fd);
        return false;
    }
    // The declared size only refuses early and sizes the reserve; the loop below enforces the cap
    // again on the bytes actually read.
    if (static_cast<std::uint64_t>(status.st_size) > MaxFileBytes) {
        error = "larger than " + std::to_string(MaxFileBytes >> 20) + " MB";
        close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[65536];
    // Reading stops once more than MaxFileBytes are held, so at most one 64 KiB chunk passes the
    // cap before the check below. EINTR retries the read.
    while (bytes.size() <= MaxFileBytes) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);
    // A file that grew while it was read.
    if (bytes.size() > MaxFileBytes) {
        bytes.clear();
        error = "larger than " + std::to_string(MaxFileBytes >> 20) + " MB";
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    // Files still to be made are the same when their names resolve alike.
    std::error_code failed;
    // Reached when either name cannot be stat'ed, for example because the file does not exist yet.
    const auto resolvedA = std::filesystem::weakly_canonical(a, failed);
    const auto resolvedB = std::filesystem::weakly_canonical(b, failed);
    return !failed && resolvedA == resolvedB;
}

bool WritableAsFile(const std::string& path, std::string& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return true;  // a new file, or a link to nothing, which the writer refuses itself
    }
    error = "cannot write '" + path + "': " + NotAFile(status.st_mode);
    return false;
}
