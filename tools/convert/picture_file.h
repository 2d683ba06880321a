// A picture for the program from a file a user names: a picture block as it
// is, or any image the converter reads, converted with the default options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No image a user means comes near this; a device such as /dev/zero would
// otherwise be read until memory runs out.
inline constexpr std::size_t MaxFileBytes = std::size_t{256} << 20;

// Reads a whole file of at most MaxFileBytes. On failure returns false with
// a one-line reason.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Fills picture with a picture block made from the file at path: a file
// that starts with the picture signature must be a whole picture; any other
// is converted as an image. On failure returns false with a one-line reason
// that names the file.
bool LoadPictureOrImage(const std::string& path, std::vector<std::uint8_t>& picture,
                        std::string& error);
