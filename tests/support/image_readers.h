// The palette pictures that the tools write, read back as they are stored, so
// that tests can compare what landed on disk with what was rendered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One picture of palette indices with its palette (red, green, blue per entry).
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> paletteRgb;  // 3 bytes per entry
    std::vector<std::uint8_t> pixels;      // width * height, rows packed
};

// Reads an 8-bit palette PNG back as it is stored: no expansion to RGB.
// Returns nothing when the file is missing, damaged or not an 8-bit palette
// PNG; error says why.
std::optional<IndexedPicture> ReadPalettePng(const std::string& path, std::string& error);

// An animated GIF as read back: the global palette and, per frame, the
// pixels of the whole screen and the frame's delay.
struct GifAnimation {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> paletteRgb;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<unsigned> delaysCentiseconds;
    bool loops = false;  // carries a looping application extension
};

// Reads every frame of a GIF whose frames each cover the whole screen and use
// the global palette, which is how GifAnimationWriter writes them.
std::optional<GifAnimation> ReadGifAnimation(const std::string& path, std::string& error);
