// A picture for the program from a file a user names: a picture block as it
// is, or any image the converter reads, converted with the default options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file. On failure returns false with a one-line reason.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Fills picture with a picture block made from the file at path: a file
// that starts with the picture signature must be a whole picture; any other
// is converted as an image. On failure returns false with a one-line reason
// that names the file.
bool LoadPictureOrImage(const std::string& path, std::vector<std::uint8_t>& picture,
                        std::string& error);
