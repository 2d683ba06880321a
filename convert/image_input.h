// Image files as users name them: read only when they are regular files of
// a sane size, and compared as files, not as names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No image a user means comes near this.
inline constexpr std::size_t MaxFileBytes = std::size_t{256} << 20;

// Reads a whole regular file of at most MaxFileBytes. A FIFO, a device or a
// folder is refused at once, without waiting for a writer or reading
// without end. On failure returns false with a one-line reason.
bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// True when both names lead to the same file: the same device and inode,
// symbolic links followed, so "./a", "a", a hard link and a link to it are
// one file; names of files not made yet are compared resolved.
bool SameFile(const std::string& a, const std::string& b);

// Refuses anything but a regular file, a missing file or a symbolic link to
// one as a place to write: a FIFO would block and a device would be written
// in place. On refusal returns false with a one-line reason.
bool WritableAsFile(const std::string& path, std::string& error);
