// PNG text chunks hold nothing a picture needs, and a compressed one can
// inflate to gigabytes before a pixel is read.
#pragma once

#include <cstdint>
#include <vector>

// The PNG file without its tEXt, zTXt and iTXt chunks. Bytes that do not
// hold whole chunks are kept as they are, for the decoder to judge.
std::vector<std::uint8_t> WithoutPngText(const std::vector<std::uint8_t>& png);
