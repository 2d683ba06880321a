// Picture files as users name them, read like any image file and taken only
// when they hold a whole 256x256, 256-colour picture: the decoder itself
// takes any block on trust.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the bytes start as a picture does; anything else is an image to
// convert.
bool StartsAsPicture(const std::vector<std::uint8_t>& bytes);

// Takes bytes read from path as the picture; refuses anything but a whole
// picture with a reason that names the file.
bool TakePicture(const std::string& path, std::vector<std::uint8_t>&& bytes,
                 std::vector<std::uint8_t>& picture, std::string& error);

// Reads the picture file at path. On failure returns false with a one-line
// reason that names the file.
bool ReadPictureFile(const std::string& path, std::vector<std::uint8_t>& picture,
                     std::string& error);
